#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/rUdevoRuzuza/AssetCatalogFileSystemHandler.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// 100 bytes 0, 1, ..., 99.
std::string HundredBytes()
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

class AssetCatalogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Outside.WriteFile("secret.bytes", "outside");
        m_Blobs.WriteFile("blobs/data.bytes", HundredBytes());
        m_Blobs.WriteFile("blobs/ui/atlas.bytes", "atlas");
        m_Blobs.WriteFile("blobs/empty.bytes", "");
        m_Blobs.WriteFile("blobs/x", "x");
        m_Blobs.WriteFile("sibling.bytes", "sibling");
        const std::string root = m_Blobs.Path() + "/blobs";
        ASSERT_EQ(0,
                  symlink((m_Outside.Path() + "/secret.bytes").c_str(), (root + "/absolute-link").c_str()));
        ASSERT_EQ(0, symlink("../sibling.bytes", (root + "/relative-link").c_str()));
        ASSERT_EQ(0, symlink("ui/atlas.bytes", (root + "/inner-link").c_str()));
        ASSERT_EQ(0, symlink("..", (root + "/ui/up").c_str()));
        ASSERT_EQ(0, symlink(m_Outside.Path().c_str(), (root + "/outside-dir").c_str()));
        ASSERT_EQ(0, mkfifo((root + "/pipe").c_str(), 0600));
        m_Handler = std::make_unique<AssetCatalogFileSystemHandler>("res:", root);
        m_Record.SetHandler(m_Handler.get());
    }

    // Opens the path on a record owned by the handler.
    bool OpenPath(FileRecord& record, const char* path, FilePermission permission = kFileRead)
    {
        record.SetPath(path);
        record.SetHandler(m_Handler.get());
        return m_Handler->Open(record, permission, 0);
    }

    TemporaryDirectory m_Blobs;
    TemporaryDirectory m_Outside;
    std::unique_ptr<AssetCatalogFileSystemHandler> m_Handler;
    FileRecord m_Record;
};

TEST_F(AssetCatalogTest, NameResolution)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    const Case cases[] = {{"res:", ""},          {"res:/", ""},    {"res://x", "x"}, {"res:ui/a", "ui/a"},
                          {"res:/ui/a", "ui/a"}, {"res:a/", "a/"}, {"re", ""},       {"rex:y", "x:y"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.name, m_Handler->ResolveName(c.path)) << c.path;
}

TEST_F(AssetCatalogTest, ClaimsOnlyItsPrefixCaseSensitively)
{
    struct Case
    {
        const char* path;
        bool claimed;
    };
    const Case cases[] = {
        {"res:x", true}, {"res:", true}, {"RES:x", false}, {"re", false}, {"/res:x", false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.claimed, m_Handler->HandlesPath(c.path)) << c.path;
        EXPECT_EQ(c.claimed, m_Handler->IsAbsolute(c.path)) << c.path;
    }
    EXPECT_EQ("res:/ui/a", m_Handler->ToAbsolute("ui/a"));
    EXPECT_EQ("res:/res:x", m_Handler->ToAbsolute("res:x"));
}

TEST_F(AssetCatalogTest, ExistsAndSizeOfNames)
{
    struct Case
    {
        const char* path;
        uint64_t size; // 0: not a blob
    };
    const Case cases[] = {
        {"res:data.bytes", 100},
        {"res:/ui/atlas.bytes", 5},
        {"res://x", 1},
        {"res:inner-link", 5},
        {"res:empty.bytes", 0},
        {"res:ui", 0},
        {"res:", 0},
        {"res:missing", 0},
        {"res:pipe", 0},
        {"res:Data.bytes", 0},
        {"res:ui/up/data.bytes", 100},
    };
    for (const Case& c : cases)
    {
        FileRecord record(c.path);
        record.SetHandler(m_Handler.get());
        EXPECT_EQ(c.size, m_Handler->Size(record)) << c.path;
        EXPECT_EQ(c.size != 0, m_Handler->Exists(record)) << c.path;
        EXPECT_EQ(c.size != 0, m_Handler->Open(record, kFileRead, 0)) << c.path;
        m_Handler->Close(record);
    }
}

TEST_F(AssetCatalogTest, NamesLeavingTheDirectoryAreRefused)
{
    const char* escapes[] = {
        "res:../sibling.bytes", "res:ui/../../sibling.bytes",   "res:ui/../data.bytes",
        "res:./data.bytes",     "res:ui//atlas.bytes",          "res:absolute-link",
        "res:relative-link",    "res:outside-dir/secret.bytes", "res:ui/up/../sibling.bytes"};
    for (const char* path : escapes)
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        FileRecord record(path);
        record.SetHandler(m_Handler.get());
        EXPECT_FALSE(m_Handler->Open(record, kFileRead, 0)) << path;
        EXPECT_EQ(nullptr, record.GetHandlerData()) << path;
        EXPECT_FALSE(m_Handler->Exists(record)) << path;
        EXPECT_EQ(0u, m_Handler->Size(record)) << path;
        EXPECT_GE(capture.Count("Asset catalog"), 1) << path;
    }
}

// Names built at random from parts that can climb out of the directory: whatever opens must be one of
// the directory's own blobs.
TEST_F(AssetCatalogTest, NoRandomNameReachesOutside)
{
    const char* parts[] = {"..",
                           ".",
                           "",
                           "ui",
                           "up",
                           "data.bytes",
                           "absolute-link",
                           "relative-link",
                           "outside-dir",
                           "secret.bytes",
                           "sibling.bytes",
                           "atlas.bytes",
                           "blobs"};
    const std::string inside[] = {HundredBytes(), "atlas", "x"};
    uint32_t state = 12345;
    LogCapture capture(LogCapture::kCaptureConsole);
    int opened = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::string name = "res:";
        state = state * 1664525u + 1013904223u;
        const int count = 1 + static_cast<int>((state >> 24) % 5);
        for (int i = 0; i < count; ++i)
        {
            state = state * 1664525u + 1013904223u;
            name += (i > 0 ? "/" : "") + std::string(parts[(state >> 16) % std::size(parts)]);
        }
        FileRecord record;
        if (!OpenPath(record, name.c_str()))
            continue;
        ++opened;
        std::string bytes(256, '\0');
        uint64_t count64 = 0;
        ASSERT_TRUE(m_Handler->Read(record, 0, bytes.size(), bytes.data(), &count64));
        bytes.resize(count64);
        EXPECT_TRUE(std::find(std::begin(inside), std::end(inside), bytes) != std::end(inside)) << name;
        EXPECT_TRUE(m_Handler->Close(record));
    }
    EXPECT_GT(opened, 20); // the walk does find the blobs
}

TEST_F(AssetCatalogTest, ReadsClampAtTheEndAndMoveThePosition)
{
    ASSERT_TRUE(OpenPath(m_Record, "res:data.bytes"));
    EXPECT_EQ(0u, m_Handler->Position(m_Record));
    // {offset, size, expected count, expected first byte, position after}
    struct Case
    {
        uint64_t offset, size, count;
        int first;
        uint64_t position;
    };
    const Case cases[] = {{0, 4, 4, 0, 4},
                          {95, 10, 5, 95, 100},
                          {100, 10, 0, -1, 100},
                          {99, 0, 0, -1, 99},
                          {200, 10, 0, -1, 200}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> buffer(16, 0xEE);
        uint64_t count = 12345;
        EXPECT_TRUE(m_Handler->Read(m_Record, c.offset, c.size, buffer.data(), &count)) << c.offset;
        EXPECT_EQ(c.count, count) << c.offset;
        if (c.first >= 0)
        {
            EXPECT_EQ(c.first, buffer[0]) << c.offset;
        }
        EXPECT_EQ(0xEE, buffer[c.count]) << c.offset; // nothing beyond the count was written
        EXPECT_EQ(c.position, m_Handler->Position(m_Record)) << c.offset;
    }
    // Reads at the position continue from there; at 200 they succeed empty.
    uint8_t byte = 0;
    uint64_t count = 1;
    EXPECT_TRUE(m_Handler->Read(m_Record, 1, &byte, &count));
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(m_Handler->Seek(m_Record, 0, kFileSeekCurrent)); // 200 > 100
    EXPECT_EQ(200u, m_Handler->Position(m_Record));
    ASSERT_TRUE(m_Handler->Seek(m_Record, 10, kFileSeekBegin));
    EXPECT_TRUE(m_Handler->Read(m_Record, 1, &byte, nullptr));
    EXPECT_EQ(10, byte);
    EXPECT_EQ(11u, m_Handler->Position(m_Record));
    EXPECT_EQ(100u, m_Handler->Size(m_Record));
    EXPECT_TRUE(m_Handler->Close(m_Record));
}

TEST_F(AssetCatalogTest, SeekTable)
{
    ASSERT_TRUE(OpenPath(m_Record, "res:data.bytes"));
    struct Case
    {
        int64_t start, offset;
        int origin;
        bool ok;
        uint64_t position;
    };
    const Case cases[] = {
        {50, 0, kFileSeekEnd, true, 100},
        {50, 10, kFileSeekEnd, true, 90},
        {50, 101, kFileSeekEnd, false, 50},
        {50, 100, kFileSeekBegin, true, 100},
        {50, 101, kFileSeekBegin, false, 50},
        {50, -1, kFileSeekBegin, false, 50},
        {50, -20, kFileSeekCurrent, true, 30},
        {50, -51, kFileSeekCurrent, false, 50},
        {50, 50, kFileSeekCurrent, true, 100},
        {50, 7, 0, true, 0},
        {50, 7, 9, true, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(m_Handler->Seek(m_Record, c.start, kFileSeekBegin));
        EXPECT_EQ(c.ok, m_Handler->Seek(m_Record, c.offset, static_cast<FileSeekOrigin>(c.origin)))
            << c.offset << " " << c.origin;
        EXPECT_EQ(c.position, m_Handler->Position(m_Record)) << c.offset << " " << c.origin;
    }
}

TEST_F(AssetCatalogTest, EveryMutationFailsWithoutSideEffects)
{
    for (FilePermission permission : {kFileWrite, kFileReadWrite, kFileAppend})
    {
        FileRecord record;
        EXPECT_FALSE(OpenPath(record, "res:data.bytes", permission));
        EXPECT_EQ(nullptr, record.GetHandlerData());
        EXPECT_FALSE(m_Handler->Close(record));
    }
    ASSERT_TRUE(OpenPath(m_Record, "res:data.bytes"));
    uint64_t written = 99;
    EXPECT_FALSE(m_Handler->Write(m_Record, 0, 1, "z", &written));
    EXPECT_FALSE(m_Handler->Write(m_Record, 1, "z", &written));
    EXPECT_EQ(kFileErrorNone, m_Record.GetError());
    EXPECT_FALSE(m_Handler->SetLength(m_Record, 1));
    EXPECT_FALSE(m_Handler->Delete(m_Record, true));
    EXPECT_FALSE(m_Handler->CreateDirectory(m_Record));
    FileListing listing;
    EXPECT_FALSE(m_Handler->Enumerate(m_Record, listing, true, 0));
    EXPECT_TRUE(m_Handler->Lock(m_Record, kFileLockExclusive));
    EXPECT_EQ(100u, std::filesystem::file_size(m_Blobs.Path() + "/blobs/data.bytes"));
    EXPECT_TRUE(m_Handler->Close(m_Record));
    // Without an open file, entry operations answer false.
    uint64_t count = 0;
    EXPECT_FALSE(m_Handler->Read(m_Record, 0, 1, &count, &count));
    EXPECT_FALSE(m_Handler->Seek(m_Record, 0, kFileSeekBegin));
    EXPECT_FALSE(m_Handler->Close(m_Record));
    EXPECT_EQ(0u, m_Handler->Position(m_Record));
}

TEST_F(AssetCatalogTest, TwoOpensAreIndependent)
{
    FileRecord other;
    ASSERT_TRUE(OpenPath(m_Record, "res:data.bytes"));
    ASSERT_TRUE(OpenPath(other, "res:/data.bytes"));
    ASSERT_TRUE(m_Handler->Seek(m_Record, 40, kFileSeekBegin));
    EXPECT_EQ(0u, m_Handler->Position(other));
    EXPECT_TRUE(m_Handler->Close(m_Record));
    uint8_t byte = 0xFF;
    EXPECT_TRUE(m_Handler->Read(other, 1, &byte, nullptr));
    EXPECT_EQ(0, byte);
    EXPECT_TRUE(m_Handler->Close(other));
}

TEST_F(AssetCatalogTest, MountedInTheEngineFileSystem)
{
    ASSERT_TRUE(GetFileSystem().MountHandler(m_Handler.get()));
    {
        FileRecord record("res:ui/atlas.bytes");
        EXPECT_EQ(m_Handler.get(), record.GetOwner());
        ASSERT_TRUE(m_Handler->Open(record, kFileRead, 0));
        char text[8] = {};
        uint64_t count = 0;
        EXPECT_TRUE(m_Handler->Read(record, sizeof(text), text, &count));
        EXPECT_EQ("atlas", std::string(text, count));
        EXPECT_TRUE(GetFileSystem().IsAbsolute("res:ui/atlas.bytes"));
        FileRecord local("/tmp");
        EXPECT_NE(m_Handler.get(), local.GetOwner());
        EXPECT_TRUE(m_Handler->Close(record));
    }
    GetFileSystem().UnmountHandler(m_Handler.get());
}

TEST(AssetCatalogMissingDirectory, EveryBlobIsMissing)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    AssetCatalogFileSystemHandler handler("res:", "/nonexistent/velmo/blobs");
    EXPECT_EQ(1, capture.Count("cannot open the blob directory"));
    FileRecord record("res:x");
    record.SetHandler(&handler);
    EXPECT_FALSE(handler.Open(record, kFileRead, 0));
    EXPECT_FALSE(handler.Exists(record));
}
} // namespace
