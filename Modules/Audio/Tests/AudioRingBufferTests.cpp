// The video audio queue: its capacity, overflow, whole frames across the end of the data for channel counts
// that are not powers of two (against a plain queue as the model), and one writer and one reader thread.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <thread>
#include <vector>

#include "Modules/Audio/Public/AudioRingBuffer.h"

TEST(AudioRingBuffer, CapacityIsThePowerOfTwoBelowEightBytesPerSampleSecond)
{
    struct Row
    {
        uint32_t channels, rate, capacity;
    };
    for (const Row& row :
         {Row{2, 48000, 524288}, Row{1, 8000, 32768}, Row{6, 44100, 2097152}, Row{0, 48000, 0}})
    {
        AudioRingBuffer ring(row.channels, row.rate);
        EXPECT_EQ(row.capacity, ring.GetCapacityBytes()) << row.channels << " × " << row.rate;
    }
    EXPECT_EQ(65536u, AudioRingBuffer(2, 48000).FreeFrames());
}

TEST(AudioRingBuffer, OverflowKeepsWhatFitsInWholeFrames)
{
    AudioRingBuffer ring(2, 48000);
    std::vector<float> frames(2 * 65536, 0.25f);
    ASSERT_EQ(2u * 59536, ring.Write(frames.data(), 59536));
    EXPECT_EQ(6000u, ring.FreeFrames());
    EXPECT_EQ(2u * 6000, ring.Write(frames.data(), 10000)) << "8000 samples did not fit";
    EXPECT_EQ(0u, ring.FreeFrames());
    EXPECT_EQ(0u, ring.Write(frames.data(), 1));
}

TEST(AudioRingBuffer, FramesOfThreeAndFiveChannelsStayWholeAcrossTheEnd)
{
    for (uint32_t channels : {3u, 5u})
    {
        // 8 × channels × 1000 − 1 bytes: a capacity that is no multiple of the frame size.
        AudioRingBuffer ring(channels, 1000);
        ASSERT_NE(0u, ring.GetCapacityBytes() % (channels * 4));
        std::deque<float> model;
        std::mt19937 random(channels);
        float next = 0.0f;
        std::vector<float> in, out;
        for (int round = 0; round < 400; ++round)
        {
            const uint32_t writeFrames = random() % 700;
            in.resize(size_t(writeFrames) * channels);
            for (float& v : in)
                v = next++;
            const uint32_t written = ring.Write(in.data(), writeFrames);
            ASSERT_EQ(0u, written % channels);
            model.insert(model.end(), in.begin(), in.begin() + written);
            next -= float(in.size() - written); // the samples that did not fit are sent again
            const uint32_t readSamples = random() % 2000;
            out.assign(readSamples, -1.0f);
            const uint32_t read = ring.Read(out.data(), readSamples);
            ASSERT_EQ(0u, read % channels) << "whole frames only";
            ASSERT_LE(read, readSamples);
            for (uint32_t i = 0; i < read; ++i)
            {
                ASSERT_EQ(model.front(), out[i]) << channels << " channels, round " << round;
                model.pop_front();
            }
            ASSERT_EQ(model.size() * 4, ring.FilledBytes());
        }
        // Skipping passes whole frames too.
        const size_t before = model.size() / channels;
        const uint32_t skipped = ring.Skip(3);
        EXPECT_EQ(std::min<size_t>(3, before), skipped);
        model.erase(model.begin(), model.begin() + long(skipped * channels));
        out.assign(model.size(), 0.0f);
        ASSERT_EQ(model.size(), ring.Read(out.data(), uint32_t(out.size())));
        EXPECT_TRUE(std::equal(model.begin(), model.end(), out.begin()));
    }
}

TEST(AudioRingBuffer, OneWriterThreadAndOneReaderThreadPassEveryFrameInOrder)
{
    constexpr uint32_t kChannels = 3, kFrames = 200000;
    AudioRingBuffer ring(kChannels, 2000);
    std::thread writer(
        [&]
        {
            std::mt19937 random(5);
            std::vector<float> chunk;
            uint32_t sent = 0;
            while (sent < kFrames)
            {
                const uint32_t n = std::min<uint32_t>(kFrames - sent, 1 + random() % 500);
                chunk.resize(size_t(n) * kChannels);
                for (uint32_t f = 0; f < n; ++f)
                    for (uint32_t c = 0; c < kChannels; ++c)
                        chunk[f * kChannels + c] = float(sent + f) + 0.25f * float(c);
                sent += ring.Write(chunk.data(), n) / kChannels;
                std::this_thread::yield();
            }
        });
    std::vector<float> block(1024 * kChannels);
    uint32_t received = 0;
    bool inOrder = true;
    while (received < kFrames)
    {
        const uint32_t got = ring.Read(block.data(), uint32_t(block.size())) / kChannels;
        for (uint32_t f = 0; f < got; ++f)
            for (uint32_t c = 0; c < kChannels; ++c)
                inOrder = inOrder && block[f * kChannels + c] == float(received + f) + 0.25f * float(c);
        received += got;
        if (got == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(0u, ring.FilledBytes());
}
