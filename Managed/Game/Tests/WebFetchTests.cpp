// Web fetch routines against Python's http.server: a body reaches the bytes callback once, a 404 the
// error callback as "404 Not Found", a POSTed form comes back, a throwing callback still ends the routine.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "Managed/Game/Net/WebFetch.h"
#include "Modules/VelmoWebRequest/Tests/WebServerProcess.h"

namespace
{
using VelmoGame::WebFetch;

class WebFetchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ::signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(m_Server.Start());
    }
    void TearDown() override { WebFetch::DisposeStarted(); }
    // Frames until every started routine has finished.
    void RunUntilIdle()
    {
        while (WebFetch::StartedCount() != 0)
            WebFetch::RunStarted();
    }
    WebServerProcess m_Server;
    std::vector<std::string> m_Calls;
};

TEST_F(WebFetchTest, ExactlyOneCallbackPerFetch)
{
    auto onBytes = [this](const std::string& bytes) { m_Calls.push_back("bytes:" + bytes); };
    auto onError = [this](const std::string& text) { m_Calls.push_back("error:" + text); };
    WebFetch::StartGet(m_Server.Url("/hello"), onBytes, onError);
    WebFetch::StartGetText(m_Server.Url("/missing"), onBytes, onError);
    VelmoWeb::WwwForm form;
    form.AddField("k", "v w");
    WebFetch::StartPostText(m_Server.Url("/echo"), form, onBytes, onError);
    RunUntilIdle();
    std::sort(m_Calls.begin(), m_Calls.end());
    EXPECT_EQ(m_Calls,
              (std::vector<std::string>{"bytes:hello body", "bytes:k=v%20w", "error:404 Not Found"}));
}

TEST_F(WebFetchTest, WwwFormsAndAThrowingCallback)
{
    std::string seen;
    WebFetch::StartGetWww(
        m_Server.Url("/hello"), [&](VelmoWeb::WwwRequest& request) { seen = request.Text(); },
        [&](VelmoWeb::WwwRequest& request) { seen = "error " + request.Error().value_or(""); });
    WebFetch::StartGet(
        m_Server.Url("/hello"), [](const std::string&) { throw std::runtime_error("callback fails"); },
        [](const std::string&) {});
    bool thrown = false;
    while (WebFetch::StartedCount() != 0)
    {
        try
        {
            WebFetch::RunStarted();
        }
        catch (const std::runtime_error&)
        {
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown) << "the callback's error goes on to the frame";
    EXPECT_EQ(seen, "hello body") << "the other routine finished normally";
    // A routine stepped by its caller: disposing it while it waits releases its request.
    auto routine = WebFetch::Get(
        m_Server.Url("/slow"), [](const std::string&) { FAIL(); }, [](const std::string&) { FAIL(); });
    EXPECT_TRUE(routine->Step());
    routine->Dispose();
    EXPECT_FALSE(routine->Step());
}
} // namespace
