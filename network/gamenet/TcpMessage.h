#pragma once
// Events handed from the network loop thread to the main thread. An event is created on the loop
// thread, owned by the client's event queue until the main thread has delivered it, then deleted.
#include <cstdint>
#include <memory>
#include <string>

namespace GameNet
{
enum TcpMessageType : int32_t
{
    kTcpMessageConnect = 1,
    kTcpMessageRecvData = 2,
    kTcpMessageDisconnect = 3,
};

struct TcpMessage
{
    TcpMessage(int32_t messageType, uint32_t netId) : type(messageType), net_id(netId) {}
    virtual ~TcpMessage() = default;
    TcpMessage(const TcpMessage&) = delete;
    TcpMessage& operator=(const TcpMessage&) = delete;

    int32_t type;
    uint32_t net_id;
};

struct TcpMessageConnect : TcpMessage
{
    TcpMessageConnect(uint32_t netId, const std::string& hostName, uint16_t hostPort)
        : TcpMessage(kTcpMessageConnect, netId), connected(true), host(hostName), port(hostPort)
    {
    }

    bool connected;
    std::string host;
    uint16_t port;
};

// One downstream frame: its message id, compression flag and payload.
struct TcpMessageRecvData : TcpMessage
{
    TcpMessageRecvData(uint32_t netId, uint32_t msgId, bool compressed, uint32_t length)
        : TcpMessage(kTcpMessageRecvData, netId), msg_id(msgId), is_compressed(compressed),
          data(length != 0 ? new char[length] : nullptr), save_data_len(length)
    {
    }

    uint32_t msg_id;
    bool is_compressed;
    std::unique_ptr<char[]> data;  // null when the payload is empty
    uint32_t save_data_len;
};

// reason 0 with text "disconnect self" when the client closed the connection itself; otherwise the
// bufferevent event flags that ended it (0x01 reading, 0x02 writing, 0x10 end of stream, 0x20 error),
// with the text "event disconnect cb".
inline constexpr char kTcpDisconnectSelfText[] = "disconnect self";
inline constexpr char kTcpDisconnectEventText[] = "event disconnect cb";

struct TcpMessageDisconnect : TcpMessage
{
    TcpMessageDisconnect(uint32_t netId, int32_t why, const char* what)
        : TcpMessage(kTcpMessageDisconnect, netId), reason(why), text(what)
    {
    }

    int32_t reason;
    std::string text;
};
}
