// The video audio bridge: ring capacity, overflow, the mixer-side fill with its fades at start, underrun
// and drop (against the raised-cosine gains computed here), and the unit adding the video's audio to a
// group of a kit system.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/Audio/Public/VideoAudioData.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
double FadeGain(int i)
{
    return 0.5 - 0.5 * std::cos(double(i) * M_PI / 64.0);
}
} // namespace

TEST(VideoAudioData, CapacityAndOverflow)
{
    EXPECT_EQ(524288u, VideoAudioData(2, 48000).GetRing().GetCapacityBytes());
    EXPECT_EQ(65536u, VideoAudioData(2, 48000).GetFreeFrames());
    EXPECT_EQ(32768u, VideoAudioData(1, 8000).GetRing().GetCapacityBytes());
    VideoAudioData data(2, 48000);
    std::vector<float> frames(2 * 59536, 0.1f);
    ASSERT_TRUE(data.PushSamples(frames.data(), 59536));
    EXPECT_EQ(6000u, data.GetFreeFrames());
    LogCapture capture;
    std::vector<float> more(2 * 10000, 0.2f);
    EXPECT_TRUE(data.PushSamples(more.data(), 10000));
    EXPECT_TRUE(
        capture.Has("VideoPlayback audio buffer overflow.  8000 sample frames discarded.", kLogModeWarning));
    EXPECT_EQ(0u, data.GetFreeFrames());
    data.SetDetached();
    EXPECT_FALSE(data.PushSamples(more.data(), 1));
}

TEST(VideoAudioData, StartsAfterSilenceFadesInAndFadesOutWhenTheRingRunsDry)
{
    VideoAudioData data(1, 48000);
    std::vector<float> ones(100, 1.0f);
    ASSERT_TRUE(data.PushSamples(ones.data(), 100));
    std::vector<float> out(512, -1.0f);
    data.FillOutput(out.data(), out.size());
    // 64 frames of silence, the 100 frames faded in over 64 and out over their last 64, then silence.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(0.0f, out[size_t(i)]) << i;
    for (int k = 0; k < 100; ++k)
    {
        const double in = k < 64 ? FadeGain(k) : 1.0;
        const double fadeOut = k >= 36 ? FadeGain(63 - (k - 36)) : 1.0;
        EXPECT_NEAR(in * fadeOut, out[size_t(64 + k)], 1e-6) << k;
    }
    for (size_t i = 164; i < out.size(); ++i)
        EXPECT_EQ(0.0f, out[i]) << i;
    EXPECT_TRUE(data.IsFadedOut());

    // Once faded in, a block that the ring fills whole plays as it is.
    std::vector<float> lots(2000, 0.5f);
    data.PushSamples(lots.data(), 2000);
    data.FillOutput(out.data(), out.size()); // silence, then the fade-in
    EXPECT_FALSE(data.IsFadedOut());
    data.FillOutput(out.data(), out.size());
    EXPECT_EQ(std::vector<float>(512, 0.5f), out);
}

TEST(VideoAudioData, ADropFadesOutTheFirstDroppedFramesAndSkipsTheRest)
{
    VideoAudioData data(1, 48000);
    std::vector<float> warm(2000, 0.5f);
    data.PushSamples(warm.data(), 2000);
    std::vector<float> out(512);
    data.FillOutput(out.data(), out.size());
    data.FillOutput(out.data(), out.size());
    data.FillOutput(out.data(), out.size()); // 2000 - 64 - 512 - 512 = 912 frames left
    EXPECT_FALSE(data.IsFadedOut());
    data.DropBuffered();
    data.FillOutput(out.data(), out.size());
    for (int j = 0; j < 64; ++j)
        EXPECT_NEAR(0.5 * FadeGain(63 - j), out[size_t(j)], 1e-6) << j;
    for (size_t i = 64; i < out.size(); ++i)
        EXPECT_EQ(0.0f, out[i]) << "the rest is skipped, the ring is dry";
    EXPECT_EQ(0u, data.GetRing().FilledBytes());
}

TEST(VideoAudioData, TheUnitAddsTheVideosAudioToItsGroup)
{
    AudioKit::System system;
    ASSERT_EQ(AudioKit::kOk, system.init(8));
    AudioKit::ChannelGroup* master = nullptr;
    ASSERT_EQ(AudioKit::kOk, system.getMasterChannelGroup(&master));
    VideoAudioData data(1, 48000);
    ASSERT_TRUE(data.Init(system, *master));
    std::vector<float> tone(4096, 0.25f);
    data.PushSamples(tone.data(), 4096);
    ASSERT_EQ(AudioKit::kOk, system.renderBlocks(2));
    const auto* sink = dynamic_cast<const AudioKit::MemorySinkOutput*>(system.getOutput());
    ASSERT_NE(nullptr, sink);
    const std::vector<float>& samples = sink->Samples();
    ASSERT_EQ(2u * 2048u, samples.size());
    EXPECT_EQ(0.0f, samples[2 * 63]);
    EXPECT_NEAR(0.25 * FadeGain(1), samples[2 * 65 + 1], 1e-6) << "mono reaches both sides";
    EXPECT_NEAR(0.25, samples[2 * 1500], 1e-6);
    data.Cleanup();
    system.close();
}
