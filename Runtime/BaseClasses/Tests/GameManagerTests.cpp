#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
typedef ObjectModelTest GameManagerTest;

TEST_F(GameManagerTest, SlotTypesComeFromTheSlotClassNames)
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        const RuntimeTypeRecord* type = GameManagerTable::GetManagerType(slot);
        if (slot == kManagerSlotClusterInputManager)
        {
            EXPECT_EQ(nullptr, type);
            continue;
        }
        ASSERT_NE(nullptr, type) << slot;
        EXPECT_STREQ(GameManagerTable::GetSlotClassName(slot), type->className);
        const RuntimeTypeRecord* kind =
            slot < kGlobalManagerSlotCount ? TypeOf<GlobalGameManager>() : TypeOf<LevelGameManager>();
        EXPECT_TRUE(type->IsDerivedFrom(kind)) << type->className;
    }
    EXPECT_FALSE(GameManagerTable::HasManager(kManagerSlotClusterInputManager));
}

TEST_F(GameManagerTest, SetManagerRefusesObjectsOfAnotherClass)
{
    auto* time = NewTestObject<TestSlotManager<kManagerSlotTimeManager>>();
    auto* input = NewTestObject<TestSlotManager<kManagerSlotInputManager>>();
    LogCapture capture;
    EXPECT_FALSE(GameManagerTable::SetManager(kManagerSlotTimeManager, input));
    EXPECT_FALSE(GameManagerTable::SetManager(kManagerSlotClusterInputManager, time));
    EXPECT_EQ(2, capture.CountMode(kLogModeError));
    EXPECT_FALSE(GameManagerTable::HasManager(kManagerSlotTimeManager));
    EXPECT_FALSE(GameManagerTable::HasManager(kManagerSlotClusterInputManager));

    EXPECT_TRUE(GameManagerTable::SetManager(kManagerSlotTimeManager, time));
    EXPECT_EQ(time, GameManagerTable::GetManager(kManagerSlotTimeManager));
    EXPECT_EQ(time, GameManagerTable::GetManagerIfExists(kManagerSlotTimeManager));
    EXPECT_STREQ("TestTimeManager", time->GetName());
}

TEST_F(GameManagerTest, DeletingAManagerClearsEverySlotThatHoldsIt)
{
    auto* time = NewTestObject<TestSlotManager<kManagerSlotTimeManager>>();
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotTimeManager, time));
    // A stray second entry of the same manager (written through the raw table) is cleared as well.
    GameManagerTable::GetTable()[kManagerSlotDelayedCallManager] = time;
    Object::DeleteObject(time);
    EXPECT_EQ(nullptr, GameManagerTable::GetManager(kManagerSlotTimeManager));
    EXPECT_EQ(nullptr, GameManagerTable::GetManager(kManagerSlotDelayedCallManager));
}

const char* const kManagersPath = "globalgamemanagers";
const auto& kEarlySlots = kTestEarlyManagerSlots;

TEST_F(GameManagerTest, EarlyLoadFillsItsSixSlotsFromTheManagersFile)
{
    for (int slot : kEarlySlots)
        m_Persistent.AddFileObject(kManagersPath, slot + 1, TestSlotManagerType(slot));
    EXPECT_EQ("", std::string(LoadEarlyGlobalManagers(kManagersPath).c_str()));
    for (int slot : kEarlySlots)
    {
        ASSERT_TRUE(GameManagerTable::HasManager(slot)) << slot;
        EXPECT_TRUE(
            GameManagerTable::GetManager(slot)->IsDerivedFrom(GameManagerTable::GetManagerType(slot)));
        EXPECT_TRUE(GameManagerTable::GetManager(slot)->IsPersistent());
    }
    EXPECT_FALSE(GameManagerTable::HasManager(kManagerSlotTimeManager));
}

// Table of failures: which slot's object is missing or of the wrong class, and the text reported.
TEST_F(GameManagerTest, EarlyLoadStopsAtTheFirstManagerThatCannotBeUsed)
{
    struct Case
    {
        int brokenSlot;
        bool wrongClass;
    } cases[] = {
        {kManagerSlotPlayerSettings, false},
        {kManagerSlotBuildSettings, false},
        {kManagerSlotRuntimeInitializeOnLoadManager, false},
        {kManagerSlotInputManager, true},
        {kManagerSlotQualitySettings, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.brokenSlot);
        TestPersistentManager persistent;
        SetPersistentManager(&persistent);
        for (int slot : kEarlySlots)
        {
            if (slot == c.brokenSlot && !c.wrongClass)
                continue;
            const RuntimeTypeRecord* type = slot == c.brokenSlot
                                                ? TypeOf<TestSlotManager<kManagerSlotTimeManager>>()
                                                : TestSlotManagerType(slot);
            persistent.AddFileObject(kManagersPath, slot + 1, type);
        }
        const std::string error = LoadEarlyGlobalManagers(kManagersPath).c_str();
        EXPECT_EQ(FailedToLoadManagerText(GameManagerTable::GetSlotClassName(c.brokenSlot), c.brokenSlot), error);
        EXPECT_FALSE(GameManagerTable::HasManager(c.brokenSlot));
        // Slots after the broken one in load order are not touched.
        bool after = false;
        for (int slot : kEarlySlots)
        {
            if (after)
            {
                EXPECT_FALSE(GameManagerTable::HasManager(slot)) << slot;
            }
            after = after || slot == c.brokenSlot;
        }
        dynamic_array<Object*> leftOver(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<Object>(), leftOver, false);
        for (Object* object : leftOver)
            Object::DeleteObject(object);
        SetPersistentManager(&m_Persistent);
    }
}

TEST_F(GameManagerTest, FullLoadFillsTheMaskedSlotsAndLoadsThePreloadedObjects)
{
    const char* preloadPath = "globalgamemanagers.assets";
    for (int slot : kEarlySlots)
        m_Persistent.AddFileObject(kManagersPath, slot + 1, TestSlotManagerType(slot));
    m_Persistent.AddFileObject(kManagersPath, kManagerSlotTimeManager + 1,
                               TestSlotManagerType(kManagerSlotTimeManager));
    // Slot 9 holds an object of another class: it stays empty.
    m_Persistent.AddFileObject(kManagersPath, kManagerSlotPhysicsManager + 1, TypeOf<TestObject>());

    EXPECT_EQ(std::string("PreloadData is missing. It should always be there."),
              LoadAllGlobalManagers(kManagersPath, preloadPath, 0xFFFFFFFFu).c_str());
    EXPECT_TRUE(GameManagerTable::HasManager(kManagerSlotTimeManager));
    EXPECT_TRUE(GameManagerTable::HasManager(kManagerSlotPlayerSettings));
    EXPECT_FALSE(GameManagerTable::HasManager(kManagerSlotPhysicsManager));
    EXPECT_FALSE(GameManagerTable::HasManager(kManagerSlotClusterInputManager));

    const int preloadID = m_Persistent.AddFileObject(preloadPath, 1, TypeOf<PreloadData>());
    const int assetA = m_Persistent.AddFileObject(preloadPath, 2, TypeOf<TestObject>());
    const int assetB = m_Persistent.AddFileObject(preloadPath, 3, TypeOf<TestOtherObject>());
    PreloadData* preload = static_cast<PreloadData*>(Object::IDToPointer(preloadID));
    preload->m_Assets.push_back(PPtr<Object>(assetA));
    preload->m_Assets.push_back(PPtr<Object>(assetB));

    GameManagerTable::SetManager(kManagerSlotTimeManager, nullptr);
    EXPECT_EQ(std::string(),
              LoadAllGlobalManagers(kManagersPath, preloadPath, 1u << kManagerSlotInputManager).c_str());
    EXPECT_FALSE(GameManagerTable::HasManager(kManagerSlotTimeManager)) << "not in the mask";
    EXPECT_EQ((std::vector<int>{assetA, assetB}), m_Persistent.batchLoads);
    EXPECT_NE(nullptr, GetObjectIDMap().Find(assetA));
    EXPECT_EQ(std::vector<std::string>{preloadPath}, m_Persistent.finishedFiles);

    m_Persistent.finishLoadingResult = 1;
    EXPECT_EQ(std::string("PlayerInitEngineGraphics: Loading game manager assets failed"),
              LoadAllGlobalManagers(kManagersPath, preloadPath, 0).c_str());
}

// Without a persistent manager that knows files nothing loads, and the early load names the first slot.
TEST_F(GameManagerTest, EarlyLoadWithoutPlayerDataReportsThePlayerSettings)
{
    SetPersistentManager(nullptr);
    EXPECT_EQ(FailedToLoadManagerText("PlayerSettings", 0), LoadEarlyGlobalManagers(kManagersPath).c_str());
    SetPersistentManager(&m_Persistent);
}
} // namespace
