// The SDL2 device output on SDL's dummy driver (no sound hardware): the device's callback pulls whole
// blocks from the system, so the mix and the DSP clock move with the device, not with update.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

#include "Platform/Kits/Audio/AudioKit.h"

using namespace AudioKit;

TEST(AudioKitDevice, DeviceIdsHashTheNamesWithFnv1a)
{
    // Published FNV-1a test vectors.
    EXPECT_EQ(0x811c9dc5u, SdlDeviceOutput::DeviceId(""));
    EXPECT_EQ(0xe40c292cu, SdlDeviceOutput::DeviceId("a"));
    EXPECT_EQ(0xbf9cf968u, SdlDeviceOutput::DeviceId("foobar"));
}

TEST(AudioKitDevice, TheDeviceCallbackMixesBlocksThroughTheUnitGraph)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    System system;
    auto device = std::make_unique<SdlDeviceOutput>("");
    SdlDeviceOutput* output = device.get();
    ASSERT_EQ(kOk, system.setOutput(std::move(device)));
    const Result started = system.init(8);
    if (started != kOk)
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    // A unit at the top of the master group tells the test when the device has pulled four blocks, and
    // what it saw.
    std::promise<std::vector<float>> seen;
    std::atomic<int> blocks{0};
    DSP* probe = nullptr;
    ASSERT_EQ(kOk, system.createDSP(
                       [&](const float* in, float* out, int frames, int channels)
                       {
                           std::copy(in, in + frames * channels, out);
                           if (++blocks == 4)
                               seen.set_value(std::vector<float>(in, in + frames * channels));
                       },
                       &probe));
    ChannelGroup* master = nullptr;
    ASSERT_EQ(kOk, system.getMasterChannelGroup(&master));
    CreateSoundInfo info;
    info.channels = 1;
    info.defaultFrequency = kOutputRate;
    info.lengthFrames = 48000;
    info.pcmRead = [](float* out, uint32_t n) { std::fill(out, out + n, 0.5f); };
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, system.createSound(nullptr, kModeOpenUser | kModeLoopNormal, &info, &sound));
    Channel* channel = nullptr;
    ASSERT_EQ(kOk, system.playSound(sound, nullptr, true, &channel));
    ASSERT_EQ(kOk, master->addDSP(probe));
    ASSERT_EQ(kOk, channel->setPaused(false));
    const std::vector<float> block = seen.get_future().get();
    ASSERT_EQ(size_t(kBlockFrames) * kOutputChannels, block.size());
    // The fourth pull may still be returning; the clock (read under the system's lock) has its block.
    EXPECT_GE(output->BlocksPulled(), 3u);
    EXPECT_GE(system.getDSPClock64(), 4u * kBlockFrames) << "the device's pulls move the clock";
    const float pan = 0.70710678f;
    EXPECT_NEAR(0.5f * pan, block[100], 1e-6);
    EXPECT_NEAR(0.5f * pan, block[101], 1e-6);
    ASSERT_EQ(kOk, system.close());
}
