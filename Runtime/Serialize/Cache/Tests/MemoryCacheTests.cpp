#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/Cache/CachedBlockReader.h"
#include "Runtime/Serialize/Cache/CachedBlockWriter.h"
#include "Runtime/Serialize/Cache/MemoryCacheWriter.h"
#include "Runtime/Serialize/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/Cache/Tests/CacheTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace MemoryCacheTestsLocal
{
using cache_test::Pattern;
using cache_test::Slice;

// The write cursor over a 256-byte-block writer: a write that ends exactly at a block end takes the
// slow path and leaves the cursor at the start of the next block.
TEST(CachedBlockWriter, WriteEndingAtTheBlockEndMovesToTheNextBlock)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    CachedBlockWriter cursor;
    cursor.InitWrite(writer);
    std::vector<uint8_t> bytes = Pattern(256);
    cursor.Write(bytes.data(), 252);
    EXPECT_EQ(1u, writer.GetBlockCount());
    cursor.Write(bytes.data() + 252, 4);
    EXPECT_EQ(256u, cursor.GetPosition());
    EXPECT_EQ(2u, writer.GetBlockCount()) << "the next block is locked (created)";
    EXPECT_EQ(1, writer.GetLockCount()) << "exactly one block stays locked";
    EXPECT_TRUE(cursor.CompleteWriting());
    EXPECT_EQ(0, writer.GetLockCount());
    EXPECT_EQ(0, std::memcmp(bytes.data(), writer.GetBlocks()[0], 256));
}

TEST(CachedBlockWriter, AlignWritesZerosUpToFour)
{
    const int offsets[] = {0, 1, 2, 3, 4, 5, 255};
    const int aligned[] = {0, 4, 4, 4, 4, 8, 256};
    for (size_t i = 0; i < std::size(offsets); ++i)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        MemoryCacheWriter writer(data);
        CachedBlockWriter cursor;
        cursor.InitWrite(writer);
        std::vector<uint8_t> ones(offsets[i] + 1, 0xFF);
        cursor.Write(ones.data(), offsets[i]);
        cursor.Align();
        EXPECT_EQ(uint64_t(aligned[i]), cursor.GetPosition()) << "offset " << offsets[i];
        cursor.CompleteWriting();
        ASSERT_EQ(size_t(aligned[i]), data.size());
        for (int b = offsets[i]; b < aligned[i]; ++b)
            EXPECT_EQ(0, data[b]) << "padding byte " << b;
    }
}

// Whatever is written through the cursor, in any mix of piece sizes and alignments, reads back
// identically through a read cursor over the writer's blocks.
TEST(CachedBlockWriter, BlockWriterRoundTripsThroughMemoryCacherReadBlocks)
{
    const std::vector<size_t> pieceSizes[] = {
        {1, 2, 4, 8, 3, 600, 1, 255, 256, 257},
        {256, 256, 256},
        {1000},
        {0, 7, 0, 513},
    };
    for (const std::vector<size_t>& pieces : pieceSizes)
    {
        size_t total = 0;
        for (size_t n : pieces)
            total += n;
        std::vector<uint8_t> bytes = Pattern(total);
        BlockMemoryCacheWriter writer(kMemTempAlloc);
        CachedBlockWriter cursor;
        cursor.InitWrite(writer);
        size_t at = 0;
        for (size_t n : pieces)
        {
            cursor.Write(bytes.data() + at, n);
            at += n;
        }
        ASSERT_TRUE(cursor.CompleteWriting());
        EXPECT_EQ(total, writer.GetFileSize());
        EXPECT_EQ(total / 256 + 1, writer.GetBlockCount()) << "one spare block when the size is a multiple";

        MemoryCacherReadBlocks reader(writer.GetBlocks(), static_cast<int32_t>(total), 256);
        CachedBlockReader read;
        read.InitRead(reader, 0, total);
        std::vector<uint8_t> back(total);
        at = 0;
        for (size_t n : pieces)
        {
            read.Read(back.data() + at, n);
            at += n;
        }
        EXPECT_EQ(total, read.End());
        EXPECT_FALSE(read.HasFailed());
        EXPECT_EQ(bytes, back);
    }
}

TEST(CachedBlockWriter, EmptyWritesNeedNoSource)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    CachedBlockWriter cursor;
    cursor.InitWrite(writer);
    cursor.Write(nullptr, 0);
    std::vector<uint8_t> bytes = Pattern(256);
    cursor.Write(bytes.data(), 255);
    cursor.Write(nullptr, 0);
    cursor.WriteSlow(nullptr, 0);
    EXPECT_EQ(255u, cursor.GetPosition());
    EXPECT_TRUE(cursor.CompleteWriting());
    EXPECT_EQ(255u, writer.GetFileSize());
}

TEST(CachedBlockWriter, SetPositionOverwritesEarlierBytes)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data);
    CachedBlockWriter cursor;
    cursor.InitWrite(writer);
    std::vector<uint8_t> bytes = Pattern(600);
    cursor.Write(bytes.data(), bytes.size());
    cursor.SetPosition(254);
    uint32_t marker = 0xA1B2C3D4;
    cursor.WriteValue(marker);
    cursor.SetPosition(600);
    EXPECT_TRUE(cursor.CompleteWriting());
    ASSERT_EQ(600u, data.size());
    uint32_t back;
    std::memcpy(&back, data.data() + 254, 4);
    EXPECT_EQ(marker, back);
    EXPECT_EQ(Slice(bytes, 258, 342), std::vector<uint8_t>(data.begin() + 258, data.end()));
}

TEST(MemoryCacheWriter, LockingGrowsTheArrayAtLeastDoublingAndZeroes)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data);
    uint8_t* begin;
    uint8_t* end;
    writer.LockBlock(0, begin, end);
    EXPECT_EQ(256u, data.size());
    EXPECT_EQ(256, end - begin);
    writer.UnlockBlock(0);
    writer.LockBlock(1, begin, end);
    EXPECT_EQ(512u, data.size());
    EXPECT_GE(data.capacity(), 512u);
    writer.UnlockBlock(1);
    size_t capacity = data.capacity();
    writer.LockBlock(2, begin, end);
    EXPECT_GE(data.capacity(), 2 * capacity) << "capacity at least doubles";
    EXPECT_EQ(data.data() + 512, begin);
    for (uint8_t* p = begin; p != end; ++p)
        ASSERT_EQ(0, *p);
    writer.UnlockBlock(2);
    writer.LockBlock(9, begin, end);
    EXPECT_EQ(2560u, data.size()) << "every block before it is created";
    writer.UnlockBlock(9);
    EXPECT_TRUE(writer.CompleteWriting(700));
    EXPECT_EQ(700u, data.size());
    EXPECT_EQ(256u, writer.GetBlockSize());
    EXPECT_EQ("MemoryStream", std::string(writer.GetPath().c_str()));
    EXPECT_EQ(data.data(), writer.GetAddressOfMemory());
}

TEST(MemoryCacherReadBlocks, LastBlockHoldsTheRestOfTheSize)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    CachedBlockWriter cursor;
    cursor.InitWrite(writer);
    std::vector<uint8_t> bytes = Pattern(600);
    cursor.Write(bytes.data(), 600);
    cursor.CompleteWriting();
    MemoryCacherReadBlocks reader(writer.GetBlocks(), 600, 256);
    uint8_t* begin;
    uint8_t* end;
    EXPECT_TRUE(reader.LockBlock(2, begin, end));
    EXPECT_EQ(88, end - begin);
    EXPECT_TRUE(reader.LockBlock(3, begin, end));
    EXPECT_EQ(begin, end) << "a block past the end is empty";
    EXPECT_EQ("none", std::string(reader.GetPath().c_str()));
    EXPECT_EQ(writer.GetBlocks()[0], reader.GetAddressOfMemory());

    std::vector<uint8_t> direct(400);
    EXPECT_TRUE(reader.ReadDirect(direct.data(), 100, 400));
    EXPECT_EQ(Slice(bytes, 100, 400), direct);
    LogCapture capture;
    EXPECT_FALSE(reader.ReadDirect(direct.data(), 500, 101)) << "past the end";
    EXPECT_EQ(std::vector<uint8_t>(101, 0), Slice(direct, 0, 101)) << "zeros, not the earlier read";
}

TEST(CacheBases, UnsupportedAddressOfMemoryIsAnError)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    LogCapture capture;
    EXPECT_EQ(nullptr, writer.GetAddressOfMemory());
    EXPECT_TRUE(capture.Has("GetAddressOfMemory called on CacheWriterBase which does not support it",
                            kLogModeError));
    cache_test::VectorBlockReader reader(Pattern(4), 4);
    EXPECT_EQ(nullptr, reader.GetAddressOfMemory());
    EXPECT_TRUE(capture.Has("GetAddressOfMemory called on CacheReaderBase which does not support it",
                            kLogModeError));
}
} // namespace MemoryCacheTestsLocal
