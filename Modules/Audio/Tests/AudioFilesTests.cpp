// Every stored audio class written by the data writer and read back, in its current form and in the older
// layouts of the source (version 1 becomes a custom rolloff curve, versions 2 and 3 are marked upgraded).
// With VELMO_WRITE_AUDIO_CORPUS set the files are also written as the fuzz entry's seeds.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredFileReading.h"
#include "Tools/DataWriter/Audio/AudioDataWriter.h"

namespace
{
} // namespace

TEST(AudioFiles, EveryClassWritesAndReadsBackInItsCurrentAndOlderForms)
{
    const std::string folder =
        std::filesystem::temp_directory_path() / ("velmo-audio-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (bool oldVersions : {false, true})
    {
        SCOPED_TRACE(oldVersions);
        const std::string path = folder + (oldVersions ? "/old.assets" : "/current.assets");
        LogCapture log;
        ASSERT_TRUE(WriteAudioSampleFile(path.c_str(), oldVersions)) << log.Messages();
        std::vector<Object*> objects = ReadEveryStoredObject(path);
        EXPECT_EQ(0u, log.CountMode(kLogModeError)) << log.Messages();
        ASSERT_EQ(oldVersions ? 18u : 15u, objects.size());
        const AudioManager* manager = ObjectDynamicCast<AudioManager>(objects[0]);
        ASSERT_NE(nullptr, manager);
        EXPECT_EQ(0.5f, manager->GetVolume());
        const AudioClip* clip = ObjectDynamicCast<AudioClip>(objects[1]);
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ(92u, clip->GetResource().m_Size);
        EXPECT_EQ(std::string(kAudioSceneResourceFile), clip->GetResource().m_Source.c_str());
        const AudioSource* source = ObjectDynamicCast<AudioSource>(objects[2]);
        ASSERT_NE(nullptr, source);
        EXPECT_EQ(3, source->GetCustomCurve(kCurveCustomRolloff).GetKeyCount());
        EXPECT_NEAR(0.3f, source->CalculateRolloff(250.0f), 1e-6)
            << "the curve at distance / MaxDistance 0.5";
        if (oldVersions)
        {
            // Version 1: the volume range and rolloff factor became a custom curve over distance, keys at
            // 0, 0.1, 0.2, ... below MaxDistance and at MaxDistance (the default 500: version 1 stored none):
            // g(d) = 1 / ((d - 1) * 0.5 + 1) within [0.1, 0.9].
            const AudioSource* v1 = ObjectDynamicCast<AudioSource>(objects[15]);
            ASSERT_NE(nullptr, v1);
            EXPECT_EQ(int(kRolloffCustom), v1->GetRolloffMode());
            const AnimationCurve& curve = v1->GetCustomCurve(kCurveCustomRolloff);
            std::vector<float> times;
            for (int i = 0; i < curve.GetKeyCount(); ++i)
                times.push_back(curve.GetKey(i).time);
            EXPECT_EQ((std::vector<float>{0, 0.1f, 0.2f, 0.4f, 0.8f, 1.6f, 3.2f, 6.4f, 12.8f, 25.6f, 51.2f,
                                          102.4f, 204.8f, 409.6f, 500}),
                      times);
            EXPECT_FLOAT_EQ(0.9f, curve.GetKey(0).value) << "g(0) = 2, limited to the maximum volume";
            EXPECT_FLOAT_EQ(1.0f / (5.4f * 0.5f + 1.0f), curve.GetKey(7).value);
            EXPECT_FLOAT_EQ(0.1f, curve.GetKey(14).value) << "g(500) = 0.004, raised to the minimum volume";
            for (size_t i = 15; i < 18; ++i)
            {
                const AudioSource* old = ObjectDynamicCast<AudioSource>(objects[i]);
                ASSERT_NE(nullptr, old);
                EXPECT_TRUE(old->GetUpgradedFromOldVersion()) << i;
            }
            EXPECT_FALSE(source->GetUpgradedFromOldVersion());
        }
        // The mixers' constants read back whole; only the first one can build a runtime.
        std::vector<const AudioMixer*> mixers;
        for (Object* object : objects)
            if (const AudioMixer* mixer = ObjectDynamicCast<AudioMixer>(object))
                mixers.push_back(mixer);
        ASSERT_EQ(2u, mixers.size());
        for (const AudioMixer* mixer : mixers)
        {
            const AudioMixerConstant* c = mixer->GetConstant();
            ASSERT_NE(nullptr, c);
            ASSERT_EQ(2u, c->groups.size());
            EXPECT_EQ(0x5A000001u, c->groupGUIDs[1].data[0]);
            ASSERT_EQ(1u, c->effects.size());
            EXPECT_EQ(std::vector<uint32_t>{4}, c->effects[0].parameterIndices);
            ASSERT_EQ(1u, c->snapshots.size());
            EXPECT_EQ((std::vector<float>{0.0f, 1.0f, -6.0f, 0.0f, 5000.0f}), c->snapshots[0].values);
            EXPECT_EQ(MixerNameHash("Default"), c->snapshots[0].nameHash);
            EXPECT_EQ("Voices", AudioMixerConstant::NameAt(c->groupNameBuffer, 1));
            EXPECT_EQ(std::vector<uint32_t>{2}, c->exposedParameterIndices);
            std::string reason;
            EXPECT_EQ(std::string(mixer->GetName()) == "mixer", ValidateMixerConstant(*c, &reason)) << reason;
        }
        for (Object* object : objects)
            Object::DeleteObject(object);
    }
    if (const char* corpus = std::getenv("VELMO_WRITE_AUDIO_CORPUS"))
    {
        WriteAudioSampleFile((std::string(corpus) + "/current.assets").c_str(), false);
        WriteAudioSampleFile((std::string(corpus) + "/old.assets").c_str(), true);
    }
    std::filesystem::remove_all(folder);
}
