// The quality settings: the default levels, the stored form through the writer and back, and the clamps of
// selection, setters and consistency.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Settings/Tests/SettingsTestSupport.h"

namespace
{
class QualitySettingsTest : public SettingsFileTest
{
};

std::vector<std::string> ChildNames(const TypeTreeDocument::Node& node)
{
    std::vector<std::string> names;
    for (const TypeTreeDocument::Node& child : node.children)
        names.push_back(child.name);
    return names;
}

const TypeTreeDocument::Node* FindChild(const TypeTreeDocument::Node& node, const std::string& name)
{
    for (const TypeTreeDocument::Node& child : node.children)
        if (child.name == name)
            return &child;
    return nullptr;
}

void ExpectSameLevel(const QualitySetting& a, const QualitySetting& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.pixelLightCount, b.pixelLightCount);
    EXPECT_EQ(a.shadows, b.shadows);
    EXPECT_EQ(a.shadowResolution, b.shadowResolution);
    EXPECT_EQ(a.shadowProjection, b.shadowProjection);
    EXPECT_EQ(a.shadowCascades, b.shadowCascades);
    EXPECT_EQ(a.shadowDistance, b.shadowDistance);
    EXPECT_EQ(a.shadowNearPlaneOffset, b.shadowNearPlaneOffset);
    EXPECT_EQ(a.shadowCascade2Split, b.shadowCascade2Split);
    EXPECT_EQ(a.shadowCascade4Split.x, b.shadowCascade4Split.x);
    EXPECT_EQ(a.shadowCascade4Split.y, b.shadowCascade4Split.y);
    EXPECT_EQ(a.shadowCascade4Split.z, b.shadowCascade4Split.z);
    EXPECT_EQ(a.shadowmaskMode, b.shadowmaskMode);
    EXPECT_EQ(a.blendWeights, b.blendWeights);
    EXPECT_EQ(a.textureQuality, b.textureQuality);
    EXPECT_EQ(a.anisotropicTextures, b.anisotropicTextures);
    EXPECT_EQ(a.antiAliasing, b.antiAliasing);
    EXPECT_EQ(a.vSyncCount, b.vSyncCount);
    EXPECT_EQ(a.softParticles, b.softParticles);
    EXPECT_EQ(a.softVegetation, b.softVegetation);
    EXPECT_EQ(a.realtimeReflectionProbes, b.realtimeReflectionProbes);
    EXPECT_EQ(a.billboardsFaceCameraPosition, b.billboardsFaceCameraPosition);
    EXPECT_EQ(a.lodBias, b.lodBias);
    EXPECT_EQ(a.maximumLODLevel, b.maximumLODLevel);
    EXPECT_EQ(a.particleRaycastBudget, b.particleRaycastBudget);
    EXPECT_EQ(a.asyncUploadTimeSlice, b.asyncUploadTimeSlice);
    EXPECT_EQ(a.asyncUploadBufferSize, b.asyncUploadBufferSize);
    EXPECT_EQ(a.resolutionScalingFixedDPIFactor, b.resolutionScalingFixedDPIFactor);
}

// The six default levels against the table they are defined by (a few columns per level).
TEST_F(QualitySettingsTest, ResetBuildsTheSixDefaultLevelsAndSelectsUltra)
{
    QualitySettings* settings = NewObject<QualitySettings>();
    EXPECT_EQ(0, settings->GetLevelCount());
    settings->Reset();
    ASSERT_EQ(6, settings->GetLevelCount());
    EXPECT_EQ(5, settings->GetQualityLevel());
    struct Row
    {
        const char* name;
        int pixelLights, shadows, cascades;
        float shadowDistance;
        int blendWeights, textureQuality, antiAliasing, vSync;
        bool softParticles;
        float lodBias;
        int raycastBudget;
    };
    const Row rows[6] = {{"Very Low", 0, 0, 1, 15, 1, 1, 0, 0, false, 0.3f, 4},
                         {"Low", 0, 0, 1, 20, 2, 0, 0, 0, false, 0.4f, 16},
                         {"Medium", 1, 1, 1, 20, 2, 0, 0, 1, false, 0.7f, 64},
                         {"High", 2, 2, 2, 40, 2, 0, 0, 1, false, 1.0f, 256},
                         {"Very High", 3, 2, 2, 70, 4, 0, 2, 1, true, 1.5f, 1024},
                         {"Ultra", 4, 2, 4, 150, 4, 0, 2, 1, true, 2.0f, 4096}};
    for (int i = 0; i < 6; ++i)
    {
        const QualitySetting& level = settings->GetLevel(i);
        EXPECT_EQ(rows[i].name, std::string(level.name.c_str()));
        EXPECT_EQ(rows[i].pixelLights, level.pixelLightCount) << i;
        EXPECT_EQ(rows[i].shadows, level.shadows) << i;
        EXPECT_EQ(rows[i].cascades, level.shadowCascades) << i;
        EXPECT_EQ(rows[i].shadowDistance, level.shadowDistance) << i;
        EXPECT_EQ(rows[i].blendWeights, level.blendWeights) << i;
        EXPECT_EQ(rows[i].textureQuality, level.textureQuality) << i;
        EXPECT_EQ(rows[i].antiAliasing, level.antiAliasing) << i;
        EXPECT_EQ(rows[i].vSync, level.vSyncCount) << i;
        EXPECT_EQ(rows[i].softParticles, level.softParticles) << i;
        EXPECT_EQ(rows[i].lodBias, level.lodBias) << i;
        EXPECT_EQ(rows[i].raycastBudget, level.particleRaycastBudget) << i;
        EXPECT_EQ(1, level.shadowProjection);
        EXPECT_EQ(3.0f, level.shadowNearPlaneOffset);
        EXPECT_EQ(1.0f / 3.0f, level.shadowCascade2Split);
        EXPECT_EQ(7.0f / 15.0f, level.shadowCascade4Split.z);
    }
    ExpectSameLevel(QualitySetting(), settings->GetLevel(0));
    EXPECT_EQ(4, settings->GetPixelLightCount());
}

// Every level with every field goes through the writer and back; the stored tree names the fields in
// their order.
TEST_F(QualitySettingsTest, StoredLevelsRoundTripWithEveryField)
{
    QualitySettings* settings = NewObject<QualitySettings>();
    settings->Reset();
    settings->SetQualityLevel(2, false);
    std::vector<QualitySetting> expected;
    for (int i = 0; i < settings->GetLevelCount(); ++i)
        expected.push_back(settings->GetLevel(i));
    settings->SetPixelLightCount(7);
    settings->SetAsyncUploadTimeSlice(9);
    settings->SetShadowCascades(4);
    expected[2].pixelLightCount = 7;
    expected[2].asyncUploadTimeSlice = 9;
    expected[2].shadowCascades = 4;

    TypeTreeDocument document;
    ReadStoredDocument(*settings, document);
    EXPECT_EQ("QualitySettings", document.GetRoot().type);
    EXPECT_EQ(5, document.GetRoot().version);
    const std::vector<std::string> root = ChildNames(document.GetRoot());
    ASSERT_GE(root.size(), 3u);
    EXPECT_EQ(
        (std::vector<std::string>{"m_CurrentQuality", "m_QualitySettings", "m_StrippedMaximumLODLevel"}),
        std::vector<std::string>(root.end() - 3, root.end()));
    const TypeTreeDocument::Node* levels = FindChild(document.GetRoot(), "m_QualitySettings");
    ASSERT_NE(nullptr, levels);
    const TypeTreeDocument::Node* array = FindChild(*levels, "Array");
    ASSERT_NE(nullptr, array);
    const TypeTreeDocument::Node* level = FindChild(*array, "data");
    ASSERT_NE(nullptr, level);
    EXPECT_EQ("QualitySetting", level->type);
    EXPECT_EQ(2, level->version);
    EXPECT_EQ((std::vector<std::string>{"name",
                                        "pixelLightCount",
                                        "shadows",
                                        "shadowResolution",
                                        "shadowProjection",
                                        "shadowCascades",
                                        "shadowDistance",
                                        "shadowNearPlaneOffset",
                                        "shadowCascade2Split",
                                        "shadowCascade4Split",
                                        "shadowmaskMode",
                                        "blendWeights",
                                        "textureQuality",
                                        "anisotropicTextures",
                                        "antiAliasing",
                                        "softParticles",
                                        "softVegetation",
                                        "realtimeReflectionProbes",
                                        "billboardsFaceCameraPosition",
                                        "vSyncCount",
                                        "lodBias",
                                        "maximumLODLevel",
                                        "particleRaycastBudget",
                                        "asyncUploadTimeSlice",
                                        "asyncUploadBufferSize",
                                        "resolutionScalingFixedDPIFactor"}),
              ChildNames(*level));
    EXPECT_NE(0u, FindChild(*level, "shadowCascade4Split")->metaFlags & 0x200000u);
    EXPECT_NE(0u, FindChild(*level, "softVegetation")->metaFlags & 0x1u);

    QualitySettings* loaded = RoundTripAs(settings);
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(loaded->IsPersistent());
    EXPECT_EQ(2, loaded->GetQualityLevel());
    ASSERT_EQ(6, loaded->GetLevelCount());
    for (int i = 0; i < 6; ++i)
        ExpectSameLevel(expected[static_cast<size_t>(i)], loaded->GetLevel(i));
    EXPECT_EQ(7, loaded->GetPixelLightCount());
    EXPECT_TRUE(GameManagerTable::SetManager(kManagerSlotQualitySettings, loaded));
}

// Level selection and setters clamp; CheckConsistency repairs an empty list and out-of-range values.
TEST_F(QualitySettingsTest, SelectionSettersAndConsistencyClamp)
{
    QualitySettings* settings = NewObject<QualitySettings>();
    settings->Reset();
    settings->SetQualityLevel(100, false);
    EXPECT_EQ(5, settings->GetQualityLevel());
    settings->SetQualityLevel(-3, false);
    EXPECT_EQ(0, settings->GetQualityLevel());
    struct Case
    {
        int set, expected;
    };
    for (const Case& c : {Case{3, 2}, Case{0, 1}, Case{7, 4}, Case{2, 2}})
    {
        settings->SetShadowCascades(c.set);
        EXPECT_EQ(c.expected, settings->GetShadowCascades()) << c.set;
    }
    for (const Case& c : {Case{3, 2}, Case{1, 0}, Case{5, 4}, Case{16, 8}})
    {
        settings->SetAntiAliasing(c.set);
        EXPECT_EQ(c.expected, settings->GetAntiAliasing()) << c.set;
    }
    settings->SetAsyncUploadTimeSlice(0);
    EXPECT_EQ(1, settings->GetAsyncUploadTimeSlice());
    settings->SetAsyncUploadBufferSize(4096);
    EXPECT_EQ(512, settings->GetAsyncUploadBufferSize());
    settings->SetPixelLightCount(-1);
    EXPECT_EQ(-1, settings->GetPixelLightCount());
    settings->CheckConsistency();
    EXPECT_EQ(0, settings->GetPixelLightCount());

    QualitySettings* empty = NewObject<QualitySettings>();
    empty->CheckConsistency();
    ASSERT_EQ(1, empty->GetLevelCount());
    EXPECT_EQ(std::string("High"), empty->GetLevel(0).name.c_str());
    EXPECT_EQ(0, empty->GetQualityLevel());
}

// Levels stored before the vertical sync count carry "syncToVBL": set, it reads as a count of 1.
TEST_F(QualitySettingsTest, VersionOneLevelsReadSyncToVblAsTheSyncCount)
{
    QualitySettings* settings = NewObject<QualitySettings>();
    settings->Reset();
    QualitySettings* loaded =
        RoundTripAs(settings,
                    [](TypeTreeDocument& document)
                    {
                        const std::string level = "m_QualitySettings/Array/data";
                        ASSERT_TRUE(document.SetVersion(level, 1));
                        ASSERT_TRUE(document.RemoveField(level + "/vSyncCount"));
                        ASSERT_TRUE(document.AddPrimitiveField(level, 19, "syncToVBL", "bool", 1.0));
                    });
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(6, loaded->GetLevelCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(1, loaded->GetLevel(i).vSyncCount) << i;
}

// Stored values out of range are clamped when the file loads; an index past the list selects the last.
TEST_F(QualitySettingsTest, OutOfRangeStoredValuesLoadClamped)
{
    QualitySettings* settings = NewObject<QualitySettings>();
    settings->Reset();
    QualitySettings* loaded = RoundTripAs(settings,
                                          [](TypeTreeDocument& document)
                                          {
                                              TypeTreeDocument::Value* current =
                                                  document.FindValue("m_CurrentQuality");
                                              ASSERT_NE(nullptr, current);
                                              const int32_t nine = 9;
                                              std::memcpy(current->bytes.data(), &nine, 4);
                                          });
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(5, loaded->GetQualityLevel());
}

} // namespace

namespace
{
TEST_F(QualitySettingsTest, TextureUploadPumpTakesTheQualityLevelsValues)
{
    int slice = 0, size = 0;
    GetAsyncUploadSettings(slice, size);
    QualitySettings* settings = NewObject<QualitySettings>();
    settings->SetAsyncUploadTimeSlice(7);
    settings->SetAsyncUploadBufferSize(16);
    GameManager* previous = GameManagerTable::GetManagerIfExists(kManagerSlotQualitySettings);
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotQualitySettings, settings));
    GetAsyncUploadSettings(slice, size);
    EXPECT_EQ(7, slice);
    EXPECT_EQ(16, size);
    GameManagerTable::SetManager(kManagerSlotQualitySettings, previous);
}
} // namespace
