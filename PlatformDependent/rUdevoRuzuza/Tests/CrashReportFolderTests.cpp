#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "PlatformDependent/rUdevoRuzuza/CrashReportFolder.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"

namespace
{
const char kFailureLine[] = "CrashReporter: failed to init crash report\n";

class CrashReportFolderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetCachesFolder(m_Caches.Path());
        m_Outside.WriteFile("victim.txt", "keep me");
    }
    void TearDown() override { SetCachesFolder(""); }

    std::vector<std::string> SortedNames() const
    {
        std::vector<std::string> names;
        for (const core::string& name : GetCrashReportNames())
            names.emplace_back(name.c_str());
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryDirectory m_Caches;
    TemporaryDirectory m_Outside;
};

TEST_F(CrashReportFolderTest, TheFolderIsCrashReportsInTheCachesFolder)
{
    EXPECT_EQ(m_Caches.Path() + "/CrashReports", GetCrashReportsPath().c_str());
    SetCachesFolder("");
    std::string expected = getenv("XDG_CACHE_HOME") != nullptr && getenv("XDG_CACHE_HOME")[0] == '/'
                               ? std::string(getenv("XDG_CACHE_HOME"))
                               : std::string(getenv("HOME") != nullptr ? getenv("HOME") : ".") + "/.cache";
    EXPECT_EQ(expected + "/CrashReports", GetCrashReportsPath().c_str());
}

TEST_F(CrashReportFolderTest, AMissingOrEmptyFolderListsNothing)
{
    EXPECT_TRUE(GetCrashReportNames().empty());
    EXPECT_FALSE(std::filesystem::exists(GetCrashReportsPath().c_str())); // never created
    std::filesystem::create_directories(GetCrashReportsPath().c_str());
    EXPECT_TRUE(GetCrashReportNames().empty());
}

TEST_F(CrashReportFolderTest, ListsEveryEntryOneLevelDeep)
{
    m_Caches.WriteFile("CrashReports/a.crash", "report");
    m_Caches.WriteFile("CrashReports/notes.txt", "not a report");
    m_Caches.WriteFile("CrashReports/sub/deep.crash", "deep");
    EXPECT_EQ((std::vector<std::string>{"a.crash", "notes.txt", "sub"}), SortedNames());
}

TEST_F(CrashReportFolderTest, EveryReportReadsAsNullWithTheFailureLine)
{
    m_Caches.WriteFile("CrashReports/a.crash", "report bytes");
    m_Caches.WriteFile("CrashReports/empty", "");
    const char* names[] = {"a.crash", "empty", "missing"};
    for (const char* name : names)
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        double stamp = 42.5;
        EXPECT_FALSE(GetCrashReportText(name, &stamp).has_value()) << name;
        EXPECT_EQ(42.5, stamp) << name; // left as it was
        EXPECT_EQ(kFailureLine, capture.ConsoleText()) << name;
    }
}

TEST_F(CrashReportFolderTest, NamesThatLeaveTheFolderAreRefused)
{
    m_Caches.WriteFile("CrashReports/a.crash", "report");
    m_Caches.WriteFile("secret", "caches file");
    const std::string folder = GetCrashReportsPath().c_str();
    const std::string outsideFolder = m_Outside.Path();
    static const char kNulName[] = "a.crash\0/../secret";
    const std::string nulName(kNulName, sizeof(kNulName) - 1);
    const std::string refused[] = {
        "", ".", "..", "../secret", "sub/../../secret", outsideFolder + "/victim.txt", "/", nulName};
    for (const std::string& name : refused)
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        double stamp = 1.0;
        EXPECT_FALSE(GetCrashReportText(name, &stamp).has_value()) << name;
        EXPECT_FALSE(RemoveCrashReport(name)) << name;
        EXPECT_EQ(2, capture.Count("refused the report name")) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(m_Caches.Path() + "/secret"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/a.crash"));
    EXPECT_TRUE(std::filesystem::exists(outsideFolder + "/victim.txt"));
}

TEST_F(CrashReportFolderTest, ALinkInTheFolderIsRemovedButNeverFollowed)
{
    std::filesystem::create_directories(GetCrashReportsPath().c_str());
    const std::string folder = GetCrashReportsPath().c_str();
    ASSERT_EQ(0, symlink((m_Outside.Path() + "/victim.txt").c_str(), (folder + "/link-file").c_str()));
    ASSERT_EQ(0, symlink(m_Outside.Path().c_str(), (folder + "/link-folder").c_str()));
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_FALSE(GetCrashReportText("link-file", nullptr).has_value());
    EXPECT_TRUE(RemoveCrashReport("link-file"));
    EXPECT_TRUE(RemoveCrashReport("link-folder"));
    EXPECT_TRUE(std::filesystem::exists(m_Outside.Path() + "/victim.txt"));
    EXPECT_TRUE(GetCrashReportNames().empty());
}

TEST_F(CrashReportFolderTest, RemoveAnswersWhetherSomethingWent)
{
    m_Caches.WriteFile("CrashReports/a.crash", "report");
    m_Caches.WriteFile("CrashReports/sub/deep.crash", "deep");
    struct Case
    {
        const char* name;
        bool removed;
    };
    const Case cases[] = {{"a.crash", true}, {"a.crash", false}, {"sub", true}, {"missing", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.removed, RemoveCrashReport(c.name)) << c.name;
    EXPECT_TRUE(GetCrashReportNames().empty());
}

TEST(CrashReportTimeStamp, TruncatesTowardZero)
{
    const double cases[][2] = {{1600000000.75, 1600000000.0}, {0.0, 0.0}, {12.999, 12.0}, {-1.5, -1.0}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], CrashReportTimeStampSeconds(c[0])) << c[0];
}

TEST(UnhandledManagedException, TheLastReportReplacesTheStrings)
{
    RecordUnhandledManagedException("NullReferenceException", "message", "stack");
    RecordUnhandledManagedException("ArgumentException", nullptr, "trace");
    std::string a, b, c;
    EXPECT_TRUE(GetLastUnhandledManagedException(&a, &b, &c));
    EXPECT_EQ("ArgumentException", a);
    EXPECT_EQ("", b);
    EXPECT_EQ("trace", c);
}
} // namespace
