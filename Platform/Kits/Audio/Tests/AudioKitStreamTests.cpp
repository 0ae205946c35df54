// Streamed sounds: the stream thread decodes ahead into a ring that the mixer reads; on a device-less output
// the mixer waits for it, so a stream mixes to exactly the samples of the same sound decoded whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "Platform/Kits/Audio/AudioKit.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"

using namespace AudioKit;

namespace
{
// Noise in a container: every frame differs, so a frame read out of place shows.
std::vector<uint8_t> NoiseBank(uint32_t channels, uint32_t rate, uint32_t frames, uint32_t loopStart,
                               uint32_t loopEnd, unsigned seed)
{
    SoundBank::Pcm16Sound sound;
    sound.channels = channels;
    sound.rate = rate;
    sound.loopStart = loopStart;
    sound.loopEnd = loopEnd;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-20000, 20000);
    for (uint32_t i = 0; i < frames * channels; ++i)
        sound.samples.push_back(int16_t(value(random)));
    return SoundBank::WritePcm16({sound});
}

struct KitRun
{
    System system;
    MemorySinkOutput* sink = nullptr;

    KitRun()
    {
        auto out = std::make_unique<MemorySinkOutput>();
        sink = out.get();
        system.setOutput(std::move(out));
        EXPECT_EQ(kOk, system.init(16));
    }

    Sound* Open(const std::vector<uint8_t>& bytes, uint32_t mode)
    {
        CreateSoundInfo info;
        info.length = bytes.size();
        Sound* sound = nullptr;
        EXPECT_EQ(kOk, system.createSound(reinterpret_cast<const char*>(bytes.data()), kModeOpenMemory | mode,
                                          &info, &sound));
        return sound;
    }
};

// Plays the bytes as one channel (looping or not, at a pitch), renders `blocks` blocks and moves the position
// to `seekFrame` after `seekBlock` blocks (when seekBlock ≥ 0).
std::vector<float> Mix(const std::vector<uint8_t>& bytes, uint32_t mode, bool loop, float pitch, int blocks,
                       int seekBlock, uint32_t seekFrame)
{
    KitRun run;
    Sound* sound = run.Open(bytes, mode);
    if (sound == nullptr)
        return {};
    Channel* channel = nullptr;
    EXPECT_EQ(kOk, run.system.playSound(sound, nullptr, true, &channel));
    EXPECT_EQ(kOk, channel->setMode(loop ? kModeLoopNormal : kModeLoopOff));
    float frequency = 0.0f;
    channel->getFrequency(&frequency);
    EXPECT_EQ(kOk, channel->setFrequency(frequency * pitch));
    EXPECT_EQ(kOk, channel->setPaused(false));
    for (int b = 0; b < blocks; ++b)
    {
        if (b == seekBlock)
        {
            EXPECT_EQ(kOk, channel->setPosition(seekFrame));
        }
        EXPECT_EQ(kOk, run.system.renderBlocks(1));
    }
    run.system.update();
    return run.sink->Samples();
}
} // namespace

TEST(AudioKitStream, StreamsMixToTheSamplesOfTheSoundDecodedWhole)
{
    struct Row
    {
        const char* name;
        uint32_t channels, rate, frames, loopStart, loopEnd;
        bool loop;
        float pitch;
        int seekBlock;
        uint32_t seekFrame;
    };
    // Longer than the ring (16384 frames), looping across its wrap, at pitches that read more and fewer
    // frames than a block, with a seek midway; and a short sound that ends inside a block.
    const Row rows[] = {
        {"mono, once", 1, 48000, 40000, 0, 0, false, 1.0f, -1, 0},
        {"stereo 44.1 kHz, looped inside", 2, 44100, 30000, 5000, 21000, true, 1.7f, -1, 0},
        {"mono 22.05 kHz, looped whole, slow", 1, 22050, 9000, 0, 0, true, 0.45f, -1, 0},
        {"stereo, seek", 2, 48000, 50000, 0, 0, false, 1.0f, 20, 31000},
        {"mono, short, fast", 1, 32000, 700, 0, 0, false, 2.9f, -1, 0},
    };
    unsigned seed = 1;
    for (const Row& row : rows)
    {
        const std::vector<uint8_t> bytes =
            NoiseBank(row.channels, row.rate, row.frames, row.loopStart, row.loopEnd, seed++);
        const int blocks = 90; // about two seconds
        const std::vector<float> whole =
            Mix(bytes, kModeCreateSample, row.loop, row.pitch, blocks, row.seekBlock, row.seekFrame);
        const std::vector<float> streamed =
            Mix(bytes, kModeCreateStream, row.loop, row.pitch, blocks, row.seekBlock, row.seekFrame);
        ASSERT_EQ(size_t(blocks) * kBlockFrames * 2, whole.size()) << row.name;
        ASSERT_EQ(whole.size(), streamed.size()) << row.name;
        size_t differing = 0, nonZero = 0;
        for (size_t i = 0; i < whole.size(); ++i)
        {
            differing += whole[i] != streamed[i] ? 1 : 0;
            nonZero += whole[i] != 0.0f ? 1 : 0;
        }
        EXPECT_EQ(0u, differing) << row.name;
        EXPECT_GT(nonZero, 0u) << row.name;
    }
}

TEST(AudioKitStream, OneChannelPlaysAStreamAndItsPositionIsTheSoundsFrame)
{
    KitRun run;
    const std::vector<uint8_t> bytes = NoiseBank(1, 48000, 40000, 0, 0, 7);
    Sound* stream = run.Open(bytes, kModeCreateStream);
    ASSERT_NE(nullptr, stream);
    uint32_t frames = 0;
    ASSERT_EQ(kOk, stream->getLength(&frames));
    EXPECT_EQ(40000u, frames);
    float* data = nullptr;
    uint32_t locked = 0;
    EXPECT_EQ(kErrUnsupported, stream->lock(0, 10, &data, &locked)) << "a stream has no samples to lock";

    Channel *first = nullptr, *second = nullptr;
    ASSERT_EQ(kOk, run.system.playSound(stream, nullptr, false, &first));
    ASSERT_EQ(kOk, run.system.renderBlocks(3));
    uint32_t position = 0;
    ASSERT_EQ(kOk, first->getPosition(&position));
    EXPECT_EQ(3u * kBlockFrames, position);
    ASSERT_EQ(kOk, first->setPosition(30000));
    EXPECT_EQ(kOk, first->getPosition(&position));
    EXPECT_EQ(30000u, position);
    ASSERT_EQ(kOk, run.system.renderBlocks(1));
    EXPECT_EQ(kOk, first->getPosition(&position));
    EXPECT_EQ(30000u + kBlockFrames, position);

    // Playing the stream again takes it over from the start; the first channel has ended.
    ASSERT_EQ(kOk, run.system.playSound(stream, nullptr, false, &second));
    ASSERT_EQ(kOk, run.system.renderBlocks(1));
    bool playing = true;
    first->isPlaying(&playing);
    EXPECT_FALSE(playing);
    ASSERT_EQ(kOk, second->getPosition(&position));
    EXPECT_EQ(uint32_t(kBlockFrames), position);
    ASSERT_EQ(kOk, second->isPlaying(&playing));
    EXPECT_TRUE(playing);

    // Released while it plays: the channel stops, the mixer goes on.
    ASSERT_EQ(kOk, stream->release());
    ASSERT_EQ(kOk, run.system.renderBlocks(2));
    second->isPlaying(&playing);
    EXPECT_FALSE(playing);
    const std::vector<float>& out = run.sink->Samples();
    EXPECT_EQ(0.0f, out.back());
}

TEST(AudioKitStream, ManyStreamsAtOnceAndNonBlockingStreamOpens)
{
    // Eight streams at different pitches share the stream thread; each against its own whole-decoded mix.
    KitRun streamed, whole;
    std::vector<std::vector<uint8_t>> banks;
    for (unsigned i = 0; i < 8; ++i)
        banks.push_back(NoiseBank(1 + i % 2, 24000 + 3000 * i, 20000 + 1000 * i, 0, 0, 100 + i));
    for (KitRun* run : {&streamed, &whole})
        for (size_t i = 0; i < banks.size(); ++i)
        {
            const uint32_t mode = run == &streamed ? uint32_t(kModeCreateStream) |
                                                         (i % 3 == 0 ? uint32_t(kModeNonBlocking) : 0u)
                                                   : uint32_t(kModeCreateSample);
            Sound* sound = run->Open(banks[i], mode | kModeLoopNormal);
            ASSERT_NE(nullptr, sound);
            if ((mode & kModeNonBlocking) != 0)
            {
                ASSERT_EQ(kOk, run->system.waitForOpens());
            }
            Channel* channel = nullptr;
            ASSERT_EQ(kOk, run->system.playSound(sound, nullptr, false, &channel));
            channel->setVolume(0.1f);
            float frequency = 0;
            channel->getFrequency(&frequency);
            channel->setFrequency(frequency * (0.5f + 0.3f * float(i)));
        }
    ASSERT_EQ(kOk, streamed.system.renderBlocks(60));
    ASSERT_EQ(kOk, whole.system.renderBlocks(60));
    EXPECT_EQ(whole.sink->Samples(), streamed.sink->Samples());
}
