#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Compression/Decompressor.h"
#include "Runtime/Compression/LzmaDecompressor.h"
#include "Runtime/Testing/CommandOutput.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"

namespace LzmaTestsLocal
{
typedef std::vector<uint8_t> Bytes;

struct Coder
{
    unsigned lc, lp, pb;
};

// An LZMA block made by the xz tool (an independent encoder): its raw LZMA1 stream, which ends with an
// end marker, after the 5 property bytes that the tool does not write in raw mode.
Bytes BlockFromXz(const Bytes& input, int preset, Coder coder)
{
    TemporaryDirectory folder;
    folder.WriteFile("in", std::string(input.begin(), input.end()));
    const uint32_t dictionary = 1u << 20;
    std::string command = "xz --format=raw --lzma1=preset=" + std::to_string(preset) + ",dict=1MiB,lc=" +
                          std::to_string(coder.lc) + ",lp=" + std::to_string(coder.lp) +
                          ",pb=" + std::to_string(coder.pb) + " -c " + folder.Path() + "/in";
    bool ran = false;
    std::string stream = CommandOutput(command, &ran);
    if (!ran)
        return Bytes();
    Bytes block = {static_cast<uint8_t>((coder.pb * 5 + coder.lp) * 9 + coder.lc)};
    for (int i = 0; i < 4; ++i)
        block.push_back(static_cast<uint8_t>(dictionary >> (8 * i)));
    block.insert(block.end(), stream.begin(), stream.end());
    return block;
}

Bytes Text(size_t size)
{
    const char* words = "a stream of words that repeats, with a drift every 89 bytes; ";
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(words[(i + i / 89) % std::strlen(words)]);
    return out;
}

bool Expand(const Bytes& block, size_t expected, Bytes& out, size_t* produced = nullptr)
{
    out.assign(expected, 0xCD);
    size_t sourceLength = block.size();
    size_t length = expected;
    IDecompressor* decompressor = MakeDecompressor(kCompressionLzma, kMemTempAlloc);
    bool ok = decompressor->Decompress(block.data(), &sourceLength, out.data(), &length);
    VELMO_DELETE(decompressor, kMemTempAlloc);
    if (produced != nullptr)
        *produced = length;
    return ok;
}

// Streams of the xz tool, with several coder settings and presets, expand to the tool's input.
TEST(LzmaDecompressor, ExpandsStreamsOfTheXzTool)
{
    Bytes random(5000);
    uint32_t state = 12345;
    for (uint8_t& byte : random)
        byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    const Bytes inputs[] = {Bytes(), Text(1), Text(70000), Bytes(200000, 0), random};
    const Coder coders[] = {{3, 0, 2}, {0, 2, 0}, {4, 0, 4}, {1, 3, 1}};
    for (const Bytes& input : inputs)
    {
        for (const Coder& coder : coders)
        {
            for (int preset : {1, 6})
            {
                Bytes block = BlockFromXz(input, preset, coder);
                ASSERT_FALSE(block.empty()) << "the xz tool is needed (scripts/install-deps.sh)";
                Bytes out;
                EXPECT_TRUE(Expand(block, input.size(), out)) << "size " << input.size() << " lc " << coder.lc;
                EXPECT_EQ(input, out) << "size " << input.size() << " preset " << preset;
            }
        }
    }
}

// The block must expand to exactly the expected size; broken blocks and properties are refused and
// nothing undefined is left in the destination.
TEST(LzmaDecompressor, RefusesBlocksOfTheWrongSizeAndBrokenBlocks)
{
    Bytes input = Text(3000);
    Bytes block = BlockFromXz(input, 6, {3, 0, 2});
    ASSERT_FALSE(block.empty());
    Bytes truncated(block.begin(), block.end() - 12);
    Bytes badProperties = block;
    badProperties[0] = 225; // past (pb 4 * 5 + lp 4) * 9 + lc 8
    Bytes wideLiterals = block;
    wideLiterals[0] = (2 * 5 + 1) * 9 + 4; // lc 4 + lp 1: tables of megabytes
    Bytes garbage = block;
    for (size_t i = 20; i < garbage.size(); i += 7)
        garbage[i] ^= 0x5A;
    struct Case
    {
        const char* name;
        Bytes source;
        size_t expected;
    };
    const Case cases[] = {
        {"expands short", block, input.size() + 16},
        {"needs more room", block, input.size() - 1},
        {"truncated", truncated, input.size()},
        {"properties out of range", badProperties, input.size()},
        {"literal bits above 4", wideLiterals, input.size()},
        {"garbage", garbage, input.size()},
        {"shorter than its properties", Bytes(block.begin(), block.begin() + 4), 10},
        {"properties only", Bytes(block.begin(), block.begin() + 5), 10},
    };
    for (const Case& c : cases)
    {
        Bytes out;
        size_t produced = 0;
        EXPECT_FALSE(Expand(c.source, c.expected, out, &produced)) << c.name;
        ASSERT_LE(produced, c.expected) << c.name;
        EXPECT_EQ(Bytes(c.expected - produced, 0), Bytes(out.begin() + produced, out.end())) << c.name;
    }
}
} // namespace LzmaTestsLocal
