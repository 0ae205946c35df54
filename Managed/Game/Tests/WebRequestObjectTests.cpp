// The managed web request objects against Python's http.server (Modules/VelmoWebRequest/Tests): bodies,
// "<code> <reason>" errors, a refused connection, a POSTed form, a file URL, dispose, and a null URL.
// Each test waits on the request's completion signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "Managed/Game/Web/WebRequestObjects.h"
#include "Modules/VelmoWebRequest/Tests/WebServerProcess.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace
{
using VelmoGame::WebRequestObjects;
using WwwRequest = VelmoEngine::WwwRequest;
using WebRequest = VelmoEngine::Networking::VelmoWebRequest;

Korlex::String* Text(const std::string& text)
{
    return Korlex::NewStringFromUtf8(text);
}

std::string Utf8(Korlex::String* text)
{
    return text != nullptr ? Korlex::ToUtf8(text) : "<null>";
}

class WebRequestObjectTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ::signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(m_Server.Start());
        m_File =
            std::filesystem::temp_directory_path() / ("web-object-" + std::to_string(::getpid()) + ".txt");
        std::ofstream(m_File, std::ios::binary) << "file body";
    }
    void TearDown() override { std::filesystem::remove(m_File); }
    WebServerProcess m_Server;
    std::filesystem::path m_File;
};

TEST_F(WebRequestObjectTest, WwwRequestBodiesAndErrors)
{
    struct Case
    {
        std::string url;
        std::string error;
        std::string text;
    };
    const Case cases[] = {
        {m_Server.Url("/hello"), "<null>", "hello body"},
        {m_Server.Url("/missing"), "404 Not Found", ""},
        {"file://" + m_File.string(), "<null>", "file body"},
        {"http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/", "refused", ""},
    };
    for (const Case& c : cases)
    {
        WwwRequest* request = WwwRequest::Get(Text(c.url));
        WebRequestObjects::WaitForCompletion(request);
        EXPECT_TRUE(request->get_isDone()) << c.url;
        const std::string error = Utf8(request->get_error());
        if (c.error == "refused")
        {
            EXPECT_NE(error, "<null>") << "a refused connection reports the transport's error";
        }
        else
        {
            EXPECT_EQ(error, c.error) << c.url;
        }
        EXPECT_EQ(Utf8(request->get_text()), c.text) << c.url;
        EXPECT_EQ(request->get_bytes()->GetLength(), static_cast<int32_t>(c.text.size())) << c.url;
        EXPECT_EQ(request->get_texture(), nullptr);
        request->Dispose();
        EXPECT_FALSE(request->get_isDone()) << "a disposed request answers as not done";
        EXPECT_EQ(Utf8(request->get_text()), "");
        request->Dispose(); // twice: nothing
    }
}

TEST_F(WebRequestObjectTest, WwwRequestPostsItsForm)
{
    auto* form = static_cast<VelmoEngine::WwwForm*>(ScriptingObjectNew(VelmoEngine::WwwForm::StaticClass()));
    form->AddField(Text("name"), Text("a b&c"));
    form->AddField(Text("n"), Text("1"));
    EXPECT_EQ(Utf8(form->get_data()), "name=a%20b%26c&n=1");
    WwwRequest* request = WwwRequest::Post(Text(m_Server.Url("/echo")), form);
    WebRequestObjects::WaitForCompletion(request);
    EXPECT_EQ(Utf8(request->get_error()), "<null>");
    EXPECT_EQ(Utf8(request->get_text()), "name=a%20b%26c&n=1");
    request->Dispose();
    Korlex::Exception* failure = Korlex::CatchManaged([] { WwwRequest::Get(nullptr); });
    ASSERT_NE(failure, nullptr) << "a null URL raises the argument error";
    EXPECT_NE(Korlex::FormatExceptionText(failure).find("url"), std::string::npos);
}

TEST_F(WebRequestObjectTest, VelmoWebRequestSendsOnceAndReportsItsAnswer)
{
    struct Case
    {
        std::string url;
        long code;
        bool networkError;
        bool httpError;
        std::string error;
        std::string body;
    };
    const Case cases[] = {
        {m_Server.Url("/hello"), 200, false, false, "<null>", "hello body"},
        {m_Server.Url("/missing"), 404, false, true, "404 Not Found", ""},
        {"http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/", 0, true, false, "", ""},
    };
    for (const Case& c : cases)
    {
        WebRequest* request = WebRequest::Get(Text(c.url));
        EXPECT_EQ(Utf8(request->get_url()), c.url);
        EXPECT_FALSE(request->get_isDone()) << "not sent yet";
        request->SendWebRequest();
        request->SendWebRequest(); // a second send does nothing
        WebRequestObjects::WaitForCompletion(request);
        ASSERT_TRUE(request->get_isDone()) << c.url;
        EXPECT_EQ(request->get_isNetworkError(), c.networkError) << c.url;
        EXPECT_EQ(request->get_isHttpError(), c.httpError) << c.url;
        if (!c.networkError)
        {
            EXPECT_EQ(request->get_responseCode(), c.code) << c.url;
            EXPECT_EQ(Utf8(request->get_error()), c.error) << c.url;
            if (!c.httpError)
            {
                EXPECT_EQ(Utf8(request->get_downloadedText()), c.body);
            }
        }
        else
        {
            EXPECT_NE(Utf8(request->get_error()), "<null>");
        }
        request->Dispose();
        EXPECT_FALSE(request->get_isDone());
    }
    WebRequest* post = WebRequest::Post(Text(m_Server.Url("/echo")), Text("raw body"), Text("text/plain"));
    post->SendWebRequest();
    WebRequestObjects::WaitForCompletion(post);
    EXPECT_EQ(Utf8(post->get_downloadedText()), "raw body");
    EXPECT_EQ(post->get_downloadedBytes()->GetLength(), 8);
    post->Dispose();
    // Disposing a running request aborts it; an unsent one is never waited for.
    WebRequest* slow = WebRequest::Get(Text(m_Server.Url("/slow")));
    WebRequestObjects::WaitForCompletion(slow);
    slow->SendWebRequest();
    slow->Dispose();
    EXPECT_FALSE(slow->get_isDone());
}
} // namespace
