// Audio sources: defaults and repair, the stored form and its upgrades, and the 3D parameter rules
// (rolloff by mode, curves over normalised distance, reverb send in millibels, doppler, scheduling times).
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Transform/Transform.h"

class AudioSourceTest : public StoredObjectTest
{
  protected:
    AudioSourceTest() : StoredObjectTest("audio-source") {}
};

namespace
{
std::vector<std::pair<float, float>> Keys(const AnimationCurve& curve)
{
    std::vector<std::pair<float, float>> keys;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        keys.emplace_back(curve.GetKey(i).time, curve.GetKey(i).value);
    return keys;
}

using KeyList = std::vector<std::pair<float, float>>;
} // namespace

TEST_F(AudioSourceTest, NewAndResetSourcesHaveTheirDefaults)
{
    AudioSource* source = NewObject<AudioSource>();
    EXPECT_EQ(1.0f, source->GetPitch());
    EXPECT_EQ(1.0f, source->GetVolume());
    EXPECT_EQ(128, source->GetPriority());
    EXPECT_EQ(500.0f, source->GetMaxDistance());
    EXPECT_TRUE(source->GetPlayOnAwake());
    EXPECT_EQ(1.0f, source->GetSpatialBlend()) << "a new source is 3D";
    source->Reset();
    EXPECT_EQ(0.0f, source->GetSpatialBlend()) << "a reset source is 2D";
    EXPECT_EQ((KeyList{{0, 1}, {1, 0}}), Keys(source->GetCustomCurve(kCurveCustomRolloff)));
    EXPECT_EQ((KeyList{{0, 0}}), Keys(source->GetCustomCurve(kCurveSpread)));
    EXPECT_EQ((KeyList{{0, 1}}), Keys(source->GetCustomCurve(kCurveReverbZoneMix)));
}

TEST_F(AudioSourceTest, StoredOutOfRangeValuesAreRepairedOnLoad)
{
    struct Row
    {
        const char* field;
        double stored;
        float (*read)(const AudioSource&);
        float want;
    };
    const Row rows[] = {
        {"Priority", 1000, [](const AudioSource& s) { return float(s.GetPriority()); }, 256},
        {"m_Volume", 2, [](const AudioSource& s) { return s.GetVolume(); }, 1},
        {"m_Pitch", -7, [](const AudioSource& s) { return s.GetPitch(); }, -3},
        {"DopplerLevel", 9, [](const AudioSource& s) { return s.GetDopplerLevel(); }, 5},
        {"MinDistance", -4, [](const AudioSource& s) { return s.GetMinDistance(); }, 0},
        {"m_Volume", 0.25, [](const AudioSource& s) { return s.GetVolume(); }, 0.25f},
    };
    for (const Row& row : rows)
    {
        AudioSource* source = NewObject<AudioSource>();
        AudioSource* loaded =
            RoundTripAs(source,
                        [&](TypeTreeDocument& document)
                        {
                            ASSERT_TRUE(document.RemoveField(row.field));
                            std::string type = std::string(row.field) == "Priority" ? "int" : "float";
                            ASSERT_TRUE(document.AddPrimitiveField("", 4, row.field, type, row.stored));
                        });
        ASSERT_NE(nullptr, loaded) << row.field;
        EXPECT_FLOAT_EQ(row.want, row.read(*loaded)) << row.field << " " << row.stored;
    }
    // MaxDistance below MinDistance: raised to MinDistance + 0.000001.
    AudioSource* source = NewObject<AudioSource>();
    source->SetMinDistance(2.0f);
    AudioSource* loaded =
        RoundTripAs(source,
                    [](TypeTreeDocument& document)
                    {
                        ASSERT_TRUE(document.RemoveField("MaxDistance"));
                        ASSERT_TRUE(document.AddPrimitiveField("", 4, "MaxDistance", "float", 0.5));
                    });
    ASSERT_NE(nullptr, loaded);
    EXPECT_FLOAT_EQ(2.000001f, loaded->GetMaxDistance());
}

TEST_F(AudioSourceTest, StoredFormRoundTripsEveryField)
{
    AudioSource* source = NewObject<AudioSource>();
    source->SetVolume(0.4f);
    source->SetPitch(-1.5f);
    source->SetLoop(true);
    source->SetMute(true);
    source->SetPriority(17);
    source->SetDopplerLevel(2.5f);
    source->SetMinDistance(3.0f);
    source->SetMaxDistance(40.0f);
    source->SetPanStereo(-0.75f);
    source->SetRolloffMode(kRolloffCustom);
    source->SetBypassReverbZones(true);
    source->SetPlayOnAwake(false);
    AnimationCurve rolloff;
    const Keyframe keys[] = {Keyframe(0, 1, 0, -2), Keyframe(20, 0.25f, -0.5f, 0), Keyframe(40, 0)};
    rolloff.Assign(std::begin(keys), std::end(keys));
    source->SetCustomCurve(kCurveCustomRolloff, rolloff);
    source->SetSpread(90);
    AudioSource* loaded = RoundTripAs(source);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(0.4f, loaded->GetVolume());
    EXPECT_EQ(-1.5f, loaded->GetPitch());
    EXPECT_TRUE(loaded->GetLoop());
    EXPECT_TRUE(loaded->GetMute());
    EXPECT_EQ(17, loaded->GetPriority());
    EXPECT_EQ(2.5f, loaded->GetDopplerLevel());
    EXPECT_EQ(3.0f, loaded->GetMinDistance());
    EXPECT_EQ(40.0f, loaded->GetMaxDistance());
    EXPECT_EQ(-0.75f, loaded->GetPanStereo());
    EXPECT_EQ(int(kRolloffCustom), loaded->GetRolloffMode());
    EXPECT_TRUE(loaded->GetBypassReverbZones());
    EXPECT_FALSE(loaded->GetPlayOnAwake());
    EXPECT_EQ(90.0f, loaded->GetSpread());
    // The curve was scaled to end at time 1 when it was set: slopes times 40.
    const AnimationCurve& curve = loaded->GetCustomCurve(kCurveCustomRolloff);
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_FLOAT_EQ(0.5f, curve.GetKey(1).time);
    EXPECT_FLOAT_EQ(-20.0f, curve.GetKey(1).inSlope);
    EXPECT_FLOAT_EQ(-80.0f, curve.GetKey(0).outSlope);
    EXPECT_FALSE(loaded->GetUpgradedFromOldVersion());
}

TEST_F(AudioSourceTest, VersionTwoCurvesAreRescaledByMaxDistance)
{
    // Version 2 kept curve times over distance; they become times over distance / MaxDistance (not the
    // reverb-zone mix curve). A MaxDistance not above 0 leaves them as stored instead of dividing by it.
    struct Row
    {
        double maxDistance;
        float wantSpreadTime, wantReverbTime;
    };
    for (const Row& row : {Row{50, 0.5f, 25}, Row{0, 25, 25}, Row{-3, 25, 25}})
    {
        AudioSource* source = NewObject<AudioSource>();
        AnimationCurve two;
        const Keyframe keys[] = {Keyframe(0, 0.25f), Keyframe(1, 0.5f)};
        two.Assign(std::begin(keys), std::end(keys));
        source->SetCustomCurve(kCurveSpread, two);
        source->SetCustomCurve(kCurveReverbZoneMix, two);
        AudioSource* loaded = RoundTripAs(
            source,
            [&](TypeTreeDocument& document)
            {
                ASSERT_TRUE(document.SetVersion("", 2));
                ASSERT_TRUE(document.RemoveField("MaxDistance"));
                ASSERT_TRUE(document.AddPrimitiveField("", 4, "MaxDistance", "float", row.maxDistance));
                // The second key at distance 25, as version 2 stored it.
                for (const char* curve : {"spreadCustomCurve", "reverbZoneMixCustomCurve"})
                {
                    TypeTreeDocument::Value* value = document.FindValue(curve);
                    ASSERT_NE(nullptr, value);
                    // m_Curve, its Array, the second element, its time.
                    ASSERT_FALSE(value->children.empty());
                    TypeTreeDocument::Value& array = value->children[0];
                    ASSERT_EQ(1u, array.children.size());
                    ASSERT_EQ(2u, array.children[0].children.size());
                    std::vector<uint8_t>& time = array.children[0].children[1].children[0].bytes;
                    ASSERT_EQ(4u, time.size());
                    const float stored = 25.0f;
                    std::memcpy(time.data(), &stored, 4);
                }
            });
        ASSERT_NE(nullptr, loaded) << row.maxDistance;
        EXPECT_TRUE(loaded->GetUpgradedFromOldVersion());
        EXPECT_FLOAT_EQ(row.wantSpreadTime, loaded->GetCustomCurve(kCurveSpread).GetKey(1).time)
            << row.maxDistance;
        EXPECT_FLOAT_EQ(row.wantReverbTime, loaded->GetCustomCurve(kCurveReverbZoneMix).GetKey(1).time);
    }
}

TEST_F(AudioSourceTest, VersionThreeWithoutLegacy3DBecomesTwoDimensional)
{
    struct Row
    {
        int version;
        bool legacy3D;
        float wantBlend, wantReverbMix;
    };
    for (const Row& row : {Row{3, false, 0, 0}, Row{3, true, 1, 1}, Row{4, false, 1, 1}})
    {
        AudioSource* source = NewObject<AudioSource>();
        AudioSource* loaded = RoundTripAs(source,
                                          [&](TypeTreeDocument& document)
                                          {
                                              if (row.version != 4)
                                              {
                                                  ASSERT_TRUE(document.SetVersion("", int16_t(row.version)));
                                              }
                                          });
        ASSERT_NE(nullptr, loaded) << row.version;
        // The repair runs again once the clip is known (as after the clip's file loads).
        AudioClip* clip = NewObject<AudioClip>();
        SampleClip::Description d;
        d.legacy3D = row.legacy3D;
        clip->SetDescription(d);
        loaded->SetClip(clip);
        loaded->CheckConsistency();
        EXPECT_EQ(row.wantBlend, loaded->GetSpatialBlend()) << row.version << row.legacy3D;
        EXPECT_EQ(row.wantReverbMix, loaded->GetReverbZoneMix()) << row.version << row.legacy3D;
    }
}

TEST_F(AudioSourceTest, RolloffByMode)
{
    struct Row
    {
        int mode;
        float minDistance, maxDistance, distance, want;
    };
    const Row rows[] = {
        {kRolloffLogarithmic, 1, 500, 2, 0.5f}, {kRolloffLogarithmic, 1, 500, 0.5f, 1},
        {kRolloffLogarithmic, 1, 500, 0, 1},    {kRolloffLinear, 1, 11, 6, 0.5f},
        {kRolloffLinear, 1, 11, 20, 0},         {kRolloffLinear, 4, 4.000001f, 4, 1},
        {kRolloffCustom, 1, 10, 5, 0.5f},       {7, 1, 10, 5, 1},
    };
    for (const Row& row : rows)
    {
        AudioSource* source = NewObject<AudioSource>();
        source->Reset();
        source->SetRolloffMode(row.mode);
        source->SetMinDistance(row.minDistance);
        source->SetMaxDistance(row.maxDistance);
        EXPECT_FLOAT_EQ(row.want, source->CalculateRolloff(row.distance))
            << row.mode << " at " << row.distance;
    }
}

TEST_F(AudioSourceTest, CustomCurvesAreScaledToEndAtOne)
{
    AudioSource* source = NewObject<AudioSource>();
    struct Row
    {
        std::vector<Keyframe> keys;
        KeyList want;
    };
    // A last key at or before time 0 has no scale that puts it at 1: the curve is kept as given (a divide
    // by zero or a flip would follow otherwise).
    const Row rows[] = {
        {{Keyframe(0, 1), Keyframe(4, 0)}, {{0, 1}, {1, 0}}},
        {{Keyframe(-2, 0.5f), Keyframe(0, 0.25f)}, {{-2, 0.5f}, {0, 0.25f}}},
        {{Keyframe(-3, 0.75f)}, {{-3, 0.75f}}},
    };
    for (const Row& row : rows)
    {
        AnimationCurve curve;
        curve.Assign(row.keys.data(), row.keys.data() + row.keys.size());
        source->SetCustomCurve(kCurveCustomRolloff, curve);
        const AnimationCurve& got = source->GetCustomCurve(kCurveCustomRolloff);
        EXPECT_EQ(row.want, Keys(got));
        for (int i = 0; i < got.GetKeyCount(); ++i)
            EXPECT_TRUE(std::isfinite(got.GetKey(i).time));
    }
}

TEST_F(AudioSourceTest, SpreadAndReverbSendFollowTheirRules)
{
    AudioSource* source = NewObject<AudioSource>();
    source->SetSpread(90);
    EXPECT_FLOAT_EQ(90, source->GetSpread());
    source->SetSpread(400);
    EXPECT_FLOAT_EQ(360, source->GetSpread());
    struct Row
    {
        float mix;
        bool bypass;
        int millibels;
    };
    for (const Row& row :
         {Row{1.1f, false, 1000}, Row{0.5f, false, -602}, Row{0, false, -10000}, Row{1, true, -10000}})
    {
        source->SetReverbZoneMix(row.mix);
        source->SetBypassReverbZones(row.bypass);
        source->UpdateParameterCache();
        EXPECT_EQ(row.millibels, source->GetParameterCache().reverbLevel) << row.mix;
    }
}

TEST(AudioSourceDoppler, PitchFollowsRadialSpeedLevelAndBlend)
{
    struct Row
    {
        Vector3f position, velocity;
        float factor, level, blend, want;
    };
    const Row rows[] = {
        {{0, 0, 10}, {0, 0, 34}, 1, 1, 1, 0.9f},        // straight away at 34 m/s
        {{0, 0, 10}, {0, 0, -34}, 1, 1, 1, 1.1f},       // straight towards
        {{0, 0, 10}, {0, 0, 34}, 1, 1, 0, 1.0f},        // 2D blend: no effect
        {{0, 0, 10}, {0, 0, 34}, 1, 0, 1, 1.0f},        // level 0
        {{0, 0, 10}, {0, 0, 34}, 1, 1, 0.5f, 0.95f},    // half blend
        {{0, 0, 10}, {34, 0, 0}, 1, 1, 1, 1.0f},        // sideways: no radial speed
        {{0, 0, 0}, {0, 0, 34}, 1, 1, 1, 1.0f},         // at the listener
        {{0, 0, 10}, {0, 0, 1e9f}, 1, 1, 1, 0.000001f}, // faster than sound: the floor
        {{0, 0, 10}, {0, 0, 34}, 2, 1.5f, 1, 0.7f},     // factor and level multiply
    };
    for (const Row& row : rows)
        EXPECT_NEAR(row.want, AudioDopplerPitch(row.position, row.velocity, row.factor, row.level, row.blend),
                    1e-6)
            << row.velocity.x << " " << row.velocity.z << " blend " << row.blend;
}

TEST(AudioSourceTimes, SecondsBecomeSamplesSafely)
{
    struct Row
    {
        double seconds;
        uint64_t samples;
    };
    const Row rows[] = {
        {0.5, 24000},
        {0, 0},
        {-1, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), uint64_t(1) << 62},
        {1e300, uint64_t(1) << 62},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.samples, AudioSecondsToSamples(row.seconds, 48000)) << row.seconds;
}
