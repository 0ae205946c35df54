#include "network/gamenet/GameTcpClient.h"
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include "network/tools/GameTool.h"

namespace GameNet
{
GameTcpClient::~GameTcpClient()
{
    // The loop thread calls RecvBinaryImpl: it must be gone before this part of the object is.
    Stop();
    WaitForLoopEnd();
}

bool GameTcpClient::ReadFrames(evbuffer* input, uint32_t netId)
{
    for (;;)
    {
        size_t available = evbuffer_get_length(input);
        if (available < kRecvHeaderSize)
            return true;
        uint8_t header[kRecvHeaderSize];
        if (evbuffer_copyout(input, header, kRecvHeaderSize) != ssize_t(kRecvHeaderSize))
            return true;
        uint32_t totalLength = LoadBigEndian16(header);
        if (totalLength < kRecvHeaderSize)
        {
            GameTool::Log("net id %u: frame length %u is below the %u-byte header", netId, totalLength,
                    kRecvHeaderSize);
            return false;
        }
        if (totalLength > available)
            return true;

        uint32_t msgId = LoadBigEndian32(header + 2);
        bool compressed = header[6] == kCompressedFlag;
        evbuffer_drain(input, kRecvHeaderSize);
        uint32_t payloadLength = totalLength - kRecvHeaderSize;
        std::unique_ptr<TcpMessageRecvData> message(new TcpMessageRecvData(netId, msgId, compressed, payloadLength));
        if (payloadLength != 0)
        {
            int removed = evbuffer_remove(input, message->data.get(), payloadLength);
            if (removed != int(payloadLength))
            {
                GameTool::Log("net id %u: evbuffer remove not enough data length!", netId);
                return false;
            }
        }
        PushEvent(message.release());
    }
}

void GameTcpClient::RecvBinaryImpl(TcpConnection* connection)
{
    if (!ReadFrames(bufferevent_get_input(connection->bev), connection->net_id))
        DropConnection(connection, BEV_EVENT_READING | BEV_EVENT_ERROR, "bad frame length");
}

int GameTcpClient::SendBinaryImpl(uint32_t netId, uint32_t msgId, const void* data, uint32_t len)
{
    std::lock_guard<std::mutex> lock(m_SendMutex);
    uint32_t frameLength = BuildUpstreamFrame(m_SendBuffer, kSendBufferSize, msgId, data, len);
    if (frameLength == 0)
    {
        GameTool::Log("net id %u: message %u refused, its %u-byte payload exceeds %u bytes", netId, msgId, len,
                kMaxSendPayload);
        return 0;
    }
    return Send(netId, m_SendBuffer, frameLength);
}
}
