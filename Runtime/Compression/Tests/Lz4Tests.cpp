#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Compression/Decompressor.h"
#include "Runtime/Compression/Lz4Compressor.h"
#include "Runtime/Compression/Lz4Decompressor.h"
#include "Runtime/Compression/LzmaDecompressor.h"
#include "Runtime/Testing/CommandOutput.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"

namespace Lz4TestsLocal
{
typedef std::vector<uint8_t> Bytes;

// The LZ4 block inside a frame made by the lz4 command-line tool (an independent compressor): the frame
// header, then the first block's 32-bit size and bytes.
Bytes BlockFromLz4Tool(const Bytes& input, int level)
{
    TemporaryDirectory folder;
    folder.WriteFile("in", std::string(input.begin(), input.end()));
    std::string output =
        CommandOutput("lz4 -q -c -" + std::to_string(level) + " -B4 --no-frame-crc " + folder.Path() + "/in");
    Bytes frame(output.begin(), output.end());
    if (frame.size() < 11 || frame[0] != 0x04 || frame[1] != 0x22 || frame[2] != 0x4D || frame[3] != 0x18)
        return Bytes();
    size_t at = 6 + ((frame[4] & 0x08) ? 8 : 0) + ((frame[4] & 0x01) ? 4 : 0) + 1;
    uint32_t size = frame[at] | frame[at + 1] << 8 | frame[at + 2] << 16 | uint32_t(frame[at + 3]) << 24;
    if ((size & 0x80000000u) != 0 || at + 4 + size > frame.size())
        return Bytes(); // stored uncompressed: not a block
    return Bytes(frame.begin() + at + 4, frame.begin() + at + 4 + size);
}

Bytes Text(size_t size)
{
    const char* words = "the quick brown fox jumps over the lazy dog; ";
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(words[(i + i / 97) % std::strlen(words)]);
    return out;
}

TEST(MakeDecompressor, ByKind)
{
    struct Case
    {
        int kind;
        bool made;
        const char* message;
    };
    const Case cases[] = {
        {0, false, nullptr},
        {1, true, nullptr},
        {2, true, nullptr},
        {3, true, nullptr},
        {4, false, "Decompressing this format (4) is not supported on this platform."},
        {-1, false, "Decompressing this format (-1) is not supported on this platform."},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        IDecompressor* decompressor = MakeDecompressor(c.kind, kMemTempAlloc);
        EXPECT_EQ(c.made, decompressor != nullptr) << "kind " << c.kind;
        if (c.made && c.kind == kCompressionLzma)
        {
            EXPECT_NE(nullptr, dynamic_cast<LzmaDecompressor*>(decompressor));
        }
        else if (c.made)
        {
            EXPECT_NE(nullptr, dynamic_cast<Lz4Decompressor*>(decompressor)) << "kind " << c.kind;
        }
        if (c.message != nullptr)
            EXPECT_TRUE(capture.Has(c.message, kLogModeError)) << capture.Messages();
        else
            EXPECT_EQ(0u, capture.Size()) << "kind " << c.kind;
        VELMO_DELETE(decompressor, kMemTempAlloc);
    }
}

// Blocks compressed by the lz4 tool, fast and high compression, expand to the tool's input.
TEST(Lz4Decompressor, ExpandsBlocksOfTheLz4Tool)
{
    Bytes inputs[] = {Text(120), Text(5000), Bytes(3000, 0), Text(60000)};
    for (const Bytes& input : inputs)
    {
        for (int level : {1, 9})
        {
            Bytes block = BlockFromLz4Tool(input, level);
            ASSERT_FALSE(block.empty()) << "the lz4 tool is needed (scripts/install-deps.sh)";
            Bytes out(input.size(), 0xCD);
            size_t sourceLength = block.size();
            size_t length = out.size();
            Lz4Decompressor decompressor;
            EXPECT_TRUE(decompressor.Decompress(block.data(), &sourceLength, out.data(), &length));
            EXPECT_EQ(input.size(), length);
            EXPECT_EQ(input, out) << "size " << input.size() << " level " << level;
        }
    }
}

// A block must expand to exactly the size the caller expects: one that expands short, one that needs
// more room, a truncated one and garbage are refused, and nothing undefined is left in the destination.
TEST(Lz4Decompressor, RefusesBlocksOfTheWrongSizeAndBrokenBlocks)
{
    Bytes input = Text(700);
    Bytes block = BlockFromLz4Tool(input, 1);
    ASSERT_FALSE(block.empty());
    struct Case
    {
        const char* name;
        Bytes source;
        size_t expected;
    };
    Bytes truncated(block.begin(), block.end() - 4);
    const Case cases[] = {
        {"expands short", block, input.size() + 16},
        {"needs more room", block, input.size() - 1},
        {"truncated", truncated, input.size()},
        {"garbage", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 40},
    };
    for (const Case& c : cases)
    {
        Bytes out(c.expected, 0xCD);
        size_t sourceLength = c.source.size();
        size_t length = c.expected;
        Lz4Decompressor decompressor;
        EXPECT_FALSE(decompressor.Decompress(c.source.data(), &sourceLength, out.data(), &length)) << c.name;
        ASSERT_LE(length, c.expected) << c.name;
        EXPECT_EQ(Bytes(c.expected - length, 0), Bytes(out.begin() + length, out.end())) << c.name;
    }
}

TEST(Lz4Decompressor, RefusesLengthsAboveTheLimit)
{
    uint8_t source[8] = {};
    uint8_t out[8] = {};
    Lz4Decompressor decompressor;
    size_t sourceLength = kMaxLz4Size + 1;
    size_t length = 8;
    EXPECT_FALSE(decompressor.Decompress(source, &sourceLength, out, &length));
    sourceLength = 8;
    length = kMaxLz4Size + 1;
    EXPECT_FALSE(decompressor.Decompress(source, &sourceLength, out, &length));
    EXPECT_EQ(0u, length);
}

TEST(Lz4Compressor, RoundTripsFastAndHighCompression)
{
    Bytes inputs[] = {Bytes(), Text(1), Text(4000), Bytes(100000, 7)};
    for (bool high : {false, true})
    {
        for (const Bytes& input : inputs)
        {
            Lz4Compressor compressor(high);
            Bytes packed(Lz4Compressor::CompressBound(input.size()));
            size_t packedLength = packed.size();
            ASSERT_TRUE(compressor.Compress(input.data(), input.size(), packed.data(), &packedLength));
            EXPECT_LE(packedLength, packed.size());
            Bytes out(input.size() + 1);
            size_t length = input.size();
            Lz4Decompressor decompressor;
            EXPECT_TRUE(decompressor.Decompress(packed.data(), &packedLength, out.data(), &length));
            out.resize(length);
            EXPECT_EQ(input, out) << "size " << input.size() << (high ? " high" : " fast");
        }
    }
    Bytes text = Text(4000);
    Bytes small(10);
    size_t smallLength = small.size();
    EXPECT_FALSE(Lz4Compressor().Compress(text.data(), text.size(), small.data(), &smallLength)) << "no room";
    EXPECT_EQ(0u, Lz4Compressor::CompressBound(kMaxLz4Size + 1));
    EXPECT_GT(Lz4Compressor::CompressBound(4000), 4000u);
}
} // namespace Lz4TestsLocal
