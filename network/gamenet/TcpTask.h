#pragma once
// Work handed from the other threads to the network loop thread. A task is created by the thread that
// requests it, owned by the client's task queue until the loop thread has executed it, then deleted.
#include <cstdint>
#include <memory>

namespace GameNet
{
enum TcpTaskType : int32_t
{
    kTcpTaskAddSyncConnect = 1,
    kTcpTaskAddAsyncConnect = 2,
    kTcpTaskSendData = 3,
    kTcpTaskDisconnect = 4,
    kTcpTaskStopService = 5,
};

struct TcpTask
{
    explicit TcpTask(int32_t taskType) : type(taskType) {}
    virtual ~TcpTask() = default;
    TcpTask(const TcpTask&) = delete;
    TcpTask& operator=(const TcpTask&) = delete;

    int32_t type;
};

// Attaches a socket that the blocking connect has already connected. A task dropped before it ran
// closes its socket.
struct TcpTaskAddSyncConnect : TcpTask
{
    TcpTaskAddSyncConnect(int32_t socketFd, uint32_t netId);
    ~TcpTaskAddSyncConnect() override;

    int32_t fd;  // -1 once the connection has taken the socket
    uint32_t net_id;
};

struct TcpTaskAddAsyncConnect : TcpTask
{
    static constexpr size_t kMaxHostLength = 256;
    // Keeps the first 256 characters of hostName.
    TcpTaskAddAsyncConnect(const char* hostName, uint16_t hostPort, uint32_t netId);

    char host[kMaxHostLength + 1];
    uint16_t port;
    uint32_t net_id;
};

struct TcpTaskSendData : TcpTask
{
    // Copies the bytes.
    TcpTaskSendData(uint32_t netId, const void* bytes, uint32_t length);

    std::unique_ptr<uint8_t[]> data;  // null when empty
    uint32_t len;
    uint32_t net_id;
};

struct TcpTaskDisconnect : TcpTask
{
    explicit TcpTaskDisconnect(uint32_t netId) : TcpTask(kTcpTaskDisconnect), net_id(netId) {}

    uint32_t net_id;
};

struct TcpTaskStopService : TcpTask
{
    TcpTaskStopService() : TcpTask(kTcpTaskStopService) {}
};
}
