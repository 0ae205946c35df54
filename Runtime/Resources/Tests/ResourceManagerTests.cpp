// The resource manager: path lookups over the container (lower-casing, equal keys in stored order, byte
// order of keys), the stored form built by hand after its documented layout, a writer-made manager whose
// paths resolve to default resources on dereference, and the two dependency walks.
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/PlaceholderClasses/Font.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Resources/DefaultResourcesManager.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Runtime/Resources/Tests/ResourceTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
std::vector<int> IDsOf(ResourceManager::range range)
{
    std::vector<int> ids;
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}

class ResourceManagerTest : public ::testing::Test
{
  protected:
    void TearDown() override { Object::DeleteObject(manager); }
    ResourceManager* manager = NewEngineObject<ResourceManager>();
};

TEST_F(ResourceManagerTest, IsTheManagerOfSlot12)
{
    EXPECT_EQ(nullptr, GetResourceManager());
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotResourceManager, manager));
    EXPECT_EQ(manager, GetResourceManager());
    GameManagerTable::SetManager(kManagerSlotResourceManager, nullptr);
}

TEST_F(ResourceManagerTest, PathLookupsLowerCaseAsciiLettersAndMatchWholeKeys)
{
    const std::pair<const char*, int> stored[] = {
        {"textures/hero", 2}, {"textures/hero2", 6}, {"Upper/Case", 8}, {"a", 10}, {"\xC3\xA9t\xC3\xA9", 12},
        {"z", 14},            {"ab", 16},            {"abc", 18},        {"textures\\win", 20}, {"textures/hero", 4},
    };
    for (const auto& [path, id] : stored)
        manager->AddResource(path, PPtr<Object>(id));

    const struct
    {
        const char* path;
        std::vector<int> ids;
    } kQueries[] = {
        {"textures/hero", {2, 4}},   // equal keys in the order they were stored
        {"Textures/HERO", {2, 4}},   //
        {"textures/hero2", {6}},     //
        {"textures", {}},            // a prefix is not a match
        {"Upper/Case", {}},          // a stored upper-case key is never found
        {"upper/case", {}},          //
        {"textures\\WIN", {20}},     // back-slashes stay as they are
        {"textures/win", {}},        //
        {"\xC3\x89T\xC3\x89", {}},   // only ASCII letters are lowered
        {"\xC3\xA9T\xC3\xA9", {12}}, //
        {"", {}},
    };
    for (const auto& query : kQueries)
        EXPECT_EQ(query.ids, IDsOf(manager->GetPathRange(query.path))) << query.path;

    // Unsigned bytes, the shorter key first.
    EXPECT_EQ((std::vector<int>{8, 10, 16, 18, 2, 4, 6, 20, 14, 12}), IDsOf(manager->GetAll()));
}

// The stored form of a manager with two paths (one of them twice) and three dependency entries.
StoredBytes StoredManager(const std::vector<std::pair<int, std::vector<int>>>& dependencies)
{
    StoredBytes bytes;
    bytes.Int32(3).String("a/b").Reference(7).String("a/b").Reference(5).String("c").Reference(9);
    bytes.Int32(static_cast<int32_t>(dependencies.size()));
    for (const auto& [object, references] : dependencies)
    {
        bytes.Reference(object).Int32(static_cast<int32_t>(references.size()));
        for (int reference : references)
            bytes.Reference(reference);
        bytes.Pad();
    }
    return bytes.Pad();
}

TEST_F(ResourceManagerTest, TypeTreeNamesTheDocumentedFields)
{
    const std::vector<std::string> expected = {
        "0 Base ResourceManager",
        "1 m_Container map",
        "2 Array Array",
        "3 size int",
        "3 data pair",
        "4 first string",
        "5 Array Array",
        "6 size int",
        "6 data char",
        "4 second PPtr<Object>",
        "5 m_FileID int",
        "5 m_PathID SInt64",
        "1 m_DependentAssets vector",
        "2 Array Array",
        "3 size int",
        "3 data ResourceManager_Dependency",
        "4 m_Object PPtr<Object>",
        "5 m_FileID int",
        "5 m_PathID SInt64",
        "4 m_Dependencies vector",
        "5 Array Array",
        "6 size int",
        "6 data PPtr<Object>",
        "7 m_FileID int",
        "7 m_PathID SInt64",
    };
    EXPECT_EQ(expected, TypeTreeLines(*manager));
}

TEST_F(ResourceManagerTest, StoredFormIsReadAsDocumentedAndDependenciesEndUpSorted)
{
    ASSERT_TRUE(ReadStoredBytes(*manager, StoredManager({{30, {5, 7}}, {10, {3}}, {20, {}}}).bytes));
    EXPECT_EQ((std::vector<int>{7, 5}), IDsOf(manager->GetPathRange("A/B")));
    EXPECT_EQ((std::vector<int>{7, 5, 9}), IDsOf(manager->GetAll()));
    const auto& dependencies = manager->GetDependentAssets();
    ASSERT_EQ(3u, dependencies.size());
    EXPECT_EQ(10, dependencies[0].m_Object.GetInstanceID());
    EXPECT_EQ(20, dependencies[1].m_Object.GetInstanceID());
    EXPECT_EQ(30, dependencies[2].m_Object.GetInstanceID());
    ASSERT_EQ(2u, dependencies[2].m_Dependencies.size());
    EXPECT_EQ(7, dependencies[2].m_Dependencies[1].GetInstanceID());

    // Written back in the sorted order.
    EXPECT_EQ(StoredManager({{10, {3}}, {20, {}}, {30, {5, 7}}}).bytes, WriteStoredBytes(*manager));
}

TEST_F(ResourceManagerTest, StoredCountsBeyondTheDataFailTheReadWithoutAllocating)
{
    const std::vector<std::vector<uint8_t>> broken = {
        StoredBytes().Int32(0x7FFFFFFF).bytes,                                    // container count
        StoredBytes().Int32(1).Int32(-5).bytes,                                   // key length
        StoredBytes().Int32(0).Int32(2).Reference(1).Int32(0x10000000).bytes,     // dependency count
        StoredBytes().Int32(1).String("abc").bytes,                               // cut after the key
    };
    for (const auto& bytes : broken)
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        ResourceManager* other = NewEngineObject<ResourceManager>();
        EXPECT_FALSE(ReadStoredBytes(*other, bytes));
        EXPECT_LE(1, capture.Count("is corrupted")) << capture.Messages();
        Object::DeleteObject(other);
    }
}

TEST_F(ResourceManagerTest, CollectDependenciesListsEachIdOnceInDepthFirstOrder)
{
    // 1 -> 2, 3; 2 -> 4; 3 -> 4, 5; 4 -> 1 (a cycle); 5 has no entry.
    manager->AddDependencies(PPtr<Object>(3), {PPtr<Object>(4), PPtr<Object>(5)});
    manager->AddDependencies(PPtr<Object>(1), {PPtr<Object>(2), PPtr<Object>(3)});
    manager->AddDependencies(PPtr<Object>(4), {PPtr<Object>(1)});
    manager->AddDependencies(PPtr<Object>(2), {PPtr<Object>(4)});

    const struct
    {
        std::vector<int> before;
        int start;
        std::vector<int> after;
    } kCases[] = {
        {{}, 1, {1, 2, 4, 3, 5}},
        {{}, 3, {3, 4, 1, 2, 5}},
        {{}, 5, {5}},
        {{}, 99, {99}},
        {{9, 4}, 1, {9, 4, 1, 2, 3, 5}},
        {{1}, 1, {1}},
    };
    for (const auto& row : kCases)
    {
        dynamic_array<int> list(kMemTempAlloc);
        list.assign(row.before.begin(), row.before.end());
        manager->CollectDependencies(row.start, list);
        EXPECT_EQ(row.after, std::vector<int>(list.begin(), list.end())) << row.start;
    }
}

TEST_F(ResourceManagerTest, LongDependencyChainsAreWalkedWithoutRecursion)
{
    const int kLength = 100000;
    for (int id = 1; id < kLength; ++id)
        manager->AddDependencies(PPtr<Object>(id), {PPtr<Object>(id + 1)});
    dynamic_array<int> list(kMemTempAlloc);
    manager->CollectDependencies(1, list);
    ASSERT_EQ(static_cast<size_t>(kLength), list.size());
    EXPECT_EQ(kLength, list.back());
}

// A persistent manager that loads nothing, records what was asked for, and knows the stored class of
// some ids.
class RecordingPersistentManager : public PersistentManager
{
  public:
    Object* LoadObject(int instanceID) override
    {
        loads.push_back(instanceID);
        return nullptr;
    }
    const RuntimeTypeRecord* GetPersistentClassOfInstanceID(int instanceID) override
    {
        auto found = classes.find(instanceID);
        return found != classes.end() ? found->second : nullptr;
    }
    std::vector<int> loads;
    std::map<int, const RuntimeTypeRecord*> classes;
};

TEST_F(ResourceManagerTest, PreloadLoadsEveryReachableScriptBeforeAnythingElse)
{
    RecordingPersistentManager persistent;
    PersistentManager* previous = SetPersistentManager(&persistent);
    // Root 100 -> 2 (texture), 11 (script), 200; 200 -> 12 (script), 300, 100 (a cycle); 300 -> 13
    // (script). Ids without an entry are leaves.
    manager->AddDependencies(PPtr<Object>(100), {PPtr<Object>(2), PPtr<Object>(11), PPtr<Object>(200)});
    manager->AddDependencies(PPtr<Object>(200), {PPtr<Object>(12), PPtr<Object>(300), PPtr<Object>(100)});
    manager->AddDependencies(PPtr<Object>(300), {PPtr<Object>(13)});
    persistent.classes = {{2, TypeOf<Texture2D>()}, {11, TypeOf<MonoScript>()}, {12, TypeOf<MonoScript>()},
                          {13, TypeOf<MonoScript>()}, {200, TypeOf<Material>()}, {300, TypeOf<Material>()}};

    manager->PreloadDependencies(100);
    EXPECT_EQ((std::vector<int>{11, 12, 13, 2, 11, 200, 12, 300, 13, 100}), persistent.loads);

    // An id without an entry loads nothing.
    persistent.loads.clear();
    manager->PreloadDependencies(2);
    EXPECT_TRUE(persistent.loads.empty());
    SetPersistentManager(previous);
}

class ResourceManagerFileTest : public PlayerDataTest
{
};

TEST_F(ResourceManagerFileTest, WriterMadeContainerResolvesToDefaultResourcesOnDereference)
{
    std::map<int64_t, int> written = WriteDefaultResources();
    ResourceManager* stored = NewEngineObject<ResourceManager>();
    stored->AddResource("fonts/arial", PPtr<Object>(written[10102]));
    stored->AddResource("fonts/arial", PPtr<Object>(written[10100]));
    stored->AddResource("shaders/error", PPtr<Object>(written[17]));
    stored->AddDependencies(PPtr<Object>(written[10102]), {PPtr<Object>(written[10103]), PPtr<Object>(written[12001])});
    const std::string managersPath = Path("globalgamemanagers");
    WriteFile(managersPath.c_str(), "globalgamemanagers", {{stored, 13}});
    Object::DeleteObject(stored);

    ResourceManager* loaded = ObjectDynamicCast<ResourceManager>(Load(managersPath.c_str(), 13));
    ASSERT_NE(nullptr, loaded);
    ResourceManager::range fonts = loaded->GetPathRange("Fonts/Arial");
    ASSERT_EQ(2, std::distance(fonts.first, fonts.second));
    // References are ids only: nothing of the default resources is loaded yet.
    const int fontID = fonts.first->second.GetInstanceID();
    EXPECT_EQ(nullptr, FindLiveObject(fontID));
    // They are the ids the built-in table binds.
    DefaultResourcesManager resources;
    resources.InitializeResources();
    EXPECT_EQ(fontID, resources.GetResourceInstanceID(TypeOf<TextRendering::Font>(), "Arial.ttf"));

    Object* font = fonts.first->second.Get();
    ASSERT_NE(nullptr, font);
    EXPECT_TRUE(font->Is<TextRendering::Font>());
    EXPECT_STREQ("Arial.ttf", font->GetName());
    EXPECT_TRUE(std::next(fonts.first)->second.Get()->Is<Material>());

    const int textureID = resources.GetResourceInstanceID(TypeOf<Texture2D>(), "Arial.ttf");
    const int scriptID = resources.GetResourceInstanceID(TypeOf<MonoScript>(), "GUISkin");
    EXPECT_EQ(nullptr, FindLiveObject(textureID));
    loaded->PreloadDependencies(fontID);
    EXPECT_NE(nullptr, FindLiveObject(textureID));
    ASSERT_NE(nullptr, FindLiveObject(scriptID));
    EXPECT_STREQ("GUISkin", FindLiveObject(scriptID)->GetName());
    resources.UnloadAllResources();
}
} // namespace
