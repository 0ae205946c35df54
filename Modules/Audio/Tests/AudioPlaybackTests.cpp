// Sources playing through a running audio manager on the virtual clock: a delayed start lands on the exact
// output sample, the player's pause holds the channel where it was, and a stopped source leaves silence.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Utilities/Clock.h"

class AudioPlaybackTest : public StoredObjectTest
{
  protected:
    AudioPlaybackTest() : StoredObjectTest("audio-playback") {}

    void SetUp() override
    {
        StoredObjectTest::SetUp();
        m_PreviousClock = SetClock(&m_Clock);
        m_Manager = NewObject<AudioManager>();
        m_Manager->Reset();
        GameManagerTable::SetManager(kManagerSlotAudioManager, m_Manager);
        ASSERT_TRUE(m_Manager->InitKit());
    }
    void TearDown() override
    {
        m_Manager->CloseKit();
        GameManagerTable::SetManager(kManagerSlotAudioManager, nullptr);
        SetClock(m_PreviousClock);
        StoredObjectTest::TearDown();
    }

    // A clip of `frames` samples of the constant value at 48 kHz, its container in a file of the folder.
    AudioClip* ConstantClip(int16_t value, uint32_t frames)
    {
        SoundBank::Pcm16Sound pcm;
        pcm.samples.assign(frames, value);
        const std::vector<uint8_t> bank = SoundBank::WritePcm16({pcm});
        const std::string path = m_Folder + "/constant.resource";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, f);
        std::fwrite(bank.data(), 1, bank.size(), f);
        std::fclose(f);
        AudioClip* clip = NewObject<AudioClip>();
        SampleClip::Description d;
        d.frequency = 48000;
        d.resource.m_Source = path.c_str();
        d.resource.m_Size = bank.size();
        clip->SetDescription(d);
        EXPECT_TRUE(clip->LoadAudioData());
        return clip;
    }

    void Frame(uint64_t milliseconds)
    {
        m_Clock.AdvanceMilliseconds(milliseconds);
        m_Manager->Update();
    }

    float Left(size_t frame) const { return m_Manager->GetMemorySink()->Samples().at(2 * frame); }

    VirtualClock m_Clock;
    Clock* m_PreviousClock = nullptr;
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioPlaybackTest, DelayedStartLandsOnTheExactSampleAndPauseHoldsTheChannel)
{
    AudioClip* clip = ConstantClip(16384, 96000);
    AudioSource* source = NewObject<AudioSource>();
    source->Reset(); // 2D
    source->SetClip(clip);
    Frame(100); // four blocks rendered before the play: the clock is 4096
    ASSERT_EQ(4096u, m_Manager->GetDSPClock());
    source->Play(0.5);
    Frame(1000);
    EXPECT_EQ(4096u + 24000u, source->GetStartDSPClock());
    const float level = 0.5f * float(std::cos(M_PI / 4));
    EXPECT_EQ(0.0f, Left(4096 + 23999));
    EXPECT_NEAR(level, Left(4096 + 24000), 1e-6);
    EXPECT_NEAR(level, Left(m_Manager->GetDSPClock() - 1), 1e-6);

    // Paused: the blocks of the pause are silent, and the sound goes on from where it was.
    m_Manager->SetPause(true);
    const uint64_t pausedAt = m_Manager->GetDSPClock();
    Frame(500);
    EXPECT_EQ(0.0f, Left(pausedAt));
    EXPECT_EQ(0.0f, Left(m_Manager->GetDSPClock() - 1));
    uint32_t position = 0;
    ASSERT_NE(nullptr, source->GetMainChannel());
    source->GetMainChannel()->getPosition(&position);
    EXPECT_EQ(uint32_t(pausedAt - (4096 + 24000)), position);
    m_Manager->SetPause(false);
    const uint64_t resumedAt = m_Manager->GetDSPClock();
    Frame(100);
    EXPECT_NEAR(level, Left(resumedAt), 1e-6);

    // The source's own output, read back from its group.
    std::vector<float> output(4);
    ASSERT_TRUE(source->GetOutputData(output.data(), 4, 1));
    EXPECT_NEAR(level, output[3], 1e-6);
    std::vector<float> spectrum(64);
    EXPECT_TRUE(source->GetSpectrumData(spectrum.data(), 64, 0, 3));
    EXPECT_FALSE(source->GetSpectrumData(spectrum.data(), 64, 0, 9)) << "an unknown window is refused";

    // Stopped: silence from the next block on.
    source->Stop(true);
    const uint64_t stoppedAt = m_Manager->GetDSPClock();
    Frame(100);
    EXPECT_EQ(0.0f, Left(stoppedAt));
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioPlaybackTest, BadDelaysStartAtOnce)
{
    AudioClip* clip = ConstantClip(8192, 48000);
    for (double delay : {-5.0, std::nan(""), 0.0})
    {
        AudioSource* source = NewObject<AudioSource>();
        source->Reset();
        source->SetClip(clip);
        source->Play(delay);
        const uint64_t clock = m_Manager->GetDSPClock();
        Frame(50);
        EXPECT_EQ(clock, source->GetStartDSPClock()) << delay;
        source->Stop(true);
    }
}

TEST_F(AudioPlaybackTest, OneShotsPlayBesideTheMainChannelAndGoWhenTheyEnd)
{
    AudioClip* longClip = ConstantClip(8192, 48000); // 0.25 for a second
    AudioSource* source = NewObject<AudioSource>();
    source->Reset();
    source->SetClip(longClip);
    source->Play();
    Frame(100);
    const uint64_t before = m_Manager->GetDSPClock();
    source->PlayOneShot(*longClip, 0.5f);
    source->PlayOneShot(*longClip, std::nanf("")); // a NaN scale plays silent
    EXPECT_EQ(2u, source->GetOneShotCount());
    Frame(100);
    const float pan = float(std::cos(M_PI / 4));
    EXPECT_NEAR(0.25f * pan, Left(before - 1), 1e-6);
    EXPECT_NEAR(0.25f * 1.5f * pan, Left(before), 1e-6) << "the one-shot starts with the next block";
    source->Stop(false);
    const uint64_t stopped = m_Manager->GetDSPClock();
    Frame(100);
    EXPECT_NEAR(0.25f * 0.5f * pan, Left(stopped), 1e-6) << "stopping the main channel keeps the one-shots";
    Frame(1000); // past the end of the one-shots' clip
    Frame(20);
    EXPECT_EQ(0u, source->GetOneShotCount()) << "ended one-shots are dropped by the update";
    source->PlayOneShot(*longClip, 1.0f);
    source->Stop(true);
    EXPECT_EQ(0u, source->GetOneShotCount());
}

TEST_F(AudioPlaybackTest, ScheduledStartsAndEndsLandOnAbsoluteClockSamples)
{
    AudioClip* clip = ConstantClip(16384, 96000);
    AudioSource* source = NewObject<AudioSource>();
    source->Reset();
    source->SetClip(clip);
    Frame(100); // the clock is 4096
    source->PlayScheduled(0.5);
    source->SetScheduledEndTime(0.75); // before the start: kept when the start is set
    Frame(20);
    EXPECT_EQ(24000u, source->GetStartDSPClock()) << "an absolute time, not a delay";
    Frame(1000);
    const float level = 0.5f * float(std::cos(M_PI / 4));
    EXPECT_EQ(0.0f, Left(23999));
    EXPECT_NEAR(level, Left(24000), 1e-6);
    EXPECT_NEAR(level, Left(35999), 1e-6);
    EXPECT_EQ(0.0f, Left(36000)) << "ended at 0.75 s";
    // A time that is not a number or not above 0 starts at the next update.
    source->PlayScheduled(std::nan(""));
    const uint64_t clock = m_Manager->GetDSPClock();
    Frame(50);
    EXPECT_EQ(clock, source->GetStartDSPClock());
}
