// The sound manager, sound handles and channel instances over a kit system of their own (no audio manager):
// sharing, non-blocking loads with pending channels, the parameter buffer, disposal, sample data, and
// handles copied on other threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Modules/Audio/Public/SoundManager.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"
#include "Runtime/Testing/LogCapture.h"

using namespace AudioKit;

namespace
{
std::vector<uint8_t> Bank(uint32_t frames, int16_t value, uint32_t subSounds = 1)
{
    std::vector<SoundBank::Pcm16Sound> sounds(subSounds);
    for (uint32_t i = 0; i < subSounds; ++i)
    {
        sounds[i].rate = 48000;
        sounds[i].samples.assign(frames, int16_t(value + int16_t(i)));
    }
    return SoundBank::WritePcm16(sounds);
}
} // namespace

// A kit system whose files come from memory, a held file waiting for the test's word.
struct SoundManagerFixture : ::testing::Test
{
    System system;
    std::vector<uint8_t> bank = Bank(1000, 8192);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::unique_ptr<SoundManager> manager;

    void SetUp() override
    {
        system.setFileHooks(FileHooks{
            [this](const std::string& path, std::vector<uint8_t>& bytes, uint64_t offset, uint64_t length)
            {
                if (path == "held")
                    released.wait();
                if (path == "missing")
                    return false;
                if (offset > bank.size() || length > bank.size() - offset)
                    return false;
                bytes.assign(bank.begin() + long(offset),
                             length == 0 ? bank.end() : bank.begin() + long(offset + length));
                return true;
            }});
        ASSERT_EQ(kOk, system.init(32));
        manager = std::make_unique<SoundManager>(system);
        ASSERT_EQ(manager.get(), GetSoundManagerPtr());
    }
    void TearDown() override
    {
        release_once();
        manager.reset();
        EXPECT_EQ(nullptr, GetSoundManagerPtr());
    }
    void release_once()
    {
        if (!releasedOnce)
            release.set_value();
        releasedOnce = true;
    }
    bool releasedOnce = false;

    static StreamedResource Resource(const char* path)
    {
        StreamedResource r;
        r.m_Source = path;
        r.m_Offset = 0;
        r.m_Size = 0;
        return r;
    }
};

TEST_F(SoundManagerFixture, OwnersOfOneResourceShareOneInstanceUntilTheLastHandleGoes)
{
    const uint32_t mode = kModeCreateSample | kMode3D;
    SoundHandle a = manager->GetHandle(Resource("bank"), -1, mode, 0, nullptr);
    SoundHandle b = manager->GetHandle(Resource("bank"), -1, mode, 0, nullptr);
    SoundHandle other = manager->GetHandle(Resource("bank"), -1, mode | kModeCreateStream, 0, nullptr);
    ASSERT_FALSE(a.IsNull());
    EXPECT_EQ(a.Get(), b.Get()) << "same resource, sub-sound and mode";
    EXPECT_NE(a.Get(), other.Get()) << "another mode";
    EXPECT_EQ(SoundHandle::kLoadStateLoaded, a->GetLoadState());
    EXPECT_EQ(1000u, a->GetLengthPCM());
    EXPECT_EQ(1, a->GetNumChannels());
    EXPECT_FLOAT_EQ(48000.0f, a->GetFrequency());
    EXPECT_NEAR(1000.0f / 48.0f, a->GetLengthMS(), 1e-3);
    EXPECT_EQ(2u, manager->GetLoadedCount());

    a.Release();
    manager->Update();
    EXPECT_FALSE(b.IsNull()) << "the other owner keeps it";
    EXPECT_EQ(2u, manager->GetLoadedCount());
    b.Release();
    EXPECT_EQ(1u, manager->GetDisposedCount()) << "the last handle disposes it";
    manager->Update();
    EXPECT_EQ(0u, manager->GetDisposedCount());
    EXPECT_EQ(1u, manager->GetLoadedCount());
}

TEST_F(SoundManagerFixture, APendingChannelBuffersItsSettingsAndStartsWhenTheLoadEnds)
{
    LogCapture log;
    SoundHandle handle =
        manager->GetHandle(Resource("held"), -1, kModeCreateSample | kModeNonBlocking | kMode3D, 0, nullptr);
    ASSERT_FALSE(handle.IsNull());
    EXPECT_EQ(SoundHandle::kLoadStateOpeningContainer, handle->GetLoadState());
    EXPECT_EQ(0.0f, handle->GetLengthMS()) << "nothing answers while loading";
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kOk, system.createChannelGroup("sources", &group));

    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_FALSE(channel.IsNull());
    EXPECT_EQ(nullptr, channel->GetKitChannel());
    channel->set3DMinMaxDistance(-5.0f, 2.0f);
    channel->set3DSpread(400.0f);
    channel->set3DPanLevel(-1.0f);
    channel->setChannelGroup(group);
    channel->SetPositionPCM(300);
    channel->setDelay(SoundChannelInstance::kDelayDSPClockStart, 0, 4096);
    channel->setPan(-0.5f);
    channel->m_Volume = 0.25f;
    channel->m_Pitch = 2.0f;
    channel->m_Paused = false;
    bool playing = true, isVirtual = false;
    uint32_t position = 0;
    EXPECT_EQ(kOk, channel->isPlaying(&playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(kOk, channel->isVirtual(&isVirtual));
    EXPECT_TRUE(isVirtual);
    EXPECT_EQ(kOk, channel->GetPositionPCM(&position));
    EXPECT_EQ(300u, position);
    const SoundChannelInstance::ParameterBuffer& buffer = channel->GetBuffer();
    EXPECT_EQ(-5.0f, buffer.minDistance) << "the buffer keeps the caller's values";
    EXPECT_EQ(400.0f, buffer.spread);
    EXPECT_NE(0u, buffer.dirty & SoundChannelInstance::kDirtyAny);

    release_once();
    ASSERT_EQ(kOk, system.waitForOpens());
    manager->Update();
    EXPECT_EQ(SoundHandle::kLoadStateLoaded, handle->GetLoadState());
    EXPECT_EQ(1u, manager->GetLoadedCount());
    Channel* kit = channel->GetKitChannel();
    ASSERT_NE(nullptr, kit);
    EXPECT_EQ(0u, buffer.dirty) << "every buffered value was sent";
    EXPECT_EQ(0, log.Count("Error executing")) << "(-5, 2) reaches the kit as (0, 2), spread 400 as 360";
    uint64_t start = 0, end = 0;
    EXPECT_EQ(kOk, kit->getDelay(&start, &end));
    EXPECT_EQ(4096u, start);
    EXPECT_EQ(kOk, kit->getPosition(&position));
    EXPECT_EQ(300u, position);
    ChannelGroup* kitGroup = nullptr;
    EXPECT_EQ(kOk, kit->getChannelGroup(&kitGroup));
    EXPECT_EQ(group, kitGroup);
    float volume = 0, frequency = 0;
    bool paused = true;
    kit->getVolume(&volume);
    kit->getFrequency(&frequency);
    kit->getPaused(&paused);
    EXPECT_FLOAT_EQ(0.25f, volume);
    EXPECT_FLOAT_EQ(96000.0f, frequency);
    EXPECT_FALSE(paused);

    // Settings made now go straight to the kit.
    channel->SetPositionPCM(10);
    EXPECT_EQ(kOk, kit->getPosition(&position));
    EXPECT_EQ(10u, position);
}

TEST_F(SoundManagerFixture, ChannelsEndInsideTheKitsUpdateOrWhenStopped)
{
    SoundHandle handle = manager->GetHandle(Resource("bank"), -1, kModeCreateSample, 0, nullptr);
    SoundChannel running = handle.CreateChannel(false);
    SoundChannel stopped = handle.CreateChannel(true);
    ASSERT_FALSE(running.IsNull());
    ASSERT_FALSE(stopped.IsNull());
    EXPECT_EQ(2u, handle->GetChannelCount());
    int ownerCalls = 0;
    running->setCallback([&](Channel*) { ++ownerCalls; });
    stopped->Stop();
    EXPECT_FALSE(stopped.IsNull()) << "the kit reports the end inside its update";
    ASSERT_EQ(kOk, system.renderBlocks(2)); // 1000 frames: the running channel ends
    EXPECT_FALSE(running.IsNull());
    ASSERT_EQ(kOk, system.update());
    EXPECT_TRUE(running.IsNull());
    EXPECT_TRUE(stopped.IsNull());
    EXPECT_EQ(1, ownerCalls);
    EXPECT_EQ(0u, handle->GetChannelCount());
    EXPECT_EQ(0u, manager->GetChannelCount());

    // A pending channel stopped is destroyed at once.
    SoundHandle held =
        manager->GetHandle(Resource("held"), -1, kModeCreateSample | kModeNonBlocking, 0, nullptr);
    SoundChannel pending = held.CreateChannel(true);
    ASSERT_FALSE(pending.IsNull());
    SoundChannel copy = pending;
    pending->Stop();
    EXPECT_TRUE(pending.IsNull());
    EXPECT_TRUE(copy.IsNull());
}

TEST_F(SoundManagerFixture, FailedLoadsDisposedSoundsAndInstancesPerChannel)
{
    LogCapture log;
    SoundHandle failed =
        manager->GetHandle(Resource("missing"), -1, kModeCreateSample | kModeNonBlocking, 0, nullptr);
    ASSERT_FALSE(failed.IsNull());
    ASSERT_EQ(kOk, system.waitForOpens());
    failed->UpdateLoadState();
    EXPECT_EQ(SoundHandle::kLoadStateFailed, failed->GetLoadState());
    EXPECT_TRUE(failed.CreateChannel(false).IsNull());
    EXPECT_EQ(0, log.Count("could not be played")) << "a failed sound plays nothing, silently";
    manager->Update();
    EXPECT_TRUE(failed.IsNull()) << "the update that found the failure destroyed it";
    EXPECT_TRUE(failed.CreateChannel(false).IsNull());

    // A blocking open that fails names the resource.
    SoundHandle broken = manager->GetHandle(Resource("missing"), -1, kModeCreateSample, 0, nullptr);
    EXPECT_TRUE(broken.IsNull());
    EXPECT_EQ(1, log.Count("Error: Cannot create the kit sound for resource missing"));

    // One instance per playing channel: a second play while the first runs opens the resource again.
    SoundHandle shared = manager->GetHandle(Resource("bank"), -1, kModeCreateSample,
                                            SoundHandle::kFlagInstancePerChannel, nullptr);
    SoundHandle first = shared;
    SoundChannel one = first.CreateChannel(false);
    SoundHandle second = shared;
    SoundChannel two = second.CreateChannel(false);
    ASSERT_FALSE(one.IsNull());
    ASSERT_FALSE(two.IsNull());
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(2u, first->GetRingSize());
    bool playing = false;
    two->isPlaying(&playing);
    EXPECT_TRUE(playing);

    // Disposed by its clip going: channels stop, handles answer null, playing it again is refused.
    SoundHandle::Instance* instance = first.Get();
    SoundHandle keep = first;
    instance->Dispose();
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(keep.IsNull());
    EXPECT_EQ(1u, second->GetRingSize()) << "it left the ring";
    manager->FlushDisposedSounds();
    EXPECT_TRUE(one.IsNull());
}

TEST_F(SoundManagerFixture, SampleDataIsCopiedClampedAndRefusedForStreams)
{
    LogCapture log;
    SoundHandle handle = manager->GetHandle(Resource("bank"), -1, kModeCreateSample, 0, nullptr);
    std::vector<float> data(1200, -2.0f);
    ASSERT_TRUE(handle->GetData(data.data(), 1200, 0));
    EXPECT_EQ(1, log.Count("Data longer than the AudioClip: [UNLOADED]. 1000 sample(s) copied"));
    EXPECT_FLOAT_EQ(0.25f, data[999]);
    EXPECT_FLOAT_EQ(-2.0f, data[1000]) << "nothing past the sound's length";

    // A full-scale 1.0 stays 1.0 (an integer sample would wrap it to the most negative value); values
    // beyond saturate, NaN becomes silence.
    const float in[4] = {1.0f, 1.5f, -3.0f, std::nanf("")};
    ASSERT_TRUE(handle->SetData(in, 4, 998));
    EXPECT_EQ(0, log.Count("Data too long to fit the audioclip")) << "4 frames at 998 wrap to the start";
    float out[4] = {};
    ASSERT_TRUE(handle->GetData(out, 2, 998));
    EXPECT_EQ(1.0f, out[0]);
    EXPECT_EQ(1.0f, out[1]);
    ASSERT_TRUE(handle->GetData(out, 2, 0));
    EXPECT_EQ(-1.0f, out[0]);
    EXPECT_EQ(0.0f, out[1]);

    SoundHandle stream = manager->GetHandle(Resource("bank"), -1, kModeCreateStream, 0, nullptr);
    EXPECT_FALSE(stream->SetData(in, 4, 0));
    EXPECT_EQ(1, log.Count("Cannot set data on streamed samples."));
    EXPECT_FALSE(stream->GetData(out, 4, 0));
    EXPECT_EQ(1, log.Count("Cannot get data from streamed samples."));
}

TEST_F(SoundManagerFixture, HandlesAreCopiedAndDroppedOnOtherThreadsAndInstancesMadeOnTheLoadingThread)
{
    SoundHandle handle = manager->GetHandle(Resource("bank"), -1, kModeCreateSample, 0, nullptr);
    // Four threads copy and drop the handle; the main thread's reference keeps the sound.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [copy = handle]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    SoundHandle inner = copy;
                    SoundHandle again(inner);
                    again = inner;
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(handle.IsNull());
    EXPECT_EQ(1u, manager->GetLoadedCount());

    // The loading thread makes an instance around a new kit sound; the main thread integrates it.
    SoundHandle::Instance* made = nullptr;
    Result result = kErrInvalidParam;
    std::thread loader([&]
                       { result = CreateSoundInstance(&made, "bank", kModeCreateSample, nullptr, 0, 0); });
    loader.join();
    ASSERT_EQ(kOk, result);
    StreamedResource other = Resource("bank");
    other.m_Offset = 0;
    other.m_Size = bank.size();
    SoundHandle integrated =
        manager->IntegrateKitSound(made, other, 0, -1, SoundHandle::kLoadStateOpeningContainer);
    EXPECT_EQ(SoundHandle::kLoadStateLoaded, integrated->GetLoadState());
    EXPECT_EQ(1000u, integrated->GetLengthPCM());
    EXPECT_EQ(2u, manager->GetLoadedCount());
}
