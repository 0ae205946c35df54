#pragma once
// The game server client: the TCP client plus the game's framing (see GameFrame.h). Downstream frames
// are cut out of each connection's input and queued as message events; upstream frames are built in
// one frame buffer under the frame lock and handed to Send.
#include <cstdint>
#include <mutex>
#include "network/gamenet/GameFrame.h"
#include "network/gamenet/TcpClientBase.h"

struct evbuffer;

namespace GameNet
{
class GameTcpClient : public TcpClientBase
{
public:
    GameTcpClient() = default;
    ~GameTcpClient() override;

    // Loop thread: queues one event per complete frame of the connection's input. A frame whose
    // length field is below the header size closes the connection with an error.
    void RecvBinaryImpl(TcpConnection* connection) override;

    // Frames len payload bytes under msgId and sends them to netId: what Send returns (0 for a net id
    // without an open or opening connection), or 0 when the payload does not fit the frame buffer
    // (nothing is sent).
    int SendBinaryImpl(uint32_t netId, uint32_t msgId, const void* data, uint32_t len);

    // Cuts every complete frame out of input, in order, and queues one event per frame; a trailing
    // partial frame stays in input. Returns false at a header whose length is below the header size
    // (the frames before it are queued, that header stays in input).
    bool ReadFrames(evbuffer* input, uint32_t netId);

private:
    uint8_t m_SendBuffer[kSendBufferSize];
    std::mutex m_SendMutex;
};
}
