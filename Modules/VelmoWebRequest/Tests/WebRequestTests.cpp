// Web requests against Python's http.server (Tests/web_server.py): a body arrives once, a 404 reads as
// "404 Not Found", a refused connection, a POSTed form, file URLs, and aborting a running request.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include "Modules/VelmoWebRequest/Public/VelmoWebRequest.h"
#include "Modules/VelmoWebRequest/Tests/WebServerProcess.h"

namespace
{
using namespace VelmoWeb;

class WebRequestTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ::signal(SIGPIPE, SIG_IGN);
        s_Server = new WebServerProcess();
        ASSERT_TRUE(s_Server->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
    }
    static WebServerProcess* s_Server;
};
WebServerProcess* WebRequestTest::s_Server = nullptr;

TEST_F(WebRequestTest, AnswersByStatus)
{
    struct Case
    {
        std::string url;
        std::optional<std::string> error;
        std::string bytes;
    } cases[] = {
        {s_Server->Url("/hello"), std::nullopt, "hello body"},
        {s_Server->Url("/missing"), std::string("404 Not Found"), ""},
        {"http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/",
         std::string("Cannot connect to destination host"), ""},
        {"gopher://127.0.0.1/", std::string("Unsupported protocol"), ""},
    };
    for (const Case& c : cases)
    {
        WwwRequest request(c.url);
        EXPECT_EQ(request.Texture(), nullptr);
        request.WaitForCompletion();
        ASSERT_TRUE(request.IsDone()) << c.url;
        EXPECT_EQ(request.Error(), c.error) << c.url;
        EXPECT_EQ(request.Bytes(), c.bytes) << c.url;
        EXPECT_EQ(request.Bytes(), c.bytes) << "the body reads the same again";
    }
}

TEST_F(WebRequestTest, PostsAnEscapedForm)
{
    WwwForm form;
    form.AddField("name", "a b&c");
    form.AddField("n", "1");
    WwwRequest request(s_Server->Url("/echo"), form);
    request.WaitForCompletion();
    EXPECT_EQ(request.Error(), std::nullopt);
    EXPECT_EQ(request.Text(), "name=a%20b%26c&n=1");
}

TEST_F(WebRequestTest, ReadsFileUrls)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("web file " + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << std::string("file\0bytes", 10);
    std::string escaped;
    for (char c : file.string())
        escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    WwwRequest present("file://" + escaped);
    WwwRequest missing("file://" + escaped + ".none");
    WwwRequest badEscape("file:///tmp/%zz");
    present.WaitForCompletion();
    missing.WaitForCompletion();
    badEscape.WaitForCompletion();
    EXPECT_EQ(present.Bytes(), std::string("file\0bytes", 10));
    EXPECT_EQ(missing.Error(), std::string("Cannot open the file"));
    EXPECT_EQ(badEscape.Error(), std::string("Malformed URL"));
    std::filesystem::remove(file);
}

TEST_F(WebRequestTest, AbortEndsARunningRequest)
{
    std::shared_ptr<VelmoWebRequest> request = VelmoWebRequest::Get(s_Server->Url("/slow"));
    request->Send();
    request->Abort();
    request->WaitForCompletion();
    EXPECT_EQ(request->Error(), WebRequestError::kAborted);
    EXPECT_TRUE(request->DownloadHandler().Data().empty());
    // Disposing a WWW request aborts it; its reads then answer as not done.
    WwwRequest www(s_Server->Url("/slow"));
    www.Dispose();
    EXPECT_FALSE(www.IsDone());
    EXPECT_EQ(www.Error(), std::nullopt);
}
} // namespace
