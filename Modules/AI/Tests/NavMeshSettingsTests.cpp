#include <gtest/gtest.h>

#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshProjectSettings.h"
#include "Modules/AI/Components/NavMeshSettings.h"
#include "Modules/AI/Tests/NavTestMesh.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"
#include "Runtime/Serialize/DeferredAwakeList.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace Nav
{
namespace
{
template <class T> struct ObjectDeleter
{
    void operator()(T* object) const { Object::DeleteObject(object); }
};
template <class T> std::unique_ptr<T, ObjectDeleter<T>> NewObject()
{
    return std::unique_ptr<T, ObjectDeleter<T>>(static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault)));
}

TEST(NavMeshProjectSettings, AreasAndAgentTypes)
{
    auto settings = NewObject<NavMeshProjectSettings>();
    settings->Reset();
    EXPECT_EQ(2, settings->GetAreaFromName("Jump"));
    EXPECT_EQ(-1, settings->GetAreaFromName("jump"));
    EXPECT_EQ(3, settings->GetAreaFromName("")); // the first unnamed area
    {
        LogCapture capture;
        EXPECT_EQ(0, settings->GetAreaFromName("Default"));
        EXPECT_EQ(1, capture.Count("The area name 'Default' is obsolete, please use 'Walkable' instead."));
        EXPECT_EQ(0.0f, settings->GetAreaCost(32));
        EXPECT_EQ(0.0f, settings->GetAreaCost((uint32_t)-1));
        settings->SetAreaCost(32, 5.0f);
        EXPECT_EQ(3, capture.Count("Index out of bounds"));
    }
    EXPECT_EQ(2.0f, settings->GetAreaCost(2));

    // Ids follow the generator from the reset seed; names take the first free counter.
    uint32_t id = 0xCB1AB31Fu;
    const char* names[] = {"New Agent", "New Agent 1", "New Agent 2"};
    int32_t ids[3];
    for (int i = 0; i < 3; ++i)
    {
        id = id * 1664525u + 1013904223u;
        ids[i] = settings->CreateSettings().agentTypeID;
        EXPECT_EQ((int32_t)id, ids[i]);
        EXPECT_STREQ(names[i], settings->GetSettingsNameFromID(ids[i])->c_str());
        EXPECT_EQ(0.4f, settings->GetSettingsByID(ids[i])->agentClimb);
    }
    EXPECT_EQ(0.75f, settings->GetSettingsByID(0)->agentClimb);
    settings->RemoveSettings(ids[1]);
    EXPECT_STREQ("New Agent 1",
                 settings->GetSettingsNameFromID(settings->CreateSettings().agentTypeID)->c_str());
    LogCapture capture;
    settings->RemoveSettings(0);
    EXPECT_EQ(1, capture.Count("Default Agent type cannot be removed"));
    EXPECT_EQ(4, settings->GetSettingsCount());
    EXPECT_EQ(nullptr, settings->GetSettingsByIndex(-1));
}

// The stored fields of the project settings, written freely.
struct StoredProjectSettings
{
    static const char* GetTypeString() { return "StoredProjectSettings"; }
    static constexpr bool kMightContainPPtr = false;
    std::vector<NavMeshAreaData> areas;
    int32_t last = 5;
    std::vector<NavMeshBuildSettings> settings;
    std::vector<core::string> names;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(areas, "areas");
        transfer.Align();
        transfer.Transfer(last, "m_LastAgentTypeID");
        transfer.Transfer(settings, "m_Settings");
        transfer.Align();
        transfer.Transfer(names, "m_SettingNames");
        transfer.Align();
    }
};

TEST(NavMeshProjectSettings, ReadRepairsAndShortAreaListsKeepLaterAreas)
{
    // Stored data with two areas (the first named "Default"), no agent types and no names.
    StoredProjectSettings stored;
    stored.areas.resize(2);
    stored.areas[0].name = "Default";
    stored.areas[1].name = "Water";
    stored.areas[1].cost = 3.0f;
    auto settings = NewObject<NavMeshProjectSettings>();
    settings->Reset();
    // The base classes store no fields: the stream is the class's own fields.
    const std::vector<uint8_t> fields = transfer_test::WriteStream(stored);
    ASSERT_TRUE(transfer_test::ReadStream(fields, *settings));
    EXPECT_STREQ("Walkable", settings->GetAreaName(0).c_str());
    EXPECT_EQ(3.0f, settings->GetAreaCost(1));
    EXPECT_EQ(2.0f, settings->GetAreaCost(2)); // beyond the stored list: kept
    EXPECT_STREQ("Jump", settings->GetAreaName(2).c_str());
    ASSERT_EQ(1, settings->GetSettingsCount());
    EXPECT_EQ(0, settings->GetSettingsByIndex(0)->agentTypeID);
    EXPECT_EQ(0.75f, settings->GetSettingsByIndex(0)->agentClimb);
    EXPECT_STREQ("Humanoid", settings->GetSettingName(0).c_str());
}

TEST(NavMeshSettings, SceneHooksLoadShareAndUnloadSurfaces)
{
    // The class initialisation made the manager, filled both navigation loop slots and hooked the events.
    NavMeshManager* manager = GetNavMeshManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_NE(nullptr, GetPlayerLoopSlot(PlayerLoopSlot::NavigationPreUpdate));
    EXPECT_NE(nullptr, GetPlayerLoopSlot(PlayerLoopSlot::NavigationPostUpdate));
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_TRUE(callbacks.sceneUnloaded.IsRegistered(&NavMeshSettings::OnSceneUnloading));
    EXPECT_TRUE(callbacks.afterSceneAwake.IsRegistered(&NavMeshSettings::OnSceneLoaded));
    EXPECT_TRUE(callbacks.unusedAssetRoots.IsRegistered(&NavMeshSettings::OnCollectUnusedAssets));
    EXPECT_TRUE(callbacks.scenesMerged.IsRegistered(&NavMeshSettings::OnScenesMerged));
    NavMeshDataPtr data = NewTestNavMeshData();
    data->m_NavMeshBuildSettings.cellSize = 0.5f;
    data->m_NavMeshBuildSettings.tileSize = 4;
    NavMeshTileData tile;
    const std::vector<uint8_t> blob = WriteTestTile(MakeGridMesh({".."}, 2, 0.5f)).bytes;
    tile.m_MeshData.assign(blob.begin(), blob.end());
    data->m_NavMeshTiles.push_back(std::move(tile));

    auto settings = NewObject<NavMeshSettings>();
    settings->m_NavMeshData = data.get();
    DeferredAwakeList objects;
    objects.Add(*settings);
    const int before = manager->GetSurfaceCount();
    NavMeshSettings::OnSceneLoaded(101, &objects, 1);
    NavMeshSettings::OnSceneLoaded(102, &objects, 5);
    EXPECT_EQ(before + 1, manager->GetSurfaceCount());
    NavMeshSettings::OnSceneUnloading(101);
    EXPECT_EQ(before + 1, manager->GetSurfaceCount());
    // Merging scene 102 into 103, then unloading 103, removes the surface 102 had added.
    NavMeshSettings::OnScenesMerged(102, 103);
    NavMeshSettings::OnSceneUnloading(103);
    EXPECT_EQ(before, manager->GetSurfaceCount());
    // An additive scene without settings loads nothing.
    DeferredAwakeList none;
    NavMeshSettings::OnSceneLoaded(104, &none, 1);
    EXPECT_EQ(before, manager->GetSurfaceCount());
}

} // namespace
} // namespace Nav
