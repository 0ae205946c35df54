// The global managers loaded from a writer-made "globalgamemanagers" (test manager classes stand in the
// slots), with the exact failure texts when a manager is missing or of the wrong class, and the preload
// data of "globalgamemanagers.assets".
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/SerializedFile/Tests/PersistentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
const auto& kEarlySlots = kTestEarlyManagerSlots;

GameManager* NewManagerForSlot(int slot)
{
    const RuntimeTypeRecord* type = TestSlotManagerType(slot);
    return static_cast<GameManager*>(Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault));
}

class GlobalManagerFileTest : public PersistentTest
{
  protected:
    // The managers file: each early slot's manager at slot + 1, except skipped; wrongSlot gets a manager
    // of another slot's class.
    std::string WriteManagers(int skipped, int wrongSlot)
    {
        std::vector<std::pair<Object*, int64_t>> objects;
        for (int slot : kEarlySlots)
        {
            if (slot == skipped)
                continue;
            objects.emplace_back(NewManagerForSlot(slot == wrongSlot ? kManagerSlotTimeManager : slot), slot + 1);
        }
        // The time manager's slot holds an input manager: the full load leaves it empty.
        objects.emplace_back(NewManagerForSlot(kManagerSlotInputManager), kManagerSlotTimeManager + 1);
        const std::string path = WriteFile("globalgamemanagers", objects);
        for (const auto& object : objects)
            Object::DeleteObject(object.first);
        return path;
    }
};

TEST_F(GlobalManagerFileTest, EarlyManagersLoadFromTheManagersFile)
{
    const std::string path = WriteManagers(-1, -1);
    EXPECT_EQ("", std::string(LoadEarlyGlobalManagers(path.c_str()).c_str()));
    for (int slot : kEarlySlots)
    {
        ASSERT_TRUE(GameManagerTable::HasManager(slot)) << slot;
        GameManager* manager = GameManagerTable::GetManager(slot);
        EXPECT_TRUE(manager->IsDerivedFrom(GameManagerTable::GetManagerType(slot)));
        EXPECT_TRUE(manager->IsPersistent());
        EXPECT_EQ(manager, Load(path, slot + 1));
    }
}

TEST_F(GlobalManagerFileTest, AMissingOrWrongManagerStopsTheEarlyLoadWithItsText)
{
    struct Case
    {
        int skipped;
        int wrong;
        int reported;
    } cases[] = {
        {kManagerSlotPlayerSettings, -1, kManagerSlotPlayerSettings},
        {kManagerSlotQualitySettings, -1, kManagerSlotQualitySettings},
        {-1, kManagerSlotBuildSettings, kManagerSlotBuildSettings},
        {-1, kManagerSlotRuntimeInitializeOnLoadManager, kManagerSlotRuntimeInitializeOnLoadManager},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reported);
        const std::string path = WriteManagers(c.skipped, c.wrong);
        EXPECT_EQ(FailedToLoadManagerText(GameManagerTable::GetSlotClassName(c.reported), c.reported), std::string(LoadEarlyGlobalManagers(path.c_str()).c_str()));
        EXPECT_FALSE(GameManagerTable::HasManager(c.reported)) << "a manager of the wrong class is not stored";
        for (int slot = 0; slot < kManagerSlotCount; ++slot)
            GameManagerTable::SetManager(slot, nullptr);
        dynamic_array<Object*> loaded(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<Object>(), loaded, false);
        for (Object* object : loaded)
            Object::DeleteObject(object);
        m_Manager.CloseSerializedFile(path.c_str());
    }
}

TEST_F(GlobalManagerFileTest, FullLoadReadsThePreloadDataAndRefusesManagersOfTheWrongClass)
{
    const std::string managers = WriteManagers(-1, -1);
    SerializeTestAsset* first = NewTestObject<SerializeTestAsset>();
    SerializeTestAsset* second = NewTestObject<SerializeTestAsset>();
    first->SetName("first");
    second->SetName("second");
    PreloadData* preload = NewTestObject<PreloadData>();
    preload->m_Assets.push_back(PPtr<Object>(first));
    preload->m_Assets.push_back(PPtr<Object>(second));
    preload->m_Dependencies.push_back(core::string("bundle"));
    const std::string assets = WriteFile("globalgamemanagers.assets", {{preload, 1}, {first, 2}, {second, 3}});
    Object::DeleteObject(preload);
    Object::DeleteObject(first);
    Object::DeleteObject(second);

    LogCapture log;
    EXPECT_EQ("", std::string(LoadAllGlobalManagers(managers.c_str(), assets.c_str(), 0xFFFFFFFFu).c_str()));
    EXPECT_TRUE(GameManagerTable::HasManager(kManagerSlotPlayerSettings));
    EXPECT_FALSE(GameManagerTable::HasManager(kManagerSlotTimeManager)) << "an input manager in the time slot";
    EXPECT_EQ(1, log.Count(FailedToLoadManagerText(GameManagerTable::GetSlotClassName(kManagerSlotTimeManager),
                                                    kManagerSlotTimeManager)
                               .c_str()))
        << "the refused manager is reported";
    const int firstID = m_Manager.InstanceIDForFileObject(assets.c_str(), 2);
    ASSERT_NE(nullptr, GetObjectIDMap().Find(firstID)) << "preloaded";
    EXPECT_STREQ("first", (*GetObjectIDMap().Find(firstID))->GetName());
    PreloadData* loaded = ObjectDynamicCast<PreloadData>(Load(assets, 1));
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(1u, loaded->m_Dependencies.size());
    EXPECT_EQ(core::string("bundle"), loaded->m_Dependencies[0]);

    SerializeTestAsset* notPreload = NewTestObject<SerializeTestAsset>();
    const std::string wrong = WriteFile("other.assets", {{notPreload, 1}});
    EXPECT_EQ("PreloadData is missing. It should always be there.",
              std::string(LoadAllGlobalManagers(managers.c_str(), wrong.c_str(), 0).c_str()));
}
} // namespace
