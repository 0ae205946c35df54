#pragma once
// The game server's stand-in of the network benchmarks: an echo peer on plain blocking sockets in this
// process (not a socket pair).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>
#include "network/gamenet/GameFrame.h"

// Echo peer on plain blocking sockets: every upstream frame goes back as a plain downstream frame.
class GameNetEchoPeer
{
  public:
    GameNetEchoPeer()
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_Listener, 1);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~GameNetEchoPeer()
    {
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
        m_Thread.join();
    }
    uint16_t GetPort() const { return m_Port; }

  private:
    void Serve()
    {
        int peer = accept(m_Listener, nullptr, nullptr);
        if (peer < 0)
            return;
        int on = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
        uint8_t chunk[65536];
        for (;;)
        {
            ssize_t got = read(peer, chunk, sizeof(chunk));
            if (got <= 0)
                break;
            in.insert(in.end(), chunk, chunk + got);
            size_t at = 0;
            out.clear();
            while (in.size() - at >= GameNet::kSendHeaderSize)
            {
                uint32_t total = GameNet::LoadBigEndian16(&in[at]);
                if (total < GameNet::kSendHeaderSize || in.size() - at < total)
                    break;
                uint32_t payload = total - GameNet::kSendHeaderSize;
                uint8_t header[GameNet::kRecvHeaderSize];
                GameNet::StoreBigEndian16(header, uint16_t(payload + GameNet::kRecvHeaderSize));
                memcpy(header + 2, &in[at + 2], 4);
                header[6] = 0;
                out.insert(out.end(), header, header + sizeof(header));
                out.insert(out.end(), &in[at + GameNet::kSendHeaderSize], &in[at + total]);
                at += total;
            }
            in.erase(in.begin(), in.begin() + at);
            if (!out.empty() && write(peer, out.data(), out.size()) != ssize_t(out.size()))
                break;
        }
        close(peer);
    }

    int m_Listener;
    uint16_t m_Port;
    std::thread m_Thread;
};
