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
#include "Modules/Audio/Tests/RunningAudioManagerTest.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Clock.h"

class AudioCaptureTest : public RunningAudioManagerTest
{
  protected:
    AudioCaptureTest() : RunningAudioManagerTest("audio-capture") {}
    void SetUp() override
    {
        RunningAudioManagerTest::SetUp();
        m_Time = NewObject<TimeManager>();
        m_Time->Reset();
        GameManagerTable::SetManager(kManagerSlotTimeManager, m_Time);
    }
    void TearDown() override
    {
        GameManagerTable::SetManager(kManagerSlotTimeManager, nullptr);
        RunningAudioManagerTest::TearDown();
    }

    TimeManager* m_Time = nullptr;
};

TEST_F(AudioCaptureTest, TheMixIsPulledFrameByFrameWithinTheCaptureBudget)
{
    AudioClip* clip = ConstantClip(8192, 96000);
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

// The microphone over record drivers the test adds to the kit (headless there are none): unique names, the
// checks before a recording starts, and a recording that fills its clip and stops at its end.
TEST_F(AudioCaptureTest, MicrophonesGetUniqueNamesAndRecordIntoANewClip)
{
    AudioKit::System& kit = *m_Manager->GetKitSystem();
    EXPECT_TRUE(m_Manager->GetRecordDevices().empty());
    EXPECT_EQ(-1, m_Manager->GetMicrophoneDeviceIDFromName("Built-In Mic"));
    {
        LogCapture capture;
        EXPECT_EQ(0, m_Manager->StartRecording(0, false, 1, 48000));
        EXPECT_TRUE(capture.Has("Failed to get record driver caps", kLogModeError));
    }
    for (const char* name : {"Built-In Mic", "Built-In Mic", "USB"})
    {
        AudioKit::RecordDriver driver;
        driver.name = name;
        driver.guid[0] = uint8_t(name[0]);
        // A ramp: sample k is k / 100000.
        driver.produce = [k = 0](float* mono, int frames) mutable
        {
            for (int i = 0; i < frames; ++i)
                mono[i] = float(k++) / 100000.0f;
        };
        ASSERT_EQ(AudioKit::kOk, kit.addRecordDriver(std::move(driver)));
    }
    EXPECT_EQ((std::vector<std::string>{"Built-In Mic", "Built-In Mic 1", "USB"}),
              m_Manager->GetRecordDevices());
    EXPECT_EQ(1, m_Manager->GetMicrophoneDeviceIDFromName("Built-In Mic 1"));
    EXPECT_EQ(2, m_Manager->GetMicrophoneDeviceIDFromName("USB"));
    EXPECT_EQ(-1, m_Manager->GetMicrophoneDeviceIDFromName("Elsewhere"));

    struct Row
    {
        int seconds, frequency;
        const char* message;
    };
    const Row refused[] = {
        {0, 48000, "Length of the recording must be greater than zero (0)"},
        {1, 0, "Frequency must be greater than zero (0)"},
        {100000, 192000, "is longer than a clip can hold"},
    };
    for (const Row& row : refused)
    {
        LogCapture capture;
        EXPECT_EQ(0, m_Manager->StartRecording(0, false, row.seconds, row.frequency)) << row.message;
        EXPECT_TRUE(capture.Has(row.message, kLogModeError)) << row.message;
    }

    const int id = m_Manager->StartRecording(2, false, 1, 48000);
    ASSERT_NE(0, id);
    AudioClip* clip = dynamic_cast<AudioClip*>(Object::IDToPointer(id));
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Microphone", clip->GetName());
    EXPECT_TRUE(m_Manager->IsRecording(2));
    const uint64_t start = m_Manager->GetDSPClock();
    Frame(100);
    EXPECT_EQ(m_Manager->GetDSPClock() - start, m_Manager->GetRecordPosition(2))
        << "one frame per output frame";
    std::vector<float> data(8);
    ASSERT_TRUE(clip->GetSoundHandle()->GetData(data.data(), 8, 0));
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(float(i) / 100000.0f, data[size_t(i)]);
    Frame(1500);
    EXPECT_FALSE(m_Manager->IsRecording(2)) << "a recording that does not loop stops when its clip is full";
    EXPECT_EQ(48000u, m_Manager->GetRecordPosition(2));
    clip->UnloadAudioData();
    Object::DeleteObject(clip);
}
