#pragma once
// Helpers shared by the loopback network tests: a thread-safe log collector (the network loop thread
// logs too) and a dispatch loop that waits on the client's own event signal instead of sleeping.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "network/gamenet/Tests/GameServerProcess.h"

namespace GameNet
{
class TcpClientBase;
}

namespace NetTestSupport
{
// Installs the collector as the library's logger with an empty log; RemoveLogger puts stderr back.
void InstallLogger();
void RemoveLogger();
// Collected lines that contain the text.
int CountLogLines(const std::string& text);

// Calls dispatch, then done; while done is false, waits for the client's next event and repeats.
// False when done still fails after the deadline, which only a failure reaches.
bool DispatchUntil(GameNet::TcpClientBase& client, const std::function<void()>& dispatch,
                   const std::function<bool()>& done);

// Base of a test suite that shares one loopback server (GameServer.py) among its cases. Each case's
// SetUp calls StartCase, its TearDown ends its network work first and then calls EndCase, which makes
// the server forget the case's connections: what one case leaves behind does not reach the next.
template <class Suite> class LoopbackServerSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Server = new GameServerProcess();
        ASSERT_TRUE(s_Server->Start());
    }

    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
    }

    void StartCase()
    {
        ASSERT_NE(0, m_Server.GetPort()) << "the loopback server did not start";
        InstallLogger();
    }

    void EndCase()
    {
        if (m_Server.GetPort() != 0)
        {
            EXPECT_TRUE(m_Server.Reset());
        }
        RemoveLogger();
    }

    static inline GameServerProcess* s_Server = nullptr;
    GameServerProcess& m_Server = *s_Server;
};
}
