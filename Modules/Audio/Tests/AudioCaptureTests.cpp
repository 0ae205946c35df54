// The audio renderer on a running audio manager and virtual clock: the capture budget per frame, the mix
// pulled into the caller's buffer while nothing reaches the output, and the calls made in the wrong state.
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
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Utilities/Clock.h"

class AudioCaptureTest : public StoredObjectTest
{
  protected:
    AudioCaptureTest() : StoredObjectTest("audio-capture") {}
    void SetUp() override
    {
        StoredObjectTest::SetUp();
        m_PreviousClock = SetClock(&m_Clock);
        m_Time = NewObject<TimeManager>();
        m_Time->Reset();
        GameManagerTable::SetManager(kManagerSlotTimeManager, m_Time);
        m_Manager = NewObject<AudioManager>();
        m_Manager->Reset();
        GameManagerTable::SetManager(kManagerSlotAudioManager, m_Manager);
        ASSERT_TRUE(m_Manager->InitKit());
    }
    void TearDown() override
    {
        m_Manager->CloseKit();
        GameManagerTable::SetManager(kManagerSlotAudioManager, nullptr);
        GameManagerTable::SetManager(kManagerSlotTimeManager, nullptr);
        SetClock(m_PreviousClock);
        StoredObjectTest::TearDown();
    }
    void Frame(uint64_t milliseconds)
    {
        m_Clock.AdvanceMilliseconds(milliseconds);
        m_Manager->Update();
    }

    VirtualClock m_Clock;
    Clock* m_PreviousClock = nullptr;
    TimeManager* m_Time = nullptr;
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioCaptureTest, TheMixIsPulledFrameByFrameWithinTheCaptureBudget)
{
    SoundBank::Pcm16Sound pcm;
    pcm.samples.assign(96000, 8192);
    const std::vector<uint8_t> bank = SoundBank::WritePcm16({pcm});
    const std::string path = m_Folder + "/capture.resource";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(bank.data(), 1, bank.size(), f);
    std::fclose(f);
    AudioClip* clip = NewObject<AudioClip>();
    SampleClip::Description d;
    d.resource.m_Source = path.c_str();
    d.resource.m_Size = bank.size();
    clip->SetDescription(d);
    AudioSource* source = NewObject<AudioSource>();
    source->Reset();
    source->SetClip(clip);
    source->Play();
    Frame(50);

    {
        LogCapture capture;
        EXPECT_FALSE(m_Manager->AudioRendererStop());
        EXPECT_EQ(0u, m_Manager->GetSampleCountForCaptureFrame());
        float none[2048];
        EXPECT_FALSE(m_Manager->AudioRendererRender(none, 2048));
        EXPECT_EQ(3, capture.CountMode(kLogModeError));
    }
    m_Time->SetCaptureFramerate(30);
    ASSERT_TRUE(m_Manager->AudioRendererStart());
    {
        LogCapture capture;
        EXPECT_FALSE(m_Manager->AudioRendererStart());
        EXPECT_TRUE(capture.Has("called while system was already recording", kLogModeError));
    }
    const size_t sinkBefore = m_Manager->GetMemorySink()->Samples().size();
    const uint64_t clockBefore = m_Manager->GetDSPClock();
    Frame(1000); // nothing is rendered for the clock while capturing
    EXPECT_EQ(sinkBefore, m_Manager->GetMemorySink()->Samples().size());

    // 48000 / 30 = 1600 samples a frame: one block now, 576 carried, then two blocks.
    EXPECT_EQ(1024u, m_Manager->GetSampleCountForCaptureFrame());
    std::vector<float> buffer(2 * 1024 + 10, -7.0f);
    ASSERT_TRUE(m_Manager->AudioRendererRender(buffer.data(), buffer.size()));
    const float level = 0.25f * float(std::cos(M_PI / 4));
    EXPECT_NEAR(level, buffer[0], 1e-6);
    EXPECT_NEAR(level, buffer[2 * 1023 + 1], 1e-6);
    EXPECT_EQ(-7.0f, buffer[2 * 1024]) << "the part below one block is left as it was";
    EXPECT_EQ(clockBefore + 1024, m_Manager->GetDSPClock());
    EXPECT_EQ(2048u, m_Manager->GetSampleCountForCaptureFrame());
    EXPECT_FALSE(m_Manager->AudioRendererRender(buffer.data(), 2 * 1000))
        << "less than a block renders nothing";
    EXPECT_EQ(clockBefore + 1024, m_Manager->GetDSPClock());

    ASSERT_TRUE(m_Manager->AudioRendererStop());
    EXPECT_FALSE(m_Manager->IsAudioRendererRecording());
    source->Stop(true);
}
