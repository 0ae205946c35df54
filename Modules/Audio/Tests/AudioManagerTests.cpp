// The audio manager's stored settings (round trip, repair of out-of-range values) and the kit system it
// starts: its groups, the listener volume on the use-volume groups, and the pause of its sources.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Testing/StoredObjectTest.h"

class AudioManagerTest : public StoredObjectTest
{
  protected:
    AudioManagerTest() : StoredObjectTest("audio-manager") {}
};

TEST_F(AudioManagerTest, SettingsRoundTripAndOutOfRangeValuesAreClamped)
{
    AudioManager* manager = NewObject<AudioManager>();
    AudioManager::Settings settings;
    settings.volume = 0.3f;
    settings.rolloffScale = 2.5f;
    settings.dopplerFactor = 0.75f;
    settings.defaultSpeakerMode = 5;
    settings.sampleRate = 44100;
    settings.dspBufferSize = 512;
    settings.virtualVoiceCount = 100;
    settings.realVoiceCount = 12;
    settings.spatializerPlugin = "Spatial";
    settings.ambisonicDecoderPlugin = "Decoder";
    settings.disableAudio = true; // no kit system in this test
    settings.virtualizeEffects = false;
    manager->SetSettings(settings);
    AudioManager* loaded = RoundTripAs(manager);
    ASSERT_NE(nullptr, loaded);
    const AudioManager::Settings got = loaded->GetSettings();
    EXPECT_EQ(0.3f, got.volume);
    EXPECT_EQ(2.5f, got.rolloffScale);
    EXPECT_EQ(0.75f, got.dopplerFactor);
    EXPECT_EQ(5, got.defaultSpeakerMode);
    EXPECT_EQ(44100, got.sampleRate);
    EXPECT_EQ(512, got.dspBufferSize);
    EXPECT_EQ(100, got.virtualVoiceCount);
    EXPECT_EQ(12, got.realVoiceCount);
    EXPECT_EQ("Spatial", std::string(got.spatializerPlugin.c_str()));
    EXPECT_EQ("Decoder", std::string(got.ambisonicDecoderPlugin.c_str()));
    EXPECT_TRUE(got.disableAudio);
    EXPECT_FALSE(got.virtualizeEffects);
    EXPECT_EQ(nullptr, loaded->GetKitSystem()) << "disabled audio starts no system";

    struct Row
    {
        const char* field;
        const char* type;
        double stored;
        double want;
        double (*read)(const AudioManager::Settings&);
    };
    const Row rows[] = {
        {"m_Volume", "float", 3, 1, [](const AudioManager::Settings& s) { return double(s.volume); }},
        {"m_Volume", "float", -1, 0, [](const AudioManager::Settings& s) { return double(s.volume); }},
        {"Rolloff Scale", "float", 11, 10,
         [](const AudioManager::Settings& s) { return double(s.rolloffScale); }},
        {"Doppler Factor", "float", -2, 0,
         [](const AudioManager::Settings& s) { return double(s.dopplerFactor); }},
        {"Default Speaker Mode", "int", 0, 1,
         [](const AudioManager::Settings& s) { return double(s.defaultSpeakerMode); }},
        {"Default Speaker Mode", "int", 9, 7,
         [](const AudioManager::Settings& s) { return double(s.defaultSpeakerMode); }},
        {"m_SampleRate", "int", 200000, 96000,
         [](const AudioManager::Settings& s) { return double(s.sampleRate); }},
        {"m_DSPBufferSize", "int", -5, 0,
         [](const AudioManager::Settings& s) { return double(s.dspBufferSize); }},
        {"m_VirtualVoiceCount", "int", 0, 1,
         [](const AudioManager::Settings& s) { return double(s.virtualVoiceCount); }},
        {"m_RealVoiceCount", "int", 300, 255,
         [](const AudioManager::Settings& s) { return double(s.realVoiceCount); }},
        {"m_RealVoiceCount", "int", 40, 40,
         [](const AudioManager::Settings& s) { return double(s.realVoiceCount); }},
    };
    for (const Row& row : rows)
    {
        AudioManager* m = NewObject<AudioManager>();
        AudioManager::Settings disabled;
        disabled.disableAudio = true;
        m->SetSettings(disabled);
        AudioManager* l =
            RoundTripAs(m,
                        [&](TypeTreeDocument& document)
                        {
                            ASSERT_TRUE(document.RemoveField(row.field));
                            ASSERT_TRUE(document.AddPrimitiveField("", 0, row.field, row.type, row.stored));
                        });
        ASSERT_NE(nullptr, l) << row.field;
        EXPECT_EQ(row.want, row.read(l->GetSettings())) << row.field << " stored " << row.stored;
    }
}

TEST_F(AudioManagerTest, StartsTheKitWithItsGroupGraph)
{
    AudioManager* manager = NewObject<AudioManager>();
    manager->Reset();
    ASSERT_TRUE(manager->InitKit());
    ASSERT_NE(nullptr, manager->GetKitSystem());
    ASSERT_NE(nullptr, manager->GetMemorySink()) << "the headless default output";
    struct Row
    {
        AudioKit::ChannelGroup* group;
        const char* name;
        AudioKit::ChannelGroup* parent;
    };
    for (const Row& row :
         {Row{manager->GetFXIgnoreVolumeGroup(), "FX_IgnoreVol", manager->GetMasterGroup()},
          Row{manager->GetFXUseVolumeGroup(), "FX_UseVol", manager->GetFXIgnoreVolumeGroup()},
          Row{manager->GetNoFXIgnoreVolumeGroup(), "NoFX_IgnoreVol", manager->GetMasterGroup()},
          Row{manager->GetNoFXUseVolumeGroup(), "NoFX_UseVol", manager->GetNoFXIgnoreVolumeGroup()}})
    {
        ASSERT_NE(nullptr, row.group) << row.name;
        std::string name;
        row.group->getName(&name);
        EXPECT_EQ(row.name, name);
        AudioKit::ChannelGroup* parent = nullptr;
        row.group->getParentGroup(&parent);
        EXPECT_EQ(row.parent, parent) << row.name;
    }
    manager->SetListenerVolume(0.25f);
    float volume = 0;
    manager->GetFXUseVolumeGroup()->getVolume(&volume);
    EXPECT_EQ(0.25f, volume);
    manager->GetFXIgnoreVolumeGroup()->getVolume(&volume);
    EXPECT_EQ(1.0f, volume);
    manager->SetListenerVolume(std::numeric_limits<float>::quiet_NaN());
    manager->GetNoFXUseVolumeGroup()->getVolume(&volume);
    EXPECT_EQ(0.0f, volume) << "a NaN volume reaches the kit as 0";
    EXPECT_EQ(2, manager->GetSpeakerModeChannelCount());
    manager->CloseKit();
    EXPECT_EQ(nullptr, manager->GetKitSystem());
}
