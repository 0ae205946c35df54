#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/Tests/FileSystemTestSupport.h"

namespace FileUtilitiesTestsLocal
{
using file_system_test::ScopedCurrentDirectory;
using file_system_test::ScopedMount;
using file_system_test::TemporaryFolderTest;

static_assert(UnixTimeToTicks(0) == 621355968000000000);
static_assert(UnixTimeToTicks(1) - UnixTimeToTicks(0) == 10000000);

std::string Std(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

class FileUtilitiesTest : public TemporaryFolderTest
{
};

TEST_F(FileUtilitiesTest, ExistenceQueries)
{
    Write("dir/file", "abc");
    EXPECT_TRUE(IsDirectoryCreated(Path("dir")));
    EXPECT_FALSE(IsFileCreated(Path("dir")));
    EXPECT_TRUE(IsFileCreated(Path("dir/file")));
    EXPECT_FALSE(IsDirectoryCreated(Path("dir/file")));
    EXPECT_TRUE(IsFileOrDirectoryCreated(Path("dir")));
    EXPECT_FALSE(IsFileOrDirectoryCreated(Path("nothing")));
    EXPECT_FALSE(IsFileOrDirectoryCreated("")) << "an empty path names nothing";
    EXPECT_EQ(3u, GetFileLength(Path("dir/file")));
    EXPECT_EQ(0u, GetFileLength(Path("nothing")));
    ScopedCurrentDirectory current(m_Folder.Path());
    EXPECT_TRUE(IsFileCreated("dir/file")) << "relative to the current directory";
    EXPECT_EQ(Path("dir/file"), Std(GetAbsolutePath("dir/file")));
    EXPECT_TRUE(IsAbsolutePath(Path("dir")));
    EXPECT_FALSE(IsAbsolutePath("dir"));
}

TEST_F(FileUtilitiesTest, CreatingDirectories)
{
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c")));
    EXPECT_TRUE(IsDirectoryCreated(Path("a/b/c")));
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c"))) << "already there";
    Write("plain", "x");
    EXPECT_FALSE(CreateDirectoryRecursive(Path("plain"))) << "a plain file stands there";
    EXPECT_FALSE(CreateDirectoryRecursive(Path("plain/below")));
    EXPECT_FALSE(CreateDirectoryIfMissing(Path("plain")));
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("a")));
    EXPECT_FALSE(CreateDirectoryIfMissing(Path("x/y"))) << "one level only without recursion";
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("x/y"), true));

    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_FALSE(CreateDirectory(Path("missing/child")));
    std::string expected = "CreateDirectory '" + Path("missing/child") + "' failed:  (current dir: ";
    EXPECT_NE(std::string::npos, capture.ConsoleText().find(expected)) << capture.ConsoleText();
    EXPECT_TRUE(CreateDirectory(Path("a"))) << "an existing directory";
    EXPECT_FALSE(CreateDirectory(Path("plain")));
}

TEST_F(FileUtilitiesTest, CreatingAndDeletingFiles)
{
    EXPECT_TRUE(CreateFileIfMissing(Path("new")));
    EXPECT_TRUE(IsFileCreated(Path("new")));
    EXPECT_TRUE(CreateFileIfMissing(Path("new")));
    ASSERT_TRUE(CreateDirectoryRecursive(Path("d/e")));
    EXPECT_FALSE(CreateFileIfMissing(Path("d"))) << "a directory is there";
    EXPECT_FALSE(DeleteIfExists(Path("nothing"), true));
    EXPECT_TRUE(DeleteIfExists(Path("new"), false));
    EXPECT_FALSE(DeleteIfExists(Path("d"), false)) << "not empty";
    EXPECT_TRUE(DeleteFileOrDirectory(Path("d")));
    EXPECT_FALSE(IsFileOrDirectoryCreated(Path("d")));
    EXPECT_TRUE(SetFileFlags(Path("x"), 1, 1));
}

TEST_F(FileUtilitiesTest, WholeFileReadsAndWrites)
{
    const std::string bytes("line one\nline two\0end", 22);
    EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), Path("text")));
    core::string text;
    EXPECT_TRUE(ReadTextFile(text, Path("text")));
    EXPECT_EQ(bytes, Std(text));
    char part[4];
    EXPECT_TRUE(ReadFromFile(Path("text"), part, 5, 3));
    EXPECT_EQ("one", std::string(part, 3));
    EXPECT_FALSE(ReadFromFile(Path("text"), part, 20, 4)) << "only 2 bytes are left";

    Write("empty", "");
    core::string empty("unchanged");
    EXPECT_TRUE(ReadTextFile(empty, Path("empty")));
    EXPECT_EQ("", Std(empty));
    core::string untouched("unchanged");
    EXPECT_FALSE(ReadTextFile(untouched, Path("missing")));
    EXPECT_EQ("unchanged", Std(untouched));
}

TEST_F(FileUtilitiesTest, FolderContentsByMode)
{
    Write("list/b", "");
    Write("list/a/c", "");
    ScopedCurrentDirectory current(m_Folder.Path());
    std::set<core::string> contents;
    EXPECT_TRUE(GetFolderContents(Path("list"), contents, kFolderContentsAsListed));
    EXPECT_EQ((std::set<core::string>{core::string(Path("list/a").c_str()), core::string(Path("list/b").c_str())}),
              contents);
    contents.clear();
    EXPECT_TRUE(GetFolderContents("list", contents, kFolderContentsStripCurrentDirectory));
    EXPECT_EQ((std::set<core::string>{core::string("list/a"), core::string("list/b")}), contents);
    contents.clear();
    EXPECT_TRUE(GetFolderContents("list", contents, kFolderContentsStripBase, Path("list"), true));
    EXPECT_EQ((std::set<core::string>{core::string("a"), core::string("a/c"), core::string("b")}), contents);
    contents.clear();
    EXPECT_TRUE(GetFolderContents(Path("missing"), contents, kFolderContentsAsListed)) << "always true";
    EXPECT_TRUE(contents.empty());
}

TEST_F(FileUtilitiesTest, TemporaryCacheFolders)
{
    EXPECT_EQ("", Std(CreateTemporaryCacheFolder(Path("cache-"), 0)));
    core::string made = CreateTemporaryCacheFolder(Path("cache-"), 1);
    std::string prefix = Path("cache-");
    ASSERT_EQ(prefix.size() + 32, made.size());
    EXPECT_EQ(prefix, Std(made).substr(0, prefix.size()));
    EXPECT_EQ(std::string::npos, Std(made).find_first_not_of("0123456789abcdef", prefix.size()));
    EXPECT_TRUE(IsDirectoryCreated(made));
    LogCapture capture;
    EXPECT_EQ("", Std(CreateTemporaryCacheFolder(Path("missing/cache-"), 2)));
    EXPECT_EQ(2, capture.Count("Failed to create temporary cache directory")) << capture.Messages();
}

TEST(FileUtilities, CurrentDirectoryAndApplicationFolder)
{
    ScopedCurrentDirectory current("/somewhere");
    EXPECT_EQ("/somewhere", Std(GetCurrentDirectory()));
    SetCurrentDirectory("/else");
    EXPECT_EQ("/else", Std(GetCurrentDirectory()));
    ResetCurrentDirectory();
    EXPECT_EQ("", Std(GetCurrentDirectory()));
    std::string folder = Std(GetApplicationFolder());
    EXPECT_FALSE(folder.empty());
    EXPECT_TRUE(IsDirectoryCreated(folder));
    EXPECT_EQ("bin", folder.substr(folder.rfind('/') + 1)) << "tests run from the build's bin folder";
}

class FileObjectTest : public TemporaryFolderTest
{
};

TEST_F(FileObjectTest, PositionsFollowReadsAndWrites)
{
    File file;
    ASSERT_TRUE(file.Open(Path("f"), kFileReadWrite));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("abcdef", 6));
    EXPECT_EQ(6u, file.GetPosition());
    EXPECT_EQ(6u, file.GetFileLength());
    char buffer[8] = {};
    EXPECT_EQ(3u, file.Read(1, buffer, 3));
    EXPECT_EQ("bcd", std::string(buffer, 3));
    EXPECT_EQ(4u, file.GetPosition());
    EXPECT_EQ(2u, file.Read(buffer, 8)) << "two bytes are left";
    EXPECT_EQ(6u, file.GetPosition());
    EXPECT_TRUE(file.Lock(kFileLockExclusive));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Close()) << "closing twice";
    EXPECT_EQ(0u, file.Read(buffer, 1));
}

std::vector<double> gSleeps;
void RecordSleep(double seconds)
{
    gSleeps.push_back(seconds);
}

// Behaviour flag 2 retries a failed open four more times, 0.2 seconds apart (the waits are recorded
// here instead of slept).
TEST(FileObject, OpenRetriesWithBehaviourFlagTwo)
{
    MemoryFileSystemHandler memory("mem:/");
    ScopedMount mount(memory);
    File::SleepFunction previous = File::SetRetrySleepFunction(&RecordSleep);
    gSleeps.clear();
    File file;
    EXPECT_FALSE(file.Open("mem:/never", kFileRead, File::kRetryOpen));
    EXPECT_EQ(5, memory.GetOpenCount());
    EXPECT_EQ(std::vector<double>(4, 0.2), gSleeps);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open("mem:/never", kFileRead));
    EXPECT_EQ(6, memory.GetOpenCount()) << "one try without the flag";
    memory.SetFile("mem:/there", "x");
    EXPECT_TRUE(file.Open("mem:/there", kFileRead, File::kRetryOpen));
    EXPECT_EQ(7, memory.GetOpenCount());
    File::SetRetrySleepFunction(previous);
}
} // namespace FileUtilitiesTestsLocal
