// The built-in filters' stored values repaired on load, and the low-pass cutoff rule.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Modules/Audio/Public/AudioFilter.h"
#include "Runtime/Testing/StoredObjectTest.h"

class AudioFilterTest : public StoredObjectTest
{
  protected:
    AudioFilterTest() : StoredObjectTest("audio-filter") {}

    template <class T> T* LoadWith(const char* field, const char* type, double stored)
    {
        T* filter = NewObject<T>();
        filter->Reset();
        return RoundTripAs(filter,
                           [&](TypeTreeDocument& document)
                           {
                               ASSERT_TRUE(document.RemoveField(field));
                               ASSERT_TRUE(document.AddPrimitiveField("", 2, field, type, stored));
                           });
    }
};

TEST_F(AudioFilterTest, StoredValuesAreClampedOnLoad)
{
    EXPECT_EQ(22000.0f,
              LoadWith<AudioHighPassFilter>("m_CutoffFrequency", "float", 90000)->GetCutoffFrequency());
    EXPECT_EQ(10.0f, LoadWith<AudioHighPassFilter>("m_CutoffFrequency", "float", 1)->GetCutoffFrequency());
    EXPECT_EQ(1.0f, LoadWith<AudioHighPassFilter>("m_HighpassResonanceQ", "float", 0.2)->GetResonanceQ());
    EXPECT_EQ(10.0f, LoadWith<AudioLowPassFilter>("m_LowpassResonanceQ", "float", 50)->GetResonanceQ());
    EXPECT_EQ(5000u, LoadWith<AudioEchoFilter>("m_Delay", "unsigned int", 90000)->GetDelay());
    EXPECT_EQ(10u, LoadWith<AudioEchoFilter>("m_Delay", "unsigned int", 0)->GetDelay());
    EXPECT_EQ(1.0f, LoadWith<AudioEchoFilter>("m_WetMix", "float", 7)->GetWetMix());
    EXPECT_EQ(0.0f, LoadWith<AudioDistortionFilter>("m_DistortionLevel", "float", -1)->GetDistortionLevel());
    EXPECT_EQ(100.0f, LoadWith<AudioChorusFilter>("m_Delay", "float", 400)->GetDelay());
    EXPECT_EQ(1.0f, LoadWith<AudioChorusFilter>("m_Depth", "float", 3)->GetDepth());
    EXPECT_EQ(0.0f, LoadWith<AudioReverbFilter>("m_DryLevel", "float", 300)->GetDryLevel());
    EXPECT_EQ(10000.0f, LoadWith<AudioReverbFilter>("m_LFReference", "float", 90000)->GetLFReference());
}

TEST_F(AudioFilterTest, ReverbPresetsOverwriteTheirFieldsButKeepTheDryLevel)
{
    AudioReverbFilter* reverb = NewObject<AudioReverbFilter>();
    reverb->Reset();
    EXPECT_EQ(27, reverb->GetReverbPreset()) << "the user preset by default";
    EXPECT_EQ(1.0f, reverb->GetDecayTime());
    reverb->SetReverbPreset(10);
    EXPECT_EQ(7.24f, reverb->GetDecayTime());
    EXPECT_EQ(-1000.0f, reverb->GetRoom());
    EXPECT_EQ(16.0f, reverb->GetReverbLevel());
    EXPECT_EQ(0.0f, reverb->GetDryLevel());
}

TEST(AudioLowPassCutoff, LevelMapsToTenHertzUpToTwentyTwoKilohertz)
{
    struct Row
    {
        float level, cutoff;
    };
    for (const Row& row : {Row{-0.5f, 10}, Row{0, 10}, Row{0.5f, 11005}, Row{1, 22000}, Row{4, 22000},
                           Row{std::numeric_limits<float>::quiet_NaN(), 10}})
        EXPECT_FLOAT_EQ(row.cutoff, AudioLowPassFilter::CutoffForLevel(row.level)) << row.level;
}
