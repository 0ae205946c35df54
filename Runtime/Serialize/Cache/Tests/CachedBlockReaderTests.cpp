#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Serialize/Cache/CachedBlockReader.h"
#include "Runtime/Serialize/Cache/Tests/CacheTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace CachedBlockReaderTestsLocal
{
using cache_test::Pattern;
using cache_test::Slice;
using cache_test::VectorBlockReader;

const char* const kOutOfBounds = "[Position out of bounds!]";
const char* const kReadFailed = "[Read failed!]";

// A cursor bound to [begin, begin + length) of a pattern of size bytes cut into blocks.
struct BoundCursor
{
    BoundCursor(size_t size, uint64_t blockSize, uint64_t begin, uint64_t length)
        : bytes(Pattern(size)), reader(bytes, blockSize)
    {
        cursor.InitRead(reader, begin, length);
    }
    std::vector<uint8_t> bytes;
    VectorBlockReader reader;
    CachedBlockReader cursor;
};

std::vector<uint8_t> ReadBytes(CachedBlockReader& cursor, size_t n)
{
    std::vector<uint8_t> out(n, 0xCD);
    cursor.Read(out.data(), n);
    return out;
}

// Every (start, length) read of a bound cursor returns the source's bytes, across any number of blocks,
// through the fast path, the slow path and the direct whole-block path alike.
TEST(CachedBlockReader, ReadsMatchTheSourceAcrossBlocks)
{
    struct Case
    {
        uint64_t blockSize;
        size_t start;
        std::vector<size_t> reads;
    };
    const Case cases[] = {
        {16, 0, {4, 4, 4, 4, 4}},           // the 4th read ends exactly at the block end, the 5th starts a block
        {16, 14, {4}},                      // straddles blocks 0 and 1
        {16, 3, {13, 16, 1}},               // rest of a block, a whole block, one byte
        {16, 5, {60, 2}},                   // rest of block 0, whole blocks 1-3, part of block 4
        {16, 0, {56, 8}},                   // three and a half blocks from a boundary
        {7168, 7160, {16, 8, 7168, 3}},     // the serialized-file block size
        {12, 11, {1, 1, 26}},               // a block size that is not a power of two
    };
    for (const Case& c : cases)
    {
        BoundCursor bound(c.blockSize * 6, c.blockSize, c.start, c.blockSize * 6 - c.start);
        auto& [bytes, reader, cursor] = bound;
        size_t position = c.start;
        for (size_t n : c.reads)
        {
            EXPECT_EQ(Slice(bytes, position, n), ReadBytes(cursor, n))
                << "block " << c.blockSize << " start " << c.start << " at " << position << " n " << n;
            position += n;
            EXPECT_EQ(position, cursor.GetPosition());
        }
        EXPECT_FALSE(cursor.HasFailed());
        EXPECT_EQ(position, cursor.End());
        EXPECT_EQ(reader.locks, reader.unlocks) << "every locked block is unlocked";
    }
}

TEST(CachedBlockReader, FourByteReadStraddlingTwoBlocksJoinsTheirBytes)
{
    BoundCursor bound(32, 16, 0, 32);
    auto& [bytes, reader, cursor] = bound;
    cursor.SetPosition(14);
    uint32_t value = 0;
    cursor.ReadValue(value);
    uint32_t expected = uint32_t(bytes[14]) | uint32_t(bytes[15]) << 8 | uint32_t(bytes[16]) << 16 |
                        uint32_t(bytes[17]) << 24;
    EXPECT_EQ(expected, value);
    EXPECT_EQ(18u, cursor.GetPosition());
}

TEST(CachedBlockReader, ReadEndingAtTheBlockEndStaysInTheBlock)
{
    BoundCursor bound(32, 16, 8, 24);
    auto& [bytes, reader, cursor] = bound;
    int locksBefore = reader.locks;
    EXPECT_EQ(Slice(bytes, 8, 8), ReadBytes(cursor, 8));
    EXPECT_EQ(locksBefore, reader.locks) << "the fast path locks nothing";
    EXPECT_EQ(16u, cursor.GetPosition());
}

TEST(CachedBlockReader, WholeBlocksOfALargeReadBypassTheCache)
{
    BoundCursor bound(16 * 5, 16, 16, 64);
    auto& [bytes, reader, cursor] = bound;
    EXPECT_EQ(Slice(bytes, 16, 56), ReadBytes(cursor, 56));
    ASSERT_EQ(1u, reader.directReads.size());
    EXPECT_EQ(16u, reader.directReads[0].position);
    EXPECT_EQ(48u, reader.directReads[0].size);
}

// In the first block (clamped to the range) a read past the range end logs once, reads zeros, and every
// later read is zeros too, even one that would be in range.
TEST(CachedBlockReader, ReadPastTheRangeEndInTheFirstBlockFailsTheCursor)
{
    BoundCursor bound(64, 64, 10, 20);
    auto& [bytes, reader, cursor] = bound;
    cursor.SetPosition(27);
    LogCapture capture;
    EXPECT_EQ(std::vector<uint8_t>(10, 0), ReadBytes(cursor, 10));
    EXPECT_EQ(1, capture.Count(kOutOfBounds)) << capture.Messages();
    EXPECT_TRUE(capture.Has("The file 'test/blocks.bin' is corrupted! Remove it and launch velmo again!\n"
                            "[Position out of bounds!]",
                            kLogModeError));
    EXPECT_TRUE(cursor.HasFailed());

    cursor.SetPosition(10);
    EXPECT_EQ(std::vector<uint8_t>(4, 0), ReadBytes(cursor, 4));
    EXPECT_EQ(0, cursor.ReadByte());
    EXPECT_EQ(0, cursor.ReadInt32At(12));
    EXPECT_EQ(1, capture.Count(kOutOfBounds)) << "a failed cursor reports once";
}

TEST(CachedBlockReader, EachViolatedBoundConditionIsReported)
{
    struct Case
    {
        uint64_t rangeBegin;
        uint64_t rangeSize;
        uint64_t position;
        int messages;
    };
    const Case cases[] = {
        {8, 16, 4, 1},        // before the range begin
        {8, 16, 25, 1},       // past the range end, inside the file
        {8, 100, 70, 1},      // past the file end, inside the range
        {8, 16, 70, 2},       // past both ends
        {8, 16, UINT64_MAX, 2}, // a position that would overflow
    };
    for (const Case& c : cases)
    {
        BoundCursor bound(64, 16, c.rangeBegin, c.rangeSize);
        auto& [bytes, reader, cursor] = bound;
        LogCapture capture;
        cursor.SetPosition(c.position);
        EXPECT_EQ(c.messages, capture.Count(kOutOfBounds)) << "position " << c.position;
        EXPECT_TRUE(cursor.HasFailed());
        EXPECT_EQ(0u, cursor.ReadUInt32At(c.rangeBegin));
    }
}

// After a block change the block shows its whole extent: a short read inside it is not compared with
// the range end (the caller compares End's position with the object's end).
TEST(CachedBlockReader, LaterBlocksAreNotClampedToTheRange)
{
    BoundCursor bound(64, 16, 0, 20);
    auto& [bytes, reader, cursor] = bound;
    cursor.SetPosition(16);
    LogCapture capture;
    EXPECT_EQ(Slice(bytes, 16, 8), ReadBytes(cursor, 8));
    EXPECT_EQ(0u, capture.Size());
    EXPECT_FALSE(cursor.HasFailed());
    EXPECT_EQ(24u, cursor.End()) << "End reports the position reached";
    EXPECT_TRUE(cursor.HasFailed()) << "End finds the position past the range";
}

TEST(CachedBlockReader, AlignRoundsTheOffsetUpToFour)
{
    const uint64_t offsets[] = {0, 1, 2, 3, 4, 5, 15};
    const uint64_t aligned[] = {0, 4, 4, 4, 4, 8, 16};
    std::vector<uint8_t> bytes = Pattern(64);
    VectorBlockReader reader(bytes, 16);
    for (size_t i = 0; i < std::size(offsets); ++i)
    {
        CachedBlockReader cursor;
        cursor.InitRead(reader, 16, 48);
        cursor.SetPosition(16 + offsets[i]);
        cursor.Align();
        EXPECT_EQ(16 + aligned[i], cursor.GetPosition()) << "offset " << offsets[i];
        cursor.End();
    }
}

TEST(CachedBlockReader, PositionedReadsMoveTheCursorAndReadLittleEndian)
{
    BoundCursor bound(48, 16, 0, 48);
    auto& [bytes, reader, cursor] = bound;
    auto little = [&](size_t at, int width) {
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | bytes[at + i];
        return value;
    };
    EXPECT_EQ(little(33, 1), cursor.ReadUInt8At(33));
    EXPECT_EQ(34u, cursor.GetPosition());
    EXPECT_EQ(little(15, 2), cursor.ReadUInt16At(15));
    EXPECT_EQ(static_cast<int16_t>(little(2, 2)), cursor.ReadInt16At(2));
    EXPECT_EQ(little(13, 4), cursor.ReadUInt32At(13));
    EXPECT_EQ(static_cast<int32_t>(little(30, 4)), cursor.ReadInt32At(30));
    EXPECT_EQ(static_cast<int64_t>(little(12, 8)), cursor.ReadInt64At(12));
    EXPECT_EQ(20u, cursor.GetPosition());
    uint32_t bits = static_cast<uint32_t>(little(4, 4));
    float expected;
    std::memcpy(&expected, &bits, 4);
    float got = cursor.ReadFloatAt(4);
    EXPECT_EQ(0, std::memcmp(&expected, &got, 4));
}

TEST(CachedBlockReader, SkipMovesWithinAndAcrossBlocks)
{
    BoundCursor bound(64, 16, 0, 64);
    auto& [bytes, reader, cursor] = bound;
    cursor.Skip(5);
    EXPECT_EQ(5u, cursor.GetPosition());
    cursor.Skip(30);
    EXPECT_EQ(35u, cursor.GetPosition());
    EXPECT_EQ(bytes[35], cursor.ReadByte());
    cursor.Skip(100);
    EXPECT_TRUE(cursor.HasFailed());
}

// A block whose bytes could not be read never hands out what a buffer held before: zeros and the
// corrupt-file message.
TEST(CachedBlockReader, FailedBlockReadGivesZerosAndTheCorruptMessage)
{
    std::vector<uint8_t> bytes = Pattern(64);
    VectorBlockReader reader(bytes, 16);
    reader.failBlocks = {2};
    CachedBlockReader cursor;
    cursor.InitRead(reader, 0, 64);
    EXPECT_EQ(Slice(bytes, 0, 30), ReadBytes(cursor, 30));
    LogCapture capture;
    std::vector<uint8_t> straddling = ReadBytes(cursor, 4);
    EXPECT_EQ(std::vector<uint8_t>({bytes[30], bytes[31], 0, 0}), straddling);
    EXPECT_EQ(1, capture.Count(kReadFailed)) << capture.Messages();
    EXPECT_TRUE(cursor.HasFailed());
    EXPECT_EQ(0u, cursor.ReadUInt32At(48));

    CachedBlockReader first;
    reader.failBlocks = {0};
    first.InitRead(reader, 4, 20);
    EXPECT_TRUE(first.HasFailed());
    EXPECT_EQ(std::vector<uint8_t>(4, 0), ReadBytes(first, 4));
    EXPECT_EQ(2, capture.Count(kReadFailed));
}

TEST(CachedBlockReader, EndUnlocksAndReportsThePosition)
{
    BoundCursor bound(64, 16, 4, 40);
    auto& [bytes, reader, cursor] = bound;
    cursor.Skip(40);
    LogCapture capture;
    EXPECT_EQ(44u, cursor.End());
    EXPECT_EQ(0u, capture.Size()) << "the exact end of the range is in bounds";
    EXPECT_EQ(reader.locks, reader.unlocks);
    EXPECT_FALSE(cursor.HasFailed());
}

// Empty arrays come with no buffer: reading or writing 0 bytes touches nothing, wherever the cursor is
// (the sanitizer build checks that no copy is made from or to a null pointer).
TEST(CachedBlockReader, EmptyReadsNeedNoDestination)
{
    BoundCursor bound(64, 16, 0, 64);
    auto& [bytes, reader, cursor] = bound;
    cursor.Read(nullptr, 0);
    cursor.SetPosition(15);
    cursor.Align(); // the cursor now sits at the block end
    cursor.Read(nullptr, 0);
    cursor.ReadSlow(nullptr, 0);
    EXPECT_FALSE(cursor.HasFailed());
    EXPECT_EQ(16u, cursor.GetPosition());
    EXPECT_EQ(bytes[16], cursor.ReadByte());
}

TEST(CachedBlockReader, ReadThroughAnUnboundCursorGivesZeros)
{
    CachedBlockReader cursor;
    LogCapture capture;
    EXPECT_EQ(std::vector<uint8_t>(6, 0), ReadBytes(cursor, 6));
    EXPECT_TRUE(cursor.HasFailed());
    EXPECT_EQ(1u, capture.Size());
}
} // namespace CachedBlockReaderTestsLocal
