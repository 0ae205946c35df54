#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/Tests/FileSystemTestSupport.h"

namespace LocalFileSystemHandlerTestsLocal
{
using file_system_test::TemporaryFolderTest;

std::string ReadWithStd(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LocalFileSystemTest : public TemporaryFolderTest
{
};

// Each open mode against an existing file "hello world": what the file holds after writing "XY" at the
// accessor's position, and whether a read is allowed.
TEST_F(LocalFileSystemTest, OpenModesCreateTruncateAndAppendAsNamed)
{
    struct Case
    {
        FilePermission permission;
        bool existing;
        const char* after;
        bool opens;
    };
    const Case cases[] = {
        {kFileRead, true, "hello world", true},
        {kFileRead, false, nullptr, false},
        {kFileWrite, true, "XY", true},
        {kFileWrite, false, "XY", true},
        {kFileReadWrite, true, "XYllo world", true},
        {kFileReadWrite, false, "XY", true},
        {kFileAppend, true, "hello worldXY", true},
        {kFileAppend, false, "XY", true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        std::string name = "mode" + std::to_string(index++);
        if (c.existing)
            Write(name, "hello world");
        FileRecord record(Path(name));
        ASSERT_EQ(&GetFileSystem().GetLocalHandler(), record.GetOwner());
        FileAccessor file;
        ASSERT_EQ(c.opens, file.Open(record, c.permission)) << name;
        if (!c.opens)
            continue;
        uint64_t written = 0;
        bool wrote = file.Write(2, "XY", &written);
        EXPECT_EQ(c.permission != kFileRead, wrote) << name;
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(c.after, ReadWithStd(Path(name))) << name;
    }
}

TEST_F(LocalFileSystemTest, ReadsSeeksAndPositions)
{
    Write("data", "0123456789");
    FileRecord record(Path("data"));
    FileAccessor file;
    ASSERT_TRUE(file.Open(record, kFileRead));
    EXPECT_EQ(10u, file.Size());
    char buffer[16] = {};
    uint64_t read = 0;
    EXPECT_TRUE(file.Read(7, 8, buffer, &read)) << "fewer bytes at the end is a success";
    EXPECT_EQ(3u, read);
    EXPECT_EQ(std::string("789"), std::string(buffer, 3));
    EXPECT_EQ(0u, file.Position()) << "a positioned read does not move";

    struct SeekCase
    {
        int64_t offset;
        FileSeekOrigin origin;
        bool ok;
        uint64_t position;
    };
    const SeekCase seeks[] = {
        {4, kFileSeekBegin, true, 4},   {2, kFileSeekCurrent, true, 6}, {-1, kFileSeekCurrent, true, 5},
        {3, kFileSeekEnd, true, 7},     {0, kFileSeekEnd, true, 10},    {11, kFileSeekEnd, false, 10},
        {-1, kFileSeekBegin, false, 10},
    };
    for (const SeekCase& s : seeks)
    {
        EXPECT_EQ(s.ok, file.Seek(s.offset, s.origin)) << s.offset << " from " << s.origin;
        EXPECT_EQ(s.position, file.Position()) << s.offset << " from " << s.origin;
    }
    ASSERT_TRUE(file.Seek(uint64_t(2)));
    EXPECT_TRUE(file.Read(3, buffer, &read));
    EXPECT_EQ(std::string("234"), std::string(buffer, read));
    EXPECT_EQ(5u, file.Position());
}

TEST_F(LocalFileSystemTest, DirectoriesCannotBeOpenedAsFiles)
{
    FileRecord record(m_Folder.Path());
    FileAccessor file;
    EXPECT_FALSE(file.Open(record, kFileRead));
    EXPECT_EQ(kFileErrorFailed, record.GetError());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Close()) << "closing what is not open succeeds";
}

TEST_F(LocalFileSystemTest, PathOperations)
{
    LocalFileSystemHandler& local = GetFileSystem().GetLocalHandler();
    Write("a/b/file.txt", "abc");
    Write("a/top.txt", "t");
    FileRecord folder(Path("a"));
    FileRecord file(Path("a/b/file.txt"));
    FileRecord missing(Path("a/none"));
    EXPECT_TRUE(local.IsDirectory(folder));
    EXPECT_FALSE(local.IsDirectory(file));
    EXPECT_TRUE(local.Exists(file));
    EXPECT_FALSE(local.Exists(missing));
    EXPECT_EQ(3u, local.Size(file));
    EXPECT_EQ(0u, local.Size(missing));
    EXPECT_TRUE(local.SetLength(file, 10));
    EXPECT_EQ(10u, local.Size(file));
    EXPECT_TRUE(local.SetFlags(file, 1, 1)) << "local files carry no flags";

    EXPECT_FALSE(local.CreateAsFile(file)) << "exists already";
    EXPECT_TRUE(local.CreateAsFile(missing));
    EXPECT_EQ(0u, local.Size(missing));

    FileRecord newFolder(Path("a/c"));
    EXPECT_TRUE(local.CreateDirectory(newFolder));
    EXPECT_FALSE(local.CreateDirectory(newFolder));

    FileListing all;
    EXPECT_TRUE(local.Enumerate(folder, all, true, kFileEnumerateAll));
    std::vector<std::string> paths;
    for (const FileListingEntry& entry : all)
        paths.push_back(std::string(entry.path.c_str()) + (entry.isDirectory ? "/" : ""));
    std::vector<std::string> expected = {Path("a/b") + "/", Path("a/b/file.txt"), Path("a/c") + "/",
                                         Path("a/none"), Path("a/top.txt")};
    EXPECT_EQ(expected, paths);
    FileListing directories;
    EXPECT_TRUE(local.Enumerate(folder, directories, false, kFileEnumerateDirectoriesOnly));
    ASSERT_EQ(2u, directories.size());
    EXPECT_STREQ(Path("a/b").c_str(), directories[0].path.c_str());
    FileListing none;
    EXPECT_FALSE(local.Enumerate(file, none, false, 0)) << "a file is not listed";

    FileRecord inner(Path("a/b"));
    EXPECT_FALSE(local.Delete(inner, false)) << "not empty";
    EXPECT_TRUE(local.Delete(folder, true));
    EXPECT_FALSE(local.Exists(folder));
}

// flock locks belong to the open file: a second open of the same file cannot take an exclusive lock
// while the first holds one, and the file (and its folder) reads as in use.
TEST_F(LocalFileSystemTest, LocksAndInUse)
{
    LocalFileSystemHandler& local = GetFileSystem().GetLocalHandler();
    Write("dir/locked", "x");
    FileRecord first(Path("dir/locked"));
    FileRecord second(Path("dir/locked"));
    FileRecord folder(Path("dir"));
    FileAccessor a;
    FileAccessor b;
    ASSERT_TRUE(a.Open(first, kFileRead));
    ASSERT_TRUE(b.Open(second, kFileRead));
    EXPECT_FALSE(local.IsInUse(first));
    EXPECT_TRUE(a.Lock(kFileLockExclusive));
    EXPECT_FALSE(b.Lock(kFileLockExclusive));
    EXPECT_FALSE(b.Lock(kFileLockShared));
    EXPECT_TRUE(local.IsInUse(first));
    EXPECT_TRUE(local.IsInUse(folder)) << "a directory is in use when a file below it is";
    EXPECT_TRUE(b.IsLocked());
    EXPECT_TRUE(a.Lock(kFileUnlock));
    EXPECT_FALSE(local.IsInUse(folder));
    EXPECT_TRUE(b.Lock(kFileLockShared));
    EXPECT_TRUE(a.Lock(kFileLockShared)) << "shared locks go together";
}

// A path longer than a record holds is refused, not cut: here the first 1039 characters name a file
// that exists, and the record must not open it.
TEST_F(LocalFileSystemTest, LongPathIsRefusedNotTruncated)
{
    Write("target", "wrong file");
    std::string prefix = m_Folder.Path() + "/";
    std::string padding;
    while (prefix.size() + padding.size() + 2 + std::strlen("target") <= FileRecord::kMaxPathLength)
        padding += "./";
    std::string cut = prefix + padding + "target";
    cut.insert(prefix.size(), FileRecord::kMaxPathLength - cut.size(), '/');
    ASSERT_EQ(FileRecord::kMaxPathLength, cut.size());
    {
        FileRecord fits(cut);
        FileAccessor file;
        EXPECT_TRUE(file.Open(fits, kFileRead)) << "1039 characters fit";
    }
    std::string longer = cut + "X";
    LogCapture capture;
    FileRecord record(longer);
    EXPECT_FALSE(record.IsValid());
    EXPECT_EQ(kFileErrorPathTooLong, record.GetError());
    EXPECT_STREQ("", record.GetPath());
    FileAccessor file;
    EXPECT_FALSE(file.Open(record, kFileRead));
    EXPECT_EQ(1, capture.Count("cannot be used")) << capture.Messages();

    std::string withNul = Path("target") + std::string(1, '\0') + "X";
    FileRecord nul(withNul);
    EXPECT_FALSE(nul.IsValid());
    EXPECT_FALSE(file.Open(nul, kFileRead));
}

TEST_F(LocalFileSystemTest, BackslashesBecomeSlashes)
{
    Write("x/y", "z");
    std::string path = Path("x\\y");
    FileRecord record(path);
    EXPECT_STREQ(Path("x/y").c_str(), record.GetPath());
    EXPECT_TRUE(GetFileSystem().GetLocalHandler().Exists(record));
}
} // namespace LocalFileSystemHandlerTestsLocal
