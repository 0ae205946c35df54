#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/Tests/FileSystemTestSupport.h"

namespace FileSystemTestsLocal
{
using file_system_test::ScopedCurrentDirectory;
using file_system_test::ScopedMount;

std::string Std(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

TEST(FileSystem, MostRecentlyMountedHandlerThatClaimsThePathWins)
{
    FileSystem& fs = GetFileSystem();
    MemoryFileSystemHandler outer("mem:/");
    MemoryFileSystemHandler inner("mem:/inner/");
    EXPECT_FALSE(fs.MountHandler(nullptr));
    {
        ScopedMount mountOuter(outer);
        EXPECT_FALSE(fs.MountHandler(&outer)) << "already mounted";
        ScopedMount mountInner(inner);
        EXPECT_EQ(&inner, fs.GetHandlerForPath("mem:/inner/file"));
        EXPECT_EQ(&outer, fs.GetHandlerForPath("mem:/other"));
        EXPECT_EQ(&fs.GetLocalHandler(), fs.GetHandlerForPath("/tmp/file"));
        FileRecord record("mem:/inner/x");
        EXPECT_EQ(&inner, record.GetOwner());
        EXPECT_EQ(&inner, record.GetIOHandler());
    }
    EXPECT_EQ(&fs.GetLocalHandler(), fs.GetHandlerForPath("mem:/other")) << "unmounted";
}

TEST(FileSystem, ToAbsoluteWithTheCurrentDirectory)
{
    MemoryFileSystemHandler memory("mem:/");
    ScopedMount mount(memory);
    const char* home = getenv("HOME");
    ASSERT_NE(nullptr, home);
    struct Case
    {
        const char* current;
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"/data", "/abs/file", "/abs/file"},
        {"/data", "rel/file", "/data/rel/file"},
        {"/data/", "rel", "/data/rel"},
        {"/data", "~/docs", std::string(home) + "/docs"},
        {"/data", "~", std::string(home)},
        {"/data", "~other", "/data/~other"},
        {"/data", "mem:/x/y", "mem:/x/y"},
        {"", "rel/file", "rel/file"},
    };
    for (const Case& c : cases)
    {
        ScopedCurrentDirectory current(c.current);
        EXPECT_EQ(c.expected, Std(GetFileSystem().ToAbsolute(c.path))) << c.current << " + " << c.path;
    }
    EXPECT_TRUE(GetFileSystem().IsAbsolute("mem:/x"));
    EXPECT_TRUE(GetFileSystem().IsAbsolute("/x"));
    EXPECT_FALSE(GetFileSystem().IsAbsolute("x"));
}

TEST(FileSystem, SetCurrentDirectoryReturnsThePreviousAndRefusesLongPaths)
{
    ScopedCurrentDirectory restore("/first");
    EXPECT_EQ("/first", Std(GetFileSystem().SetCurrentDirectory("/second")));
    LogCapture capture;
    std::string tooLong(FileRecord::kPathBufferSize, 'a');
    EXPECT_EQ("/second", Std(GetFileSystem().SetCurrentDirectory(tooLong)));
    EXPECT_EQ("/second", Std(GetFileSystem().GetCurrentDirectory()));
    EXPECT_EQ(1, capture.Count("cannot be used"));
}

TEST(MemoryFileSystemHandler, FilesAndDirectories)
{
    MemoryFileSystemHandler memory("mem:/");
    ScopedMount mount(memory);
    FileRecord missingParent("mem:/nowhere/file");
    FileAccessor file;
    EXPECT_FALSE(file.Open(missingParent, kFileWrite)) << "the parent directory must exist";
    FileRecord folder("mem:/dir");
    EXPECT_TRUE(memory.CreateDirectory(folder));
    FileRecord record("mem:/dir/file");
    ASSERT_TRUE(file.Open(record, kFileWrite));
    uint64_t count = 0;
    EXPECT_TRUE(file.Write(5, "hello", &count));
    EXPECT_TRUE(file.Write(1, 3, "EL", &count) == true && count == 3) << "positioned write";
    file.Close();
    ASSERT_TRUE(file.Open(record, kFileAppend));
    EXPECT_TRUE(file.Write(1, "!", &count));
    file.Close();

    ASSERT_TRUE(file.Open(record, kFileRead));
    char buffer[16] = {};
    EXPECT_TRUE(file.Read(16, buffer, &count));
    EXPECT_EQ(std::string("hEL\0o!", 6), std::string(buffer, count)) << "the third byte of \"EL\" is its terminator";
    EXPECT_FALSE(file.Write(1, "x", &count)) << "opened for reading";
    EXPECT_TRUE(file.Seek(2, kFileSeekEnd));
    EXPECT_TRUE(file.Read(16, buffer, &count));
    EXPECT_EQ("o!", std::string(buffer, count));

    // Deleted while open: still readable through the open record.
    EXPECT_TRUE(memory.Delete(record, false));
    EXPECT_FALSE(memory.Exists(record));
    EXPECT_TRUE(file.Read(0, 3, buffer, &count));
    EXPECT_EQ(3u, count);
    file.Close();
    EXPECT_FALSE(file.Open(record, kFileRead));

    memory.SetFile("mem:/dir/sub/a", "1");
    memory.SetFile("mem:/dir/b", "22");
    FileListing listing;
    EXPECT_TRUE(memory.Enumerate(folder, listing, false, kFileEnumerateAll));
    ASSERT_EQ(2u, listing.size());
    EXPECT_EQ("mem:/dir/b", Std(listing[0].path));
    EXPECT_EQ("mem:/dir/sub", Std(listing[1].path));
    EXPECT_TRUE(listing[1].isDirectory);
    listing.clear();
    EXPECT_TRUE(memory.Enumerate(folder, listing, true, kFileEnumerateAll));
    EXPECT_EQ(3u, listing.size());
    EXPECT_FALSE(memory.Delete(folder, false)) << "not empty";
    EXPECT_TRUE(memory.Delete(folder, true));
    EXPECT_FALSE(memory.Exists(FileRecord("mem:/dir/sub/a")));
}
} // namespace FileSystemTestsLocal
