// Lightmap settings: index words shifted when scenes are loaded additively and unloaded, the lightmaps
// limit, the realtime mapping's merge, the take-over by a new active scene, and the upgrades of older stored
// data through the data writer.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/Renderers/LightmapSettings.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"

namespace
{
class LightmapSettingsTest : public StoredObjectTest
{
  protected:
    LightmapSettingsTest() : StoredObjectTest("lightmapsettings") {}

    LightmapSettings* WithLightmaps(size_t count)
    {
        LightmapSettings* settings = NewObject<LightmapSettings>();
        settings->Reset();
        const std::vector<LightmapData> lightmaps(count);
        settings->SetLightmaps(lightmaps.data(), count);
        return settings;
    }

    static std::vector<uint32_t*> Pointers(std::vector<uint32_t>& words)
    {
        std::vector<uint32_t*> pointers;
        for (uint32_t& w : words)
            pointers.push_back(&w);
        return pointers;
    }
};

constexpr uint32_t Word(uint32_t staticIndex, uint32_t realtimeIndex = 0xFFFF)
{
    return realtimeIndex << 16 | staticIndex;
}

TEST_F(LightmapSettingsTest, AdditiveLoadShiftsTheNewRenderers)
{
    LightmapSettings* active = WithLightmaps(5);
    active->OnSceneLoaded(1, active, kSceneLoadSingle, {});
    ASSERT_EQ(1u, active->GetSceneRanges().size());
    LightmapSettings* loaded = WithLightmaps(3);
    std::vector<uint32_t> words{Word(0), Word(2), Word(0xFFFF), Word(0xFFFE), Word(1, 3)};
    active->OnSceneLoaded(2, loaded, kSceneLoadAdditive, Pointers(words));
    EXPECT_EQ((std::vector<uint32_t>{Word(5), Word(7), Word(0xFFFF), Word(0xFFFE), Word(6, 3)}), words)
        << "no realtime atlases yet: realtime halves keep their index";
    EXPECT_EQ(8u, active->GetLightmaps().size());
    ASSERT_EQ(2u, active->GetSceneRanges().size());
    EXPECT_EQ(5, active->GetSceneRanges()[1].first);
    EXPECT_EQ(3, active->GetSceneRanges()[1].count);
}

TEST_F(LightmapSettingsTest, UnloadingShiftsLaterScenesBack)
{
    LightmapSettings* active = WithLightmaps(5);
    active->OnSceneLoaded(1, active, kSceneLoadSingle, {});
    std::vector<uint32_t> second{Word(0), Word(2)}, third{Word(0), Word(3)};
    active->OnSceneLoaded(2, WithLightmaps(3), kSceneLoadAdditive, Pointers(second));
    active->OnSceneLoaded(3, WithLightmaps(4), kSceneLoadAdditive, Pointers(third));
    EXPECT_EQ((std::vector<uint32_t>{Word(8), Word(11)}), third);

    std::vector<uint32_t> remaining{Word(0), Word(4), Word(8), Word(11), Word(0xFFFF)};
    active->OnSceneUnloaded(2, Pointers(remaining));
    EXPECT_EQ((std::vector<uint32_t>{Word(0), Word(4), Word(5), Word(8), Word(0xFFFF)}), remaining);
    const auto& ranges = active->GetSceneRanges();
    ASSERT_EQ(2u, ranges.size());
    EXPECT_EQ(0, ranges[0].first);
    EXPECT_EQ(5, ranges[0].count);
    EXPECT_EQ(5, ranges[1].first);
    EXPECT_EQ(4, ranges[1].count);

    // The last scene: nothing to shift.
    std::vector<uint32_t> untouched{Word(0), Word(4), Word(7)};
    active->OnSceneUnloaded(3, Pointers(untouched));
    EXPECT_EQ((std::vector<uint32_t>{Word(0), Word(4), Word(7)}), untouched);
    EXPECT_EQ(5u, active->GetLightmaps().size());
    // A scene without a range shifts nothing.
    active->OnSceneUnloaded(42, Pointers(untouched));
    EXPECT_EQ(5u, active->GetLightmaps().size());
}

TEST_F(LightmapSettingsTest, LightmapsLimit)
{
    LightmapSettings* active = WithLightmaps(65532);
    const LightmapData two[2];
    {
        LogCapture log;
        EXPECT_FALSE(active->AppendLightmaps(2, two, 2));
        EXPECT_EQ(1,
                  log.Count("Can't append 2 lightmaps, since that would exceed the 65533 lightmaps limit. "));
        EXPECT_EQ(65532u, active->GetLightmaps().size());
    }
    EXPECT_TRUE(active->AppendLightmaps(2, two, 1));
    EXPECT_EQ(65533u, active->GetLightmaps().size());
}

TEST_F(LightmapSettingsTest, RealtimeAtlasesOffsetTheRealtimeHalf)
{
    LightmapSettings* active = WithLightmaps(1);
    EnlightenSceneMapping& mapping = active->GetSceneMapping();
    mapping.systems.resize_initialized(2);
    mapping.systemAtlases.resize_initialized(2);
    active->OnSceneLoaded(1, active, kSceneLoadSingle, {});
    LightmapSettings* loaded = WithLightmaps(1);
    loaded->GetSceneMapping().systems.resize_initialized(1);
    loaded->GetSceneMapping().systemAtlases.resize_initialized(1);
    loaded->GetSceneMapping().renderers.resize_initialized(1);
    loaded->SetLightmapsMode(0);
    std::vector<uint32_t> words{Word(0, 0)};
    LogCapture log;
    active->OnSceneLoaded(2, loaded, kSceneLoadAdditive, Pointers(words));
    EXPECT_EQ(1, log.Count("The loaded level has a different lightmaps mode than the current one. Current: "
                           "Directional. Loaded: Non-Directional. Will use: Directional."));
    EXPECT_EQ(Word(1, 2), words[0]);
    EXPECT_EQ(3u, mapping.systems.size());
    EXPECT_EQ(3u, mapping.systemAtlases.size());
    EXPECT_EQ(2, mapping.systemAtlases[2].firstSystemId);
    EXPECT_EQ(2, mapping.renderers[0].systemId);
    EXPECT_EQ(1, active->GetLightmapsMode());

    LightmapSettings* next = NewObject<LightmapSettings>();
    next->TakeOverFrom(*active);
    EXPECT_EQ(2u, next->GetLightmaps().size());
    EXPECT_EQ(3u, next->GetSceneMapping().systems.size());
}

TEST_F(LightmapSettingsTest, StoredVersionUpgrades)
{
    auto load = [this](bool useShadowmask, const std::function<void(TypeTreeDocument&)>& alter)
    {
        LightmapSettings* settings = WithLightmaps(0);
        settings->SetUseShadowmask(useShadowmask);
        settings->SetLightmapsMode(3);
        return RoundTripAs(settings, alter);
    };
    // Version 11 takes the flag as stored.
    LightmapSettings* current = load(false, nullptr);
    ASSERT_NE(nullptr, current);
    EXPECT_FALSE(current->GetUseShadowmask());
    EXPECT_EQ(3, current->GetLightmapsMode());

    // Version 9: a shadowmask mode above 0 means the shadowmask; without the field, none. Modes of 2 or more
    // read as 1 up to version 8.
    for (int mode : {0, 2})
    {
        LightmapSettings* v9 = load(mode == 0,
                                    [mode](TypeTreeDocument& d)
                                    {
                                        EXPECT_TRUE(d.SetVersion("", 9));
                                        EXPECT_TRUE(d.RemoveField("m_UseShadowmask"));
                                        EXPECT_TRUE(d.AddPrimitiveField("", d.GetRoot().children.size(),
                                                                        "m_ShadowMaskMode", "int", mode));
                                    });
        ASSERT_NE(nullptr, v9);
        EXPECT_EQ(mode > 0, v9->GetUseShadowmask()) << mode;
        EXPECT_EQ(3, v9->GetLightmapsMode());
    }
    LightmapSettings* v9Absent = load(true,
                                      [](TypeTreeDocument& d)
                                      {
                                          EXPECT_TRUE(d.SetVersion("", 8));
                                          EXPECT_TRUE(d.RemoveField("m_UseShadowmask"));
                                      });
    ASSERT_NE(nullptr, v9Absent);
    EXPECT_FALSE(v9Absent->GetUseShadowmask());
    EXPECT_EQ(1, v9Absent->GetLightmapsMode());

    // Version 10 named the flag with a capital M.
    LightmapSettings* v10 = load(false,
                                 [](TypeTreeDocument& d)
                                 {
                                     EXPECT_TRUE(d.SetVersion("", 10));
                                     EXPECT_TRUE(d.RenameField("m_UseShadowmask", "m_UseShadowMask"));
                                 });
    ASSERT_NE(nullptr, v10);
    EXPECT_FALSE(v10->GetUseShadowmask());

    // GI settings of version 1: a dynamic environment flag; off is environment lighting mode 1.
    for (int dynamicEnvironment : {0, 1})
    {
        LightmapSettings* gi = load(true,
                                    [dynamicEnvironment](TypeTreeDocument& d)
                                    {
                                        EXPECT_TRUE(d.SetVersion("m_GISettings", 1));
                                        EXPECT_TRUE(d.AddPrimitiveField("m_GISettings", 7, "m_DynamicEnv",
                                                                        "bool", dynamicEnvironment));
                                    });
        ASSERT_NE(nullptr, gi);
        EXPECT_EQ(dynamicEnvironment ? 0u : 1u, gi->GetGISettings().environmentLightingMode);
    }
    // Version 1: realtime lightmaps off, baked on.
    LightmapSettings* v1 = load(true, [](TypeTreeDocument& d) { EXPECT_TRUE(d.SetVersion("", 1)); });
    ASSERT_NE(nullptr, v1);
    EXPECT_TRUE(v1->GetGISettings().enableBakedLightmaps);
    EXPECT_FALSE(v1->GetGISettings().enableRealtimeLightmaps);
    EXPECT_EQ(1, v1->GetLightmapsMode());
}
} // namespace
