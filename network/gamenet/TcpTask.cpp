#include "network/gamenet/TcpTask.h"
#include <cstring>
#include <unistd.h>

namespace GameNet
{
TcpTaskAddSyncConnect::TcpTaskAddSyncConnect(int32_t socketFd, uint32_t netId)
    : TcpTask(kTcpTaskAddSyncConnect), fd(socketFd), net_id(netId)
{
}

TcpTaskAddSyncConnect::~TcpTaskAddSyncConnect()
{
    if (fd >= 0)
        close(fd);
}

TcpTaskAddAsyncConnect::TcpTaskAddAsyncConnect(const char* hostName, uint16_t hostPort, uint32_t netId)
    : TcpTask(kTcpTaskAddAsyncConnect), port(hostPort), net_id(netId)
{
    size_t length = hostName != nullptr ? strnlen(hostName, kMaxHostLength) : 0;
    if (length != 0)
        memcpy(host, hostName, length);
    host[length] = '\0';
}

TcpTaskSendData::TcpTaskSendData(uint32_t netId, const void* bytes, uint32_t length)
    : TcpTask(kTcpTaskSendData), data(length != 0 ? new uint8_t[length] : nullptr), len(length), net_id(netId)
{
    if (length != 0)
        memcpy(data.get(), bytes, length);
}
}
