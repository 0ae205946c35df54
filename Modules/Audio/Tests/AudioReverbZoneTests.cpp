// Reverb zones: presets, clamps, what the kit receives for the user preset and for a preset, and the
// stored form.
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Testing/StoredObjectTest.h"

class AudioReverbZoneTest : public StoredObjectTest
{
  protected:
    AudioReverbZoneTest() : StoredObjectTest("audio-reverb-zone") {}
};

TEST_F(AudioReverbZoneTest, PresetsFillTheFieldsAndTheUserPresetKeepsThem)
{
    AudioReverbZone* zone = NewObject<AudioReverbZone>();
    zone->Reset();
    EXPECT_EQ(1, zone->GetReverbPreset());
    EXPECT_EQ(10.0f, zone->GetMinDistance());
    EXPECT_EQ(15.0f, zone->GetMaxDistance());
    zone->SetReverbPreset(5);
    EXPECT_EQ(-6000, zone->GetRoomHF());
    EXPECT_EQ(0.5f, zone->GetDecayTime());
    EXPECT_EQ(-1104, zone->GetReverb());
    EXPECT_EQ(0, zone->GetRoomLF());
    EXPECT_EQ(5000.0f, zone->GetHFReference());
    EXPECT_EQ(250.0f, zone->GetLFReference());

    struct Row
    {
        int preset;
        int room;
        int wantRoom, wantEnvironment;
    };
    // A field set while a preset is chosen does not reach the kit; with the user preset it does.
    for (const Row& row : {Row{27, -500, -500, -1}, Row{1, -500, -1000, 0}, Row{40, -700, -700, -1}})
    {
        AudioReverbZone* z = NewObject<AudioReverbZone>();
        z->Reset();
        z->SetReverbPreset(row.preset);
        z->SetRoom(row.room);
        const AudioKit::ReverbProperties p = z->GetProperties();
        EXPECT_EQ(row.wantRoom, p.room) << row.preset;
        EXPECT_EQ(row.wantEnvironment, p.environment) << row.preset;
    }

    // The same code again does not re-apply the preset (a field set meanwhile stays).
    zone->SetReverbPreset(27);
    zone->SetDecayTime(3.0f);
    zone->SetReverbPreset(27);
    EXPECT_EQ(3.0f, zone->GetDecayTime());
}

TEST_F(AudioReverbZoneTest, StoredValuesAreClampedOnLoad)
{
    struct Row
    {
        const char* field;
        const char* type;
        double stored;
        double want;
        double (*read)(const AudioReverbZone&);
    };
    const Row rows[] = {
        {"m_MinDistance", "float", 20, 20,
         [](const AudioReverbZone& z) { return double(z.GetMaxDistance()); }},
        {"m_MinDistance", "float", -3, 0,
         [](const AudioReverbZone& z) { return double(z.GetMinDistance()); }},
        {"m_HFReference", "float", 500, 1000,
         [](const AudioReverbZone& z) { return double(z.GetHFReference()); }},
        {"m_LFReference", "float", 1500, 1000,
         [](const AudioReverbZone& z) { return double(z.GetLFReference()); }},
        {"m_Room", "int", 300, 0, [](const AudioReverbZone& z) { return double(z.GetRoom()); }},
        {"m_DecayTime", "float", 40, 20, [](const AudioReverbZone& z) { return double(z.GetDecayTime()); }},
    };
    for (const Row& row : rows)
    {
        AudioReverbZone* zone = NewObject<AudioReverbZone>();
        zone->Reset();
        zone->SetReverbPreset(27); // the user preset keeps the stored fields on load
        AudioReverbZone* loaded =
            RoundTripAs(zone,
                        [&](TypeTreeDocument& document)
                        {
                            ASSERT_TRUE(document.RemoveField(row.field));
                            ASSERT_TRUE(document.AddPrimitiveField("", 2, row.field, row.type, row.stored));
                        });
        ASSERT_NE(nullptr, loaded) << row.field;
        EXPECT_EQ(row.want, row.read(*loaded)) << row.field << " stored " << row.stored;
    }
}

TEST_F(AudioReverbZoneTest, AnActiveZoneGivesTheKitItsReverb)
{
    AudioManager* manager = NewObject<AudioManager>();
    manager->Reset();
    GameManagerTable::SetManager(kManagerSlotAudioManager, manager);
    ASSERT_TRUE(manager->InitKit());
    AudioReverbZone* zone = NewObject<AudioReverbZone>();
    zone->Reset();
    zone->SetReverbPreset(9);
    zone->AddToManager();
    ASSERT_NE(nullptr, zone->GetKitReverb());
    AudioKit::ReverbProperties p;
    ASSERT_EQ(AudioKit::kOk, zone->GetKitReverb()->getProperties(&p));
    EXPECT_EQ(2.91f, p.decayTime);
    EXPECT_EQ(8, p.environment);
    bool active = false;
    zone->GetKitReverb()->getActive(&active);
    EXPECT_TRUE(active);
    zone->RemoveFromManager();
    zone->GetKitReverb()->getActive(&active);
    EXPECT_FALSE(active) << "a disabled zone keeps its reverb, inactive";
    Object::DeleteObject(zone);
    manager->CloseKit();
    GameManagerTable::SetManager(kManagerSlotAudioManager, nullptr);
}
