#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/Cache/CachedBlockReader.h"
#include "Runtime/Serialize/Cache/FileCacherRead.h"
#include "Runtime/Serialize/Cache/ResourceImage.h"
#include "Runtime/Serialize/Cache/Tests/CacheTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"

namespace FileCacherReadTestsLocal
{
using cache_test::Pattern;
using cache_test::Slice;

std::string ToString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class FileCacherReadTest : public ::testing::Test
{
  protected:
    core::string MakeFile(const std::vector<uint8_t>& bytes, const char* name = "data.bin")
    {
        m_Folder.WriteFile(name, ToString(bytes));
        return core::string((m_Folder.Path() + "/" + name).c_str());
    }
    TemporaryDirectory m_Folder;
};

// Objects read through cursors over the serialized-file block size: any range, straddling blocks or
// not, reads the file's bytes.
TEST_F(FileCacherReadTest, CursorReadsTheFileAcrossBlocks)
{
    const uint64_t kBlock = FileCacherRead::kSerializedFileBlockSize;
    std::vector<uint8_t> bytes = Pattern(kBlock * 3 + 1000);
    core::string path = MakeFile(bytes);
    for (bool prefetch : {false, true})
    {
        FileCacherRead cacher(kMemTempAlloc, path, kBlock, prefetch);
        EXPECT_EQ(bytes.size(), cacher.GetFileSize());
        struct Range
        {
            uint64_t start;
            uint64_t size;
        };
        const Range ranges[] = {{0, 16}, {kBlock - 6, 12}, {100, kBlock * 2 + 50}, {kBlock * 3 + 990, 10}, {0, bytes.size()}};
        for (const Range& r : ranges)
        {
            CachedBlockReader cursor;
            cursor.InitRead(cacher, r.start, r.size);
            std::vector<uint8_t> out(r.size);
            // Small reads first, then the rest in one.
            size_t head = std::min<size_t>(r.size, 13);
            for (size_t i = 0; i < head; ++i)
                out[i] = cursor.ReadByte();
            cursor.Read(out.data() + head, r.size - head);
            EXPECT_EQ(r.start + r.size, cursor.End());
            EXPECT_FALSE(cursor.HasFailed());
            EXPECT_EQ(Slice(bytes, r.start, r.size), out) << "range " << r.start << "+" << r.size;
        }
    }
}

TEST_F(FileCacherReadTest, FileSmallerThanABlockHoldsOneShortBlock)
{
    std::vector<uint8_t> bytes = Pattern(100);
    FileCacherRead cacher(kMemTempAlloc, MakeFile(bytes), 7168, false);
    uint8_t* begin;
    uint8_t* end;
    EXPECT_TRUE(cacher.LockBlock(0, begin, end));
    EXPECT_EQ(100, end - begin);
    EXPECT_EQ(bytes, std::vector<uint8_t>(begin, end));
    cacher.UnlockBlock(0);
    int32_t slots[2] = {cacher.GetSlotBlock(0), cacher.GetSlotBlock(1)};
    EXPECT_TRUE(cacher.LockBlock(1, begin, end));
    EXPECT_EQ(begin, end) << "block 1 starts past the end: nothing is loaded";
    EXPECT_EQ(slots[0], cacher.GetSlotBlock(0));
    EXPECT_EQ(slots[1], cacher.GetSlotBlock(1));
}

TEST_F(FileCacherReadTest, PrefetchLoadsTheNextBlockIntoTheOtherSlot)
{
    std::vector<uint8_t> bytes = Pattern(64 * 8);
    core::string path = MakeFile(bytes);
    FileCacherRead cacher(kMemTempAlloc, path, 64, true);
    uint8_t* begin;
    uint8_t* end;
    ASSERT_TRUE(cacher.LockBlock(4, begin, end));
    int slot = cacher.GetSlotBlock(0) == 4 ? 0 : 1;
    ASSERT_EQ(4, cacher.GetSlotBlock(slot));
    EXPECT_EQ(5, cacher.GetSlotBlock(1 - slot)) << "block 5 is read in the other slot";
    cacher.UnlockBlock(4);
    ASSERT_TRUE(cacher.LockBlock(5, begin, end));
    EXPECT_EQ(Slice(bytes, 320, 64), std::vector<uint8_t>(begin, end));
    EXPECT_EQ(6, cacher.GetSlotBlock(slot)) << "and block 6 into the slot of block 4";
    cacher.UnlockBlock(5);

    FileCacherRead plain(kMemTempAlloc, path, 64, false);
    ASSERT_TRUE(plain.LockBlock(4, begin, end));
    EXPECT_TRUE(plain.GetSlotBlock(0) == -1 || plain.GetSlotBlock(1) == -1) << "no prefetch";
    plain.UnlockBlock(4);
}

TEST_F(FileCacherReadTest, MissingFileReadsAsEmptyAndOutOfBounds)
{
    LogCapture capture;
    FileCacherRead cacher(kMemTempAlloc, core::string((m_Folder.Path() + "/missing.bin").c_str()), 7168, false);
    EXPECT_EQ(0u, cacher.GetFileSize());
    CachedBlockReader cursor;
    cursor.InitRead(cacher, 0, 8);
    EXPECT_EQ(0u, cursor.ReadUInt32At(0));
    EXPECT_TRUE(cursor.HasFailed());
    EXPECT_EQ(1, capture.Count("[Position out of bounds!]"));
}

// A file that lost bytes after its size was taken: the block read comes back short. The cursor reads
// zeros and reports the file, never the bytes of the block the slot held before.
TEST_F(FileCacherReadTest, FailedBlockReadGivesZerosNotTheSlotsEarlierBytes)
{
    std::vector<uint8_t> bytes = Pattern(64 * 4);
    core::string path = MakeFile(bytes);
    FileCacherRead cacher(kMemTempAlloc, path, 64, false);
    CachedBlockReader cursor;
    cursor.InitRead(cacher, 0, bytes.size());
    std::vector<uint8_t> first(128);
    cursor.Read(first.data(), 10);
    cursor.SetPosition(64);
    cursor.Read(first.data(), 10);
    ASSERT_FALSE(cursor.HasFailed());
    ASSERT_EQ(0, truncate(path.c_str(), 150));

    LogCapture capture;
    cursor.SetPosition(128);
    std::vector<uint8_t> out(16, 0xCD);
    cursor.Read(out.data(), 16);
    EXPECT_EQ(std::vector<uint8_t>(16, 0), out);
    EXPECT_TRUE(cursor.HasFailed());
    EXPECT_EQ(1, capture.Count("[Read failed!]")) << capture.Messages();
    cursor.End();

    std::vector<uint8_t> direct(128, 0xCD);
    EXPECT_FALSE(cacher.ReadDirect(direct.data(), 128, 128));
    EXPECT_EQ(std::vector<uint8_t>(128, 0), direct);
}

TEST_F(FileCacherReadTest, ReadDirectPastTheEndIsRefused)
{
    std::vector<uint8_t> bytes = Pattern(100);
    FileCacherRead cacher(kMemTempAlloc, MakeFile(bytes), 64, false);
    std::vector<uint8_t> out(50, 0xCD);
    LogCapture capture;
    EXPECT_FALSE(cacher.ReadDirect(out.data(), 60, 50));
    EXPECT_TRUE(capture.Has("m_FileSize - position < size", kLogModeAssert));
    EXPECT_EQ(std::vector<uint8_t>(50, 0), out);
    EXPECT_TRUE(cacher.ReadDirect(out.data(), 50, 50));
    EXPECT_EQ(Slice(bytes, 50, 50), out);
}
} // namespace FileCacherReadTestsLocal

namespace ResourceImageTestsLocal
{
using cache_test::Pattern;

TEST(ResourceImage, ReadsTheWholeFileOrNothing)
{
    TemporaryDirectory folder;
    std::vector<uint8_t> bytes = Pattern(5000);
    folder.WriteFile("res", std::string(bytes.begin(), bytes.end()));
    ResourceImage image(folder.Path() + "/res");
    ASSERT_TRUE(image.IsLoaded());
    EXPECT_EQ(5000u, image.GetSize());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(image.GetData()) % 16);
    EXPECT_EQ(bytes, std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetSize()));

    LogCapture capture;
    ResourceImage missing(folder.Path() + "/missing");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(0u, missing.GetSize());
    EXPECT_TRUE(capture.Has("Resource image couldn't be loaded completely", kLogModeError));
}
} // namespace ResourceImageTestsLocal

namespace FileCacherReadThreadTestsLocal
{
using cache_test::Pattern;
using cache_test::Slice;

// Threads read the same files at once, each through its own cacher with prefetching (the reader thread
// fills one slot while the cursor reads the other).
TEST(FileCacherRead, CachersOnSeveralThreadsReadTheirOwnBytes)
{
    TemporaryDirectory folder;
    std::vector<std::vector<uint8_t>> files;
    for (int i = 0; i < 3; ++i)
    {
        std::vector<uint8_t> bytes = Pattern(7168 * 4 + 100 * i);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(b + i);
        folder.WriteFile("f" + std::to_string(i), std::string(bytes.begin(), bytes.end()));
        files.push_back(bytes);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
            {
                int file = (t + round) % 3;
                const std::vector<uint8_t>& bytes = files[file];
                FileCacherRead cacher(kMemTempAlloc, core::string((folder.Path() + "/f" + std::to_string(file)).c_str()),
                                      7168, round % 2 == 0);
                CachedBlockReader cursor;
                cursor.InitRead(cacher, 0, bytes.size());
                std::vector<uint8_t> out(bytes.size());
                for (size_t at = 0; at < out.size();)
                {
                    size_t n = std::min<size_t>(out.size() - at, 1 + (at * 7 + t) % 300);
                    cursor.Read(out.data() + at, n);
                    at += n;
                }
                cursor.End();
                if (cursor.HasFailed() || out != bytes)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}
} // namespace FileCacherReadThreadTestsLocal

namespace LargeFileTestsLocal
{
// Sizes and offsets are 64-bit all the way down: a sparse file of more than 4 GiB reports its size and
// reads its bytes past the 4 GiB mark (whether a format accepts such a file is its reader's decision).
TEST(FileCacherRead, SizesAndOffsetsPastFourGiB)
{
    TemporaryDirectory folder;
    std::string path = folder.Path() + "/large";
    const uint64_t kSize = (uint64_t(4) << 30) + 4096;
    const uint64_t kMarkerAt = (uint64_t(4) << 30) + 100;
    const char marker[] = "past4GiB";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(0, ftruncate(fileno(file), static_cast<off_t>(kSize)));
    ASSERT_EQ(8, pwrite(fileno(file), marker, 8, static_cast<off_t>(kMarkerAt)));
    fclose(file);

    core::string enginePath(path.c_str());
    EXPECT_EQ(kSize, GetFileLength(enginePath));
    FileCacherRead cacher(kMemTempAlloc, enginePath, FileCacherRead::kSerializedFileBlockSize, false);
    EXPECT_EQ(kSize, cacher.GetFileSize());
    CachedBlockReader cursor;
    cursor.InitRead(cacher, kMarkerAt - 3, 16);
    char out[11];
    cursor.Read(out, sizeof(out));
    EXPECT_FALSE(cursor.HasFailed());
    EXPECT_EQ(std::string(3, '\0') + "past4GiB", std::string(out, sizeof(out)));
    EXPECT_EQ(kMarkerAt + 8, cursor.End());
}
} // namespace LargeFileTestsLocal
