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
#include "Modules/Audio/Public/SoundManager.h"
#include "Modules/Audio/Public/VideoAudioData.h"
#include "Modules/Audio/Tests/RunningAudioManagerTest.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Clock.h"

class AudioPlaybackTest : public RunningAudioManagerTest
{
  protected:
    AudioPlaybackTest() : RunningAudioManagerTest("audio-playback") {}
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
    ASSERT_FALSE(source->GetMainChannel().IsNull());
    source->GetMainChannel()->GetPositionPCM(&position);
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

// Clips and sources reach the kit through the sound manager: clips of the same bytes share one sound, a clip
// that loads in the background starts its source's channel when the load ends (with the settings made
// meanwhile), channels that end are freed, unloading a clip stops what plays it, and a sub-sound the bank
// does not have fails the load.
TEST_F(AudioPlaybackTest, ClipsAndSourcesPlayThroughTheSoundManager)
{
    SoundManager& sounds = *m_Manager->GetSoundManager();
    const float pan = float(std::cos(M_PI / 4));

    // Two clips of the same resource and mode share one sound instance.
    AudioClip* first = BankClip({4096, 8192}, 4800, 1, SampleClip::kDecompressOnLoad, false);
    AudioClip* second = BankClip({4096, 8192}, 4800, 1, SampleClip::kDecompressOnLoad, false);
    ASSERT_TRUE(first->LoadAudioData());
    ASSERT_TRUE(second->LoadAudioData());
    EXPECT_EQ(first->GetSoundHandle().Get(), second->GetSoundHandle().Get());
    EXPECT_EQ(1u, sounds.GetLoadedCount());

    // A background load: the play waits for it, and the volume set meanwhile applies from the start.
    AudioClip* later = BankClip({16384}, 48000, 0, SampleClip::kDecompressOnLoad, true);
    ASSERT_TRUE(later->LoadAudioData());
    AudioSource* source = NewObject<AudioSource>();
    source->Reset();
    source->SetClip(later);
    source->SetVolume(0.5f);
    source->Play();
    ASSERT_FALSE(source->GetMainChannel().IsNull());
    EXPECT_TRUE(source->IsPlaying()) << "a channel waiting for its sound counts as playing";
    m_Manager->GetKitSystem()->waitForOpens();
    Frame(20); // the load ends in this update; the channel starts with the next one
    EXPECT_EQ(SoundHandle::kLoadStateLoaded, later->GetLoadState());
    ASSERT_NE(nullptr, source->GetMainChannel()->GetKitChannel());
    Frame(20);
    const uint64_t playing = m_Manager->GetDSPClock() - 1;
    EXPECT_NEAR(0.5f * 0.5f * pan, Left(playing), 1e-6);

    // A one-shot of the 0.1 s sub-sound ends; its channel instance is freed in the kit's update.
    const size_t channelsBefore = sounds.GetChannelCount();
    source->PlayOneShot(*first, 1.0f);
    EXPECT_EQ(channelsBefore + 1, sounds.GetChannelCount());
    Frame(200);
    Frame(20);
    EXPECT_EQ(0u, source->GetOneShotCount());
    EXPECT_EQ(channelsBefore, sounds.GetChannelCount()) << "an ended channel is not kept";

    // Unloading the clip stops the source that plays it.
    later->UnloadAudioData();
    Frame(20);
    EXPECT_FALSE(source->IsPlaying());
    const uint64_t unloaded = m_Manager->GetDSPClock();
    Frame(20);
    EXPECT_EQ(0.0f, Left(unloaded));

    // A sub-sound index beyond the bank fails the load with a message, and nothing plays.
    LogCapture capture;
    AudioClip* missing = BankClip({100, 200}, 100, 2, SampleClip::kDecompressOnLoad, false);
    EXPECT_FALSE(missing->LoadAudioData());
    EXPECT_TRUE(capture.Has("Sub-sound 2 requested from a sound with 2 sub-sounds", kLogModeError));
    source->SetClip(missing);
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
}

// A streamed clip plays each overlapping channel from its own opening of the bytes.
TEST_F(AudioPlaybackTest, OverlappingPlaysOfAStreamedClipOpenItAgain)
{
    AudioClip* stream = BankClip({8192}, 96000, 0, SampleClip::kStreaming, false);
    ASSERT_TRUE(stream->LoadAudioData());
    AudioSource* source = NewObject<AudioSource>();
    source->Reset();
    source->SetClip(stream);
    source->Play();
    source->PlayOneShot(*stream, 1.0f);
    Frame(100);
    ASSERT_FALSE(source->GetMainChannel().IsNull());
    EXPECT_EQ(2u, stream->GetSoundHandle()->GetRingSize());
    const float pan = float(std::cos(M_PI / 4));
    EXPECT_NEAR(2.0f * 0.25f * pan, Left(m_Manager->GetDSPClock() - 1), 1e-6) << "both play";
    source->Stop(true);
}

// A video's audio track played through a source: its frames are added to the source's group as they are,
// and a source that goes first leaves the bridge detached for the video.
TEST_F(AudioPlaybackTest, VideoAudioPlaysThroughItsSourceAndIsDetachedWhenTheSourceGoes)
{
    AudioSource* source = NewObject<AudioSource>();
    source->Reset();
    EXPECT_EQ(nullptr, source->CreateVideoAudio(0, 48000)) << "no channels, no bridge";
    VideoAudioData* video = source->CreateVideoAudio(1, 48000);
    ASSERT_NE(nullptr, video);
    std::vector<float> frames(48000, 0.5f);
    ASSERT_TRUE(video->PushSamples(frames.data(), 48000));
    const uint64_t start = m_Manager->GetDSPClock();
    Frame(200);
    EXPECT_EQ(0.0f, Left(start + 63)) << "silence before the fade-in";
    EXPECT_NEAR(0.5f, Left(start + 1000), 1e-6);
    VideoAudioData* second = source->CreateVideoAudio(2, 44100);
    ASSERT_NE(nullptr, second);
    source->DestroyVideoAudio(second);
    EXPECT_EQ(1u, source->GetVideoAudioCount());
    source->CleanupBeforeDelete();
    EXPECT_TRUE(video->IsDetached());
    EXPECT_FALSE(video->PushSamples(frames.data(), 1));
    delete video; // the video side's part once detached
}
