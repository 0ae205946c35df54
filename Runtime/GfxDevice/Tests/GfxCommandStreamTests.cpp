// The command stream's slot, wrap and block rules, and the generated command table.
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/threaded/GfxCommands.gen.h"

namespace
{
TEST(GfxCommandTable, IdsAreUniqueAndOnlyAssignedOnes)
{
    const std::set<uint32_t> unassigned = {10047, 10122, 10130, 10131, 10132, 10133, 10134,
                                           10135, 10136, 10137, 10143, 10144, 10145, 10146,
                                           10147, 10148, 10149, 10150, 10151, 10178};
    uint32_t previous = 10000;
    for (const GfxCommandInfo& row : kGfxCommandTable)
    {
        SCOPED_TRACE(row.name);
        EXPECT_LT(previous, row.id);
        EXPECT_LE(row.id, 10200u);
        EXPECT_EQ(0u, unassigned.count(row.id));
        // A command whose answer the writer waits for is published before the wait.
        if (row.reply)
        {
            EXPECT_TRUE(row.publish);
        }
        previous = row.id;
    }
}

// Positions after each value written into a growable channel: the slot rule.
TEST(GfxCommandStream, SlotRule)
{
    ThreadedStreamBuffer channel(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice);
    GfxCommandWriter writer(&channel);
    struct Step
    {
        const char* what;
        void (*write)(GfxCommandWriter&);
        uint32_t position;
    } steps[] = {
        {"u32", [](GfxCommandWriter& w) { w.Write(uint32_t(1)); }, 4},
        {"pointer at 4 mod 8 is padded", [](GfxCommandWriter& w) { w.Write(static_cast<const void*>(&w)); },
         16},
        {"byte takes 4", [](GfxCommandWriter& w) { w.Write(uint8_t(7)); }, 20},
        {"u64 aligns to 8", [](GfxCommandWriter& w) { w.Write(uint64_t(3)); }, 32},
        {"pointer at 8 mod 8 has no padding",
         [](GfxCommandWriter& w) { w.Write(static_cast<const void*>(nullptr)); }, 40},
        {"record of 12 at 4",
         [](GfxCommandWriter& w) {
             w.Write(GfxCmdRecord_ImmediateVertex{1, 2, 3});
         },
         52},
        {"record of 16 at 8",
         [](GfxCommandWriter& w) {
             w.Write(GfxCmdRecord_UpdateBuffer{nullptr, 0, 0});
         },
         72},
        {"empty text is NUL in 4 bytes", [](GfxCommandWriter& w) { w.WriteText(""); }, 80},
        {"text of 4 takes 8", [](GfxCommandWriter& w) { w.WriteText("abcd"); }, 92},
        {"array of 3 bytes rounds to 4",
         [](GfxCommandWriter& w)
         {
             const uint8_t b[3] = {1, 2, 3};
             w.WriteArray(b, 3);
         },
         96},
        {"block of 5 inline rounds to 8", [](GfxCommandWriter& w) { w.WriteBlock("12345", 5, false); }, 104},
        {"block by address is a pointer", [](GfxCommandWriter& w) { w.WriteBlock("x", 1, true); }, 112},
    };
    for (const Step& step : steps)
    {
        step.write(writer);
        EXPECT_EQ(step.position, channel.GetWritePosition()) << step.what;
    }
}

TEST(GfxCommandStream, RecordingChannelNeverStreams)
{
    ThreadedStreamBuffer channel(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice);
    GfxCommandWriter writer(&channel);
    std::vector<uint8_t> block(1 << 20, 0x5a);
    writer.WriteBlock(block.data(), block.size(), false);
    EXPECT_EQ(block.size(), channel.GetWritePosition());
    ThreadedStreamBuffer bytes(channel.GetReadBuffer(), channel.GetCurrentSize());
    GfxCommandReader reader(&bytes);
    const void* data = reader.ReadBlockBegin(block.size(), false);
    EXPECT_EQ(0, memcmp(block.data(), data, block.size()));
    reader.ReadDataEnd();
}

// A small ring driven by one thread: writes, publishes, reads back, releases.
struct SmallRing
{
    explicit SmallRing(uint32_t size = 256) : ring(ThreadedStreamBuffer::kModeThreaded, size, kMemGfxDevice)
    {
    }
    ThreadedStreamBuffer ring;
    GfxCommandWriter writer{&ring};
    GfxCommandReader reader{&ring};
};

TEST(GfxCommandStream, SlotsNeverStraddleTheRingEnd)
{
    SmallRing r(1024);
    uint8_t filler[512] = {};
    r.writer.Write(uint32_t(10007));
    r.writer.WriteArray(filler, 508);
    r.writer.WriteArray(filler, 512);
    // The fields end exactly at the end of the ring.
    EXPECT_EQ(1024u, r.ring.GetWritePosition());
    r.writer.Flush();
    EXPECT_EQ(10007u, r.reader.Read<uint32_t>());
    r.reader.ReadArray<uint8_t>(508);
    r.reader.ReadArray<uint8_t>(512);
    r.reader.Release();
    // The next slot of any size starts at offset 0.
    r.writer.Write(uint32_t(10031));
    EXPECT_EQ(4u, r.ring.GetWritePosition());
    r.writer.WriteArray(filler, 500);
    r.writer.WriteArray(filler, 512);
    EXPECT_EQ(1016u, r.ring.GetWritePosition());
    r.writer.Flush();
    EXPECT_EQ(10031u, r.reader.Read<uint32_t>());
    r.reader.ReadArray<uint8_t>(500);
    r.reader.ReadArray<uint8_t>(512);
    r.reader.Release();
    // A 12-byte record passes the end by 4 bytes: it moves whole to offset 0.
    r.writer.Write(GfxCmdRecord_ImmediateVertex{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(12u, r.ring.GetWritePosition());
    r.writer.Flush();
    const GfxCmdRecord_ImmediateVertex vertex = r.reader.Read<GfxCmdRecord_ImmediateVertex>();
    EXPECT_EQ(3.0f, vertex.z);
    EXPECT_EQ(12u, r.ring.GetReadPosition());
}

TEST(GfxCommandStream, BlockOfHalfTheRingIsInlineOneMoreByteIsStreamed)
{
    struct Row
    {
        uint32_t size;
        uint32_t bytesAfterId;
    } rows[] = {
        {128, 128},         // inline: one slot
        {129, 4 + 128 + 4}, // streamed: size slot, a full chunk, one byte in a 4-byte slot
        {3, 4},             // inline, rounded up to 4
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.size);
        SmallRing r;
        std::vector<uint8_t> data(row.size);
        for (uint32_t i = 0; i < row.size; ++i)
            data[i] = static_cast<uint8_t>(i * 13 + 1);
        r.writer.WriteId(10079);
        r.writer.WriteBlock(data.data(), row.size, false);
        EXPECT_EQ(4 + row.bytesAfterId, r.ring.GetWriteTotal());
        EXPECT_EQ(10079u, r.reader.Read<uint32_t>());
        const void* read = r.reader.ReadBlockBegin(row.size, false);
        EXPECT_EQ(0, memcmp(data.data(), read, row.size));
        r.reader.ReadDataEnd();
        EXPECT_EQ(r.ring.GetWriteTotal(), r.ring.GetReadTotal());
    }
}

// Payloads larger than a ring piece go in chunks while the reader reads; they used to take one slot and
// could not pass at all.
TEST(GfxCommandStream, PayloadLargerThanTheRingPassesInChunks)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 256, kMemGfxDevice);
    std::vector<uint8_t> payload(5000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 31 + (i >> 7));
    std::thread writerThread(
        [&]
        {
            GfxCommandWriter writer(&ring);
            for (int repeat = 0; repeat < 3; ++repeat)
            {
                writer.WriteId(10155);
                writer.WritePayload(payload.data(), payload.size());
                writer.Flush();
            }
        });
    GfxCommandReader reader(&ring);
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        EXPECT_EQ(10155u, reader.Read<uint32_t>());
        const void* data = reader.ReadPayloadBegin(payload.size());
        EXPECT_EQ(0, memcmp(payload.data(), data, payload.size()));
        reader.ReadDataEnd();
    }
    writerThread.join();
}
} // namespace
