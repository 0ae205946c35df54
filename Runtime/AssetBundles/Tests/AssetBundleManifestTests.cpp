// The bundle manifest, written into a manifest bundle and read back: sorted name lists, variants, hashes,
// direct and all dependencies (a cycle ends where it closes), and the name look-up.
#include <gtest/gtest.h>
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleManifest.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/AssetBundles/Tests/BundleTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class AssetBundleManifestTest : public BundleTest
{
  protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        AssetBundleManifest* manifest = NewTestObject<AssetBundleManifest>();
        manifest->m_AssetBundleNames = {{0, "ui/main"}, {1, "ui/icons"}, {2, "shared/base"}, {3, "levels/dungeon.hd"}};
        manifest->m_AssetBundlesWithVariant = {3};
        manifest->m_AssetBundleInfos[0] = AssetBundleInfo{Hash128(1, 2), {2, 1}};
        manifest->m_AssetBundleInfos[1] = AssetBundleInfo{Hash128(3, 4), {2}};
        // A cycle: the base bundle depends on the dungeon, which depends on the main ui.
        manifest->m_AssetBundleInfos[2] = AssetBundleInfo{Hash128(5, 6), {3}};
        manifest->m_AssetBundleInfos[3] = AssetBundleInfo{Hash128(7, 8), {0}};
        BundleWriter writer(m_Session, "manifest");
        writer.AddAsset("AssetBundleManifest", *manifest, {manifest});
        writer.SetMainAsset(*manifest);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes));
        Object::DeleteObject(manifest);
        bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size(), writer.GetDataCrc());
        ASSERT_NE(nullptr, bundle);
        loaded = ObjectDynamicCast<AssetBundleManifest>(bundle->GetMainAsset());
        ASSERT_NE(nullptr, loaded);
    }
    void TearDown() override
    {
        UnloadAllAssetBundles(true);
        BundleTest::TearDown();
    }

    static std::vector<std::string> Plain(const std::vector<core::string>& names)
    {
        std::vector<std::string> plain;
        for (const core::string& name : names)
            plain.emplace_back(name.c_str());
        return plain;
    }

    AssetBundle* bundle = nullptr;
    AssetBundleManifest* loaded = nullptr;
};

TEST_F(AssetBundleManifestTest, NamesAndVariantsComeSorted)
{
    std::vector<core::string> names;
    loaded->GetAllAssetBundles(names);
    EXPECT_EQ((std::vector<std::string>{"levels/dungeon.hd", "shared/base", "ui/icons", "ui/main"}), Plain(names));
    names.clear();
    loaded->GetAllAssetBundlesWithVariant(names);
    EXPECT_EQ((std::vector<std::string>{"levels/dungeon.hd"}), Plain(names));
}

struct DependencyCase
{
    const char* name;
    std::vector<std::string> direct;
    std::vector<std::string> all;
};

TEST_F(AssetBundleManifestTest, DirectAndAllDependenciesOfKnownAndUnknownNames)
{
    const DependencyCase cases[] = {
        {"ui/main", {"shared/base", "ui/icons"}, {"levels/dungeon.hd", "shared/base", "ui/icons"}},
        {"UI\\Icons", {"shared/base"}, {"levels/dungeon.hd", "shared/base", "ui/main"}},
        {"levels/dungeon.hd", {"ui/main"}, {"shared/base", "ui/icons", "ui/main"}},
        {"missing", {}, {}},
    };
    for (const DependencyCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::vector<core::string> names;
        loaded->GetDirectDependencies(row.name, names);
        EXPECT_EQ(row.direct, Plain(names));
        names.clear();
        loaded->GetAllDependencies(row.name, names);
        EXPECT_EQ(row.all, Plain(names)) << "without the bundle itself";
    }
}

TEST_F(AssetBundleManifestTest, HashesOfKnownNamesAndTheZeroHashWithAWarningForOthers)
{
    EXPECT_EQ(Hash128(3, 4), loaded->GetAssetBundleHash("UI/ICONS"));
    LogCapture capture;
    EXPECT_EQ(Hash128(), loaded->GetAssetBundleHash("Nowhere"));
    EXPECT_TRUE(capture.Has("AssetBundle with name \"Nowhere\" doesn't exist in the AssetBundleManifest.",
                            kLogModeWarning));
}
} // namespace
