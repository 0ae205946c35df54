// The game server client against the loopback Python server (GameServer.py): connects, frames in
// both directions, splits and batches, closes from either side, and stopping the loop.
#include <gtest/gtest.h>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <event2/thread.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>
#include "network/gamenet/GameTcpClient.h"
#include "network/gamenet/Tests/GameServerProcess.h"
#include "network/gamenet/Tests/NetTestSupport.h"
#include "network/tools/InflateBuffer.h"

namespace
{
std::string ClientTestHex(const void* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        uint8_t byte = static_cast<const uint8_t*>(data)[i];
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// A resolver that answers every name with the given numeric addresses, in order.
GameNet::TcpClientBase::AddressResolver FixedAddresses(std::vector<std::string> texts, std::atomic<int>* lookups,
                                                       uint16_t portOverride = 0)
{
    return [texts, lookups, portOverride](const char*, uint16_t port, GameNet::TcpAddressList& addresses) {
        ++*lookups;
        for (const std::string& text : texts)
        {
            GameNet::TcpAddress address = {};
            uint16_t wirePort = htons(portOverride != 0 ? portOverride : port);
            sockaddr_in6& v6 = reinterpret_cast<sockaddr_in6&>(address.address);
            sockaddr_in& v4 = reinterpret_cast<sockaddr_in&>(address.address);
            if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1)
            {
                v6.sin6_family = AF_INET6;
                v6.sin6_port = wirePort;
                address.length = sizeof(v6);
            }
            else if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1)
            {
                v4.sin_family = AF_INET;
                v4.sin_port = wirePort;
                address.length = sizeof(v4);
            }
            addresses.push_back(address);
        }
        return true;
    };
}

uint16_t ClosedLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}
}

// One loopback server for the suite; each case gets a new client with its own loop thread, and the
// server forgets the case's connections when it ends.
class GameTcpClientLoopTest : public NetTestSupport::LoopbackServerSuite<GameTcpClientLoopTest>
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(0, evthread_use_pthreads());
        LoopbackServerSuite::SetUpTestSuite();
    }

    void SetUp() override
    {
        StartCase();
        if (HasFatalFailure())
            return;
        m_Client.reset(new GameNet::GameTcpClient());
        m_Client->SetCallbacks(
            [this](bool connected, uint32_t netId, const std::string& host, uint16_t port) {
                EXPECT_TRUE(connected);
                m_Events.push_back("connect " + std::to_string(netId) + " " + host + " " + std::to_string(port));
            },
            [this](uint32_t netId, int32_t reason, const std::string& text) {
                m_Events.push_back("disconnect " + std::to_string(netId) + " " + std::to_string(reason) + " " + text);
            },
            [this](uint32_t netId, uint32_t msgId, bool compressed, const char* data, uint32_t len) {
                std::string payload = ClientTestHex(data, len);
                if (compressed)
                {
                    std::vector<uint8_t> inflated(1 << 16);
                    uint32_t inflatedLength = 0;
                    EXPECT_EQ(0, InflateBuffer(reinterpret_cast<const uint8_t*>(data), len, inflated.data(),
                                               uint32_t(inflated.size()), &inflatedLength));
                    payload = "z " + ClientTestHex(inflated.data(), inflatedLength);
                }
                m_Events.push_back("message " + std::to_string(netId) + " " + std::to_string(msgId) + " " + payload);
            });
        m_Loop = std::thread([this] { m_Client->RunLoop(); });
    }

    void TearDown() override
    {
        if (m_Client)
        {
            m_Client->Stop();
            m_Client->ClearQueues();
        }
        if (m_Loop.joinable())
            m_Loop.join();
        m_Client.reset();
        EndCase();
    }

    // Dispatches until done() holds, waking on each event; false when it does not within the deadline.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return NetTestSupport::DispatchUntil(*m_Client, [this] { m_Client->DispatchEvents(); }, done);
    }
    bool PumpEvents(size_t count)
    {
        return PumpUntil([&] { return m_Events.size() >= count; });
    }

    // Connects to the server by the name "localhost" and waits for both sides to see it.
    uint32_t ConnectLocalhost(const std::string& serverNumber)
    {
        uint32_t netId = 0;
        EXPECT_EQ(1, m_Client->ConnectByName("localhost", m_Server.GetPort(), &netId));
        size_t before = m_Events.size();
        EXPECT_TRUE(PumpEvents(before + 1));
        EXPECT_EQ("connect " + std::to_string(netId) + " localhost " + std::to_string(m_Server.GetPort()),
                  m_Events.size() > before ? m_Events[before] : "");
        EXPECT_EQ("CONNECTED " + serverNumber, m_Server.WaitForLine("CONNECTED " + serverNumber));
        return netId;
    }

    int Send(uint32_t netId, uint32_t msgId, const std::string& payload)
    {
        return m_Client->SendBinaryImpl(netId, msgId, payload.data(), uint32_t(payload.size()));
    }

    std::unique_ptr<GameNet::GameTcpClient> m_Client;
    std::thread m_Loop;
    std::vector<std::string> m_Events;
};

TEST_F(GameTcpClientLoopTest, ConnectsByNameAndCarriesFramesBothWays)
{
    uint32_t netId = ConnectLocalhost("1");
    EXPECT_EQ(1u, netId);
    EXPECT_EQ(1, Send(netId, 1001, "\xAB\xCD\xEF"));
    EXPECT_EQ(1, Send(netId, 5, ""));
    EXPECT_EQ("RECV 1 1001 abcdef", m_Server.WaitForLine("RECV 1 1001"));
    EXPECT_EQ("RECV 1 5 -", m_Server.WaitForLine("RECV 1 5"));

    // Several frames in one write: plain, empty, compressed, flag 2 (plain), an id without meaning.
    ASSERT_TRUE(m_Server.Command("frame 1 1001 0 abcdef"));
    ASSERT_TRUE(m_Server.Command("frame 1 5 0 -"));
    ASSERT_TRUE(m_Server.Command("frame 1 2 1 " + std::string(400, 'a') + " z"));
    ASSERT_TRUE(m_Server.Command("frame 1 3 2 78"));
    ASSERT_TRUE(m_Server.Command("frame 1 4000000000 0 01"));
    ASSERT_TRUE(m_Server.Command("flush 1 whole"));
    ASSERT_TRUE(PumpEvents(6));
    const std::vector<std::string> expected = {
        "connect 1 localhost " + std::to_string(m_Server.GetPort()),
        "message 1 1001 abcdef",
        "message 1 5 ",
        "message 1 2 z " + std::string(400, 'a'),
        "message 1 3 78",
        "message 1 4000000000 01",
    };
    EXPECT_EQ(expected, m_Events);
}

TEST_F(GameTcpClientLoopTest, JoinsFramesSplitAcrossManyReads)
{
    uint32_t netId = ConnectLocalhost("1");
    m_Events.clear();
    for (const char* mode : {"bytes", "chunks:5"})
    {
        ASSERT_TRUE(m_Server.Command("frame 1 11 0 0102030405"));
        ASSERT_TRUE(m_Server.Command("frame 1 12 0 -"));
        ASSERT_TRUE(m_Server.Command("frame 1 13 1 aabbccdd z"));
        ASSERT_TRUE(m_Server.Command(std::string("flush 1 ") + mode));
        ASSERT_TRUE(PumpEvents(3)) << mode;
        const std::vector<std::string> expected = {"message " + std::to_string(netId) + " 11 0102030405",
                                                   "message " + std::to_string(netId) + " 12 ",
                                                   "message " + std::to_string(netId) + " 13 z aabbccdd"};
        EXPECT_EQ(expected, m_Events) << mode;
        m_Events.clear();
    }
}

TEST_F(GameTcpClientLoopTest, EventsWaitForTheDispatch)
{
    uint32_t netId = ConnectLocalhost("1");
    m_Events.clear();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m_Server.Command("frame 1 " + std::to_string(20 + i) + " 0 0" + std::to_string(i)));
    ASSERT_TRUE(m_Server.Command("flush 1 whole"));
    ASSERT_TRUE(m_Server.Command("close 1"));
    ASSERT_TRUE(m_Client->WaitForPendingEvents(5, std::chrono::milliseconds(GameServerProcess::kDeadlineMs)));
    ASSERT_EQ(5u, m_Client->GetPendingEventCount());
    EXPECT_TRUE(m_Events.empty()) << "nothing is delivered outside the dispatch";
    m_Client->DispatchEvents();
    std::string id = std::to_string(netId);
    const std::vector<std::string> expected = {"message " + id + " 20 00", "message " + id + " 21 01",
                                               "message " + id + " 22 02", "message " + id + " 23 03",
                                               "disconnect " + id + " 17 event disconnect cb"};
    EXPECT_EQ(expected, m_Events);
    EXPECT_EQ(0u, m_Client->GetPendingEventCount());
}

TEST_F(GameTcpClientLoopTest, LengthBelowTheHeaderClosesTheConnection)
{
    uint32_t netId = ConnectLocalhost("1");
    m_Events.clear();
    ASSERT_TRUE(m_Server.Command("frame 1 5 0 -"));
    ASSERT_TRUE(m_Server.Command("raw 1 00030000000100ffff"));
    ASSERT_TRUE(m_Server.Command("frame 1 6 0 -"));
    ASSERT_TRUE(m_Server.Command("flush 1 whole"));
    ASSERT_TRUE(PumpEvents(2));
    std::string id = std::to_string(netId);
    const std::vector<std::string> expected = {"message " + id + " 5 ", "disconnect " + id + " 33 bad frame length"};
    EXPECT_EQ(expected, m_Events);
    EXPECT_EQ("CLOSED 1", m_Server.WaitForLine("CLOSED 1"));
}

TEST_F(GameTcpClientLoopTest, ClosingFromEitherSideReportsOneDisconnect)
{
    uint32_t first = ConnectLocalhost("1");
    uint32_t second = ConnectLocalhost("2");
    m_Events.clear();
    m_Client->Close(first);
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ("CLOSED 1", m_Server.WaitForLine("CLOSED 1"));
    ASSERT_TRUE(m_Server.Command("close 2"));
    ASSERT_TRUE(PumpEvents(2));

    // Closing again, or sending to closed ids, has no effect.
    m_Client->Close(first);
    EXPECT_EQ(0, Send(first, 9, "x"));
    EXPECT_EQ(0, Send(second, 9, "x"));
    EXPECT_EQ(0, Send(77, 9, "x"));
    uint32_t third = ConnectLocalhost("3");
    EXPECT_EQ(1, Send(third, 10, "y"));
    EXPECT_EQ("RECV 3 10 79", m_Server.WaitForLine("RECV "));

    const std::vector<std::string> expected = {
        "disconnect " + std::to_string(first) + " 0 disconnect self",
        "disconnect " + std::to_string(second) + " 17 event disconnect cb",
        "connect " + std::to_string(third) + " localhost " + std::to_string(m_Server.GetPort()),
    };
    EXPECT_EQ(expected, m_Events);
}

TEST_F(GameTcpClientLoopTest, RefusedConnectEndsWithAnErrorDisconnect)
{
    uint32_t netId = 0;
    ASSERT_EQ(1, m_Client->ConnectByName("127.0.0.1", ClosedLoopbackPort(), &netId));
    ASSERT_TRUE(PumpEvents(1));
    ASSERT_EQ(1u, m_Events.size());
    EXPECT_EQ(0u, m_Events[0].find("disconnect " + std::to_string(netId) + " ")) << m_Events[0];
    int reason = std::stoi(m_Events[0].substr(m_Events[0].find(' ', 11)));
    EXPECT_EQ(0x20, reason & 0x20) << m_Events[0];
}

TEST_F(GameTcpClientLoopTest, NetIdsCountAcrossBlockingAndAsyncConnects)
{
    uint32_t blockingId = 0;
    ASSERT_EQ(1, m_Client->Connect("localhost", m_Server.GetPort(), &blockingId));
    EXPECT_EQ(1u, blockingId);
    // Sent before the loop has attached the socket: the bytes follow the attach task.
    EXPECT_EQ(1, Send(blockingId, 30, "\x01"));
    uint32_t asyncId = 0;
    ASSERT_EQ(1, m_Client->ConnectByName("localhost", m_Server.GetPort(), &asyncId));
    EXPECT_EQ(2u, asyncId);
    // Sent right after the connect by name: delivered once the connection is up.
    EXPECT_EQ(1, Send(asyncId, 31, "\x02"));
    std::string first = m_Server.WaitForLine("RECV ");
    std::string second = m_Server.WaitForLine("RECV ");
    EXPECT_EQ(std::string("RECV 1 30 01"), first);
    EXPECT_EQ(std::string("RECV 2 31 02"), second);
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(std::vector<std::string>{"connect 2 localhost " + std::to_string(m_Server.GetPort())}, m_Events)
        << "a blocking connect gives no connect event";

    uint32_t failedId = 5;
    EXPECT_EQ(0, m_Client->Connect("127.0.0.1", ClosedLoopbackPort(), &failedId));
    EXPECT_EQ(0u, failedId);
}

TEST_F(GameTcpClientLoopTest, BlockingConnectRefusesAPortOutOfRange)
{
    // A five-digit port with a digit appended: cut to five characters, its text names the server's port.
    const int32_t port = int32_t(m_Server.GetPort());
    if (port < 10000)
        GTEST_SKIP() << "the server's port has fewer than five digits";
    for (int32_t bad : {port * 10 + 7, 65536, -1})
    {
        uint32_t netId = 5;
        EXPECT_EQ(0, m_Client->Connect("127.0.0.1", bad, &netId)) << bad;
        EXPECT_EQ(0u, netId) << bad;
    }
}

TEST_F(GameTcpClientLoopTest, FramesFromTwoThreadsStayWhole)
{
    uint32_t netId = ConnectLocalhost("1");
    const int kPerThread = 200;
    auto sendMany = [&](uint32_t msgId) {
        for (int i = 0; i < kPerThread; ++i)
            Send(netId, msgId, std::string(size_t(1 + i % 50), char('A' + i % 26)));
    };
    std::thread heartbeat([&] { sendMany(2); });
    sendMany(1);
    heartbeat.join();
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 2 * kPerThread; ++i)
    {
        std::string line = m_Server.WaitForLine("RECV 1 ");
        ASSERT_FALSE(line.empty());
        int msgId = line[7] - '0';
        ASSERT_TRUE(msgId == 1 || msgId == 2) << line;
        int index = counts[msgId]++;
        std::string payload = ClientTestHex(std::string(size_t(1 + index % 50), char('A' + index % 26)).data(),
                                            size_t(1 + index % 50));
        EXPECT_EQ(line.substr(9), payload) << "frames of one thread arrive whole and in order";
    }
}

TEST_F(GameTcpClientLoopTest, SendingWhileTheServerClosesDoesNotDeadlock)
{
    // Sends take the connection lock and then the socket's; the disconnect callback runs while the
    // loop thread tears the connection down. Both must be able to run at the same time.
    for (int round = 1; round <= 10; ++round)
    {
        uint32_t netId = ConnectLocalhost(std::to_string(round));
        m_Events.clear();
        ASSERT_TRUE(m_Server.Command("close " + std::to_string(round)));
        std::atomic<bool> stop{false};
        std::thread sender([&] {
            while (!stop.load())
                Send(netId, 40, std::string(64, 'x'));
        });
        EXPECT_TRUE(PumpEvents(1));
        stop = true;
        sender.join();
        ASSERT_EQ(1u, m_Events.size());
        EXPECT_EQ(0u, m_Events[0].find("disconnect " + std::to_string(netId)));
    }
}

TEST_F(GameTcpClientLoopTest, StopRightBeforeClearingStillEndsTheLoop)
{
    ConnectLocalhost("1");
    m_Client->Stop();
    m_Client->ClearQueues();
    m_Loop.join();
    EXPECT_TRUE(m_Client->HasLoopFinished());
    // The open connection was closed without an event; the loop does not run again.
    EXPECT_EQ("CLOSED 1", m_Server.WaitForLine("CLOSED 1"));
    m_Client->RunLoop();
    uint32_t netId = 0;
    m_Client->ConnectByName("localhost", m_Server.GetPort(), &netId);
    m_Client->DispatchEvents();
    EXPECT_EQ(1u, m_Events.size());
}

TEST_F(GameTcpClientLoopTest, ConnectsTryEachResolvedAddressInTurn)
{
    // "localhost" resolves to ::1 first, as on a stock hosts file; the server listens on 127.0.0.1 only.
    std::atomic<int> lookups{0};
    m_Client->SetAddressResolver(FixedAddresses({"::1", "127.0.0.1"}, &lookups));
    uint32_t blockingId = 0;
    ASSERT_EQ(1, m_Client->Connect("localhost", m_Server.GetPort(), &blockingId));
    EXPECT_EQ("CONNECTED 1", m_Server.WaitForLine("CONNECTED 1"));
    uint32_t asyncId = ConnectLocalhost("2");
    EXPECT_EQ(2, lookups.load()) << "both connects went through the resolver";
    EXPECT_EQ(1, Send(blockingId, 50, "\x01"));
    EXPECT_EQ("RECV 1 50 01", m_Server.WaitForLine("RECV 1 "));
    EXPECT_EQ(1, Send(asyncId, 51, "\x02"));
    EXPECT_EQ("RECV 2 51 02", m_Server.WaitForLine("RECV 2 "));

    // When no address accepts, the blocking connect fails and the asynchronous one ends in one error
    // disconnect, without a connect event.
    m_Client->SetAddressResolver(FixedAddresses({"::1", "127.0.0.1"}, &lookups, ClosedLoopbackPort()));
    uint32_t failedId = 7;
    EXPECT_EQ(0, m_Client->Connect("localhost", m_Server.GetPort(), &failedId));
    EXPECT_EQ(0u, failedId);
    m_Events.clear();
    uint32_t refusedId = 0;
    ASSERT_EQ(1, m_Client->ConnectByName("localhost", m_Server.GetPort(), &refusedId));
    ASSERT_TRUE(PumpEvents(1));
    ASSERT_EQ(1u, m_Events.size());
    EXPECT_EQ("disconnect " + std::to_string(refusedId) + " 32 event disconnect cb", m_Events[0]);
    EXPECT_EQ(4, lookups.load());
}

TEST_F(GameTcpClientLoopTest, ClosingOrStoppingDuringANameLookupEndsIt)
{
    // Names under ".invalid" need the name servers: the lookup is still in flight when the close runs.
    uint32_t closedId = 0;
    ASSERT_EQ(1, m_Client->ConnectByName("qevcore-test.invalid", 4000, &closedId));
    m_Client->Close(closedId);
    ASSERT_TRUE(PumpEvents(1));
    ASSERT_EQ(1u, m_Events.size());
    EXPECT_EQ(0u, m_Events[0].find("disconnect " + std::to_string(closedId) + " ")) << m_Events[0];

    // A lookup still in flight when the loop stops is cancelled and freed with it.
    uint32_t pendingId = 0;
    ASSERT_EQ(1, m_Client->ConnectByName("qevcore-test-2.invalid", 4000, &pendingId));
    m_Client->Stop();
    m_Client->ClearQueues();
    m_Loop.join();
    m_Client->DispatchEvents();
    EXPECT_LE(m_Events.size(), 2u);
}

TEST_F(GameTcpClientLoopTest, SendsNeedAnOpenOrOpeningConnection)
{
    EXPECT_EQ(0, Send(77, 9, "x")) << "never handed out";
    EXPECT_EQ(0, Send(uint32_t(-1), 9, "x")) << "the id of a failed blocking connect";

    // Opening: the bytes wait for the connection.
    uint32_t netId = 0;
    ASSERT_EQ(1, m_Client->ConnectByName("localhost", m_Server.GetPort(), &netId));
    EXPECT_EQ(1, Send(netId, 9, "x"));
    EXPECT_EQ("CONNECTED 1", m_Server.WaitForLine("CONNECTED 1"));
    EXPECT_EQ("RECV 1 9 78", m_Server.WaitForLine("RECV 1 "));
    // Closed by the client: refused at once, before the loop has closed the socket.
    m_Client->Close(netId);
    EXPECT_EQ(0, Send(netId, 9, "x"));
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ("disconnect " + std::to_string(netId) + " 0 disconnect self", m_Events[1]);

    // Closed by the server, and a connect that failed: refused once the disconnect is known.
    uint32_t serverClosed = ConnectLocalhost("2");
    ASSERT_TRUE(m_Server.Command("close 2"));
    uint32_t refused = 0;
    ASSERT_EQ(1, m_Client->ConnectByName("127.0.0.1", ClosedLoopbackPort(), &refused));
    m_Events.clear();
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ(0, Send(serverClosed, 9, "x"));
    EXPECT_EQ(0, Send(refused, 9, "x"));

    // A stopped loop serves no connection.
    m_Events.clear();
    uint32_t open = ConnectLocalhost("3");
    EXPECT_EQ(1, Send(open, 9, "y"));
    EXPECT_EQ("RECV 3 9 79", m_Server.WaitForLine("RECV 3 "));
    m_Client->Stop();
    m_Client->ClearQueues();
    m_Loop.join();
    EXPECT_EQ(0, Send(open, 9, "x"));
    uint32_t late = 0;
    m_Client->ConnectByName("localhost", m_Server.GetPort(), &late);
    EXPECT_EQ(0, Send(late, 9, "x"));
}

TEST(GameTcpClient, NetIdsStayUniqueWhenThreadsConnectAtOnce)
{
    // A loop that has ended drops the connect tasks: only the ids are handed out.
    GameNet::GameTcpClient client;
    client.Stop();
    client.RunLoop();
    const int kThreads = 4;
    const int kPerThread = 50000;
    std::vector<std::vector<uint32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&client, &ids, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                uint32_t netId = 0;
                client.ConnectByName("localhost", 1, &netId);
                ids[t].push_back(netId);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<uint32_t> all;
    for (const std::vector<uint32_t>& some : ids)
        all.insert(all.end(), some.begin(), some.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(size_t(kThreads * kPerThread), all.size());
    EXPECT_EQ(1u, all.front());
    EXPECT_EQ(uint32_t(kThreads * kPerThread), all.back()) << "no increment was lost";
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end()) << "no id was handed out twice";
}
