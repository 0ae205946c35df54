#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"

namespace
{
typedef ObjectModelTest ObjectTest;

TEST_F(ObjectTest, FreshObjectHeaderHoldsLabelAndNoTypeIndexUntilItHasAnId)
{
    const MemLabelId label = kMemBaseObject;
    TestObject* object = VELMO_NEW(TestObject, label)(label, kCreateObjectDefault);
    EXPECT_EQ(0, object->GetInstanceID());
    EXPECT_EQ((static_cast<uint32_t>(label.identifier) & 0xFFFu) | 0xFFE00000u, object->GetFlagsWord());
    EXPECT_EQ(2047u, object->GetCachedTypeIndex());
    EXPECT_FALSE(object->IsDerivedFrom(TypeOf<Object>()));
    EXPECT_EQ(label, object->GetMemoryLabel());
    EXPECT_FALSE(object->GetManagedHandle().HasHandle());
    EXPECT_EQ(kManagedHandleNone, object->GetManagedHandle().kind);

    Object::AllocateNextInstanceID(object);
    EXPECT_LT(object->GetInstanceID(), 0);
    EXPECT_EQ(TypeOf<TestObject>()->runtimeTypeIndex, object->GetCachedTypeIndex());
    EXPECT_TRUE(object->Is<Object>());
    EXPECT_TRUE(object->Is<EditorExtension>());
    EXPECT_TRUE(object->Is<TestObject>());
    EXPECT_FALSE(object->Is<TestDerivedObject>());
    EXPECT_FALSE(object->Is<GameManager>());
    // Managed code reads the id at a fixed offset in the object.
    EXPECT_EQ(8, Object::GetOffsetOfInstanceIDInCPlusPlusObject());
    EXPECT_EQ(object->GetInstanceID(),
              *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(object) +
                                                Object::GetOffsetOfInstanceIDInCPlusPlusObject()));
    Object::DeleteObject(object);
}

TEST_F(ObjectTest, HideFlagsAndPersistentBitLeaveTheRestOfTheFlagsAlone)
{
    TestObject* object = NewTestObject<TestObject>();
    const uint32_t before = object->GetFlagsWord();
    object->SetHideFlags(0xFFFF);
    EXPECT_EQ(0x7F, object->GetHideFlags());
    EXPECT_EQ(before | (0x7Fu << 13), object->GetFlagsWord());
    object->SetHideFlags(0x05);
    EXPECT_EQ(0x05, object->GetHideFlags());
    object->SetIsPersistent(true);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(before | (0x05u << 13) | (1u << 20), object->GetFlagsWord());
    object->SetIsPersistent(false);
    EXPECT_EQ(before | (0x05u << 13), object->GetFlagsWord());
}

// In a fresh process the first run-time id is -12.
TEST(ObjectIdDeathTest, FirstRunTimeIdIsMinusTwelve)
{
    EXPECT_EXIT(std::exit(Object::NewInstanceID() == -12 && Object::NewInstanceID() == -14 ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ObjectTest, IdsComeFromOneCounterSteppedByMinusTwo)
{
    TestObject* first = NewTestObject<TestObject>();
    const int handle = Object::NewInstanceID();
    TestObject* second = NewTestObject<TestObject>();
    EXPECT_EQ(0, first->GetInstanceID() % 2);
    EXPECT_EQ(first->GetInstanceID() - 2, handle);
    EXPECT_EQ(first->GetInstanceID() - 4, second->GetInstanceID());
}

TEST_F(ObjectTest, ManyObjectsGetUniqueIdsAndAreFoundUntilDeleted)
{
    std::vector<Object*> objects;
    std::set<int> ids;
    for (int i = 0; i < 50000; ++i)
    {
        Object* object = i % 2 == 0 ? static_cast<Object*>(NewTestObject<TestObject>())
                                    : static_cast<Object*>(NewTestObject<TestOtherObject>());
        ASSERT_LT(object->GetInstanceID(), 0);
        ASSERT_TRUE(ids.insert(object->GetInstanceID()).second);
        objects.push_back(object);
    }
    EXPECT_EQ(50000u, GetObjectIDMap().GetCount());
    for (Object* object : objects)
        ASSERT_EQ(object, Object::IDToPointer(object->GetInstanceID()));
    for (size_t i = 0; i < objects.size(); i += 2)
        Object::DeleteObject(objects[i]);
    for (size_t i = 1; i < objects.size(); i += 2)
        ASSERT_EQ(objects[i], Object::IDToPointer(objects[i]->GetInstanceID()));
    EXPECT_EQ(25000u, GetObjectIDMap().GetCount());
    EXPECT_TRUE(m_Persistent.loadRequests.empty()) << "negative ids are never loaded";
}

void RecordEventInJournal(void* userData, Object* sender, int kind)
{
    TestObjectJournal::Get().calls.push_back("event" + std::to_string(kind));
    *static_cast<bool*>(userData) = GetObjectIDMap().Contains(sender->GetInstanceID());
}

// Listeners are told while the object is still in the map; CleanupBeforeDelete runs after the id left
// the map and before it is cleared; then the destructor.
TEST_F(ObjectTest, DeletionTellsListenersThenLeavesTheMapThenCleansUpThenDestroys)
{
    TestObject* object = NewTestObject<TestObject>();
    const int id = object->GetInstanceID();
    bool inMapWhenTold = false;
    object->AddEvent(&RecordEventInJournal, &inMapWhenTold);
    Object::DeleteObject(object);

    const std::vector<std::string> expected = {"event2", "CleanupBeforeDelete", "destructor"};
    EXPECT_EQ(expected, TestObjectJournal::Get().calls);
    EXPECT_TRUE(inMapWhenTold);
    EXPECT_EQ(id, TestObjectJournal::Get().cleanupInstanceID);
    EXPECT_FALSE(TestObjectJournal::Get().cleanupFoundInMap);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_TRUE(m_Persistent.forgotten.empty());
}

TEST_F(ObjectTest, CreateObjectOfTypeRefusesMissingFactoriesAndWrongExpectedTypes)
{
    const uint32_t count = GetObjectIDMap().GetCount();
    EXPECT_EQ(nullptr,
              Object::CreateObjectOfType(TypeOf<Object>(), nullptr, 0, kMemBaseObject, kCreateObjectDefault));
    // Abstract classes and classes without a C++ type have no factory.
    EXPECT_EQ(nullptr, Object::CreateObjectOfType(TypeOf<Object>(), TypeOf<GameManager>(), 0, kMemBaseObject,
                                                  kCreateObjectDefault));
    const RuntimeTypeRecord* texture2D = GetTypeRegistry().FindTypeByClassID(kClassIDTexture2D);
    ASSERT_NE(nullptr, texture2D);
    EXPECT_EQ(nullptr, Object::CreateObjectOfType(TypeOf<Object>(), texture2D, 0, kMemBaseObject,
                                                  kCreateObjectDefault));
    EXPECT_EQ(count, GetObjectIDMap().GetCount());

    // An object of another class than expected is reset and deleted.
    EXPECT_EQ(nullptr, Object::CreateObjectOfType(TypeOf<TestDerivedObject>(), TypeOf<TestObject>(), 0,
                                                  kMemBaseObject, kCreateObjectDefault));
    const std::vector<std::string> expected = {"Reset", "CleanupBeforeDelete", "destructor"};
    EXPECT_EQ(expected, TestObjectJournal::Get().calls);
    EXPECT_EQ(count, GetObjectIDMap().GetCount());

    // A subclass of the expected class is fine.
    Object* derived = Object::CreateObjectOfType(TypeOf<TestObject>(), TypeOf<TestDerivedObject>(), 0,
                                                 kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, derived);
    EXPECT_TRUE(derived->Is<TestDerivedObject>());
    EXPECT_STREQ("TestDerivedObject", derived->GetClassName());
    EXPECT_EQ(kClassIDTestDerivedObject, derived->GetClassID());
}

TEST_F(ObjectTest, CreateObjectOfTypeWithAPersistentIdRegistersAccordingToMode)
{
    Object* registered = Object::CreateObjectOfType(TypeOf<TestObject>(), TypeOf<TestObject>(), 1001,
                                                    kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, registered);
    EXPECT_EQ(1001, registered->GetInstanceID());
    EXPECT_EQ(registered, Object::IDToPointer(1001));
    EXPECT_EQ(TypeOf<TestObject>()->runtimeTypeIndex, registered->GetCachedTypeIndex());

    Object* unregistered = Object::CreateObjectOfType(TypeOf<TestObject>(), TypeOf<TestObject>(), 1003,
                                                      kMemBaseObject, kCreateObjectDontRegisterID);
    ASSERT_NE(nullptr, unregistered);
    EXPECT_EQ(1003, unregistered->GetInstanceID());
    EXPECT_TRUE(unregistered->Is<TestObject>());
    EXPECT_FALSE(GetObjectIDMap().Contains(1003));
    Object::RegisterInstanceID(unregistered);
    EXPECT_EQ(unregistered, Object::IDToPointer(1003));

    {
        Mutex::AutoLock lock(GetObjectIDMapMutex());
        Object* underLock = Object::CreateObjectOfType(TypeOf<TestObject>(), TypeOf<TestObject>(), 0,
                                                       kMemBaseObject, kCreateObjectLockHeld);
        ASSERT_NE(nullptr, underLock);
        EXPECT_EQ(underLock, Object::IDToPointer(underLock->GetInstanceID()));
        Object::DeleteObjectNoLock(underLock);
    }
}

TEST_F(ObjectTest, IdToPointerLoadsOnlyPositiveIdsThatAreNotInMemory)
{
    EXPECT_EQ(nullptr, Object::IDToPointer(0));
    EXPECT_EQ(nullptr, Object::IDToPointer(-2000000));
    EXPECT_TRUE(m_Persistent.loadRequests.empty());

    const int fileID = m_Persistent.AddFileObject("level0", 5, TypeOf<TestObject>());
    Object* loaded = Object::IDToPointer(fileID);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(fileID, loaded->GetInstanceID());
    EXPECT_EQ(std::vector<int>{fileID}, m_Persistent.loadRequests);
    // In memory now: no second load.
    EXPECT_EQ(loaded, Object::IDToPointer(fileID));
    EXPECT_EQ(1u, m_Persistent.loadRequests.size());
    EXPECT_EQ(nullptr, Object::IDToPointer(fileID + 100));
    EXPECT_EQ(nullptr, Object::LoadPersistentObject(-12));
    EXPECT_EQ(nullptr, Object::LoadPersistentObject(0));
}

TEST_F(ObjectTest, DeletingAPersistentObjectMakesThePersistentManagerForgetIt)
{
    const int fileID = m_Persistent.AddFileObject("level0", 9, TypeOf<TestObject>());
    Object* loaded = Object::IDToPointer(fileID);
    ASSERT_NE(nullptr, loaded);
    ASSERT_TRUE(loaded->IsPersistent());
    Object::DeleteObject(loaded);
    ASSERT_EQ(1u, m_Persistent.forgotten.size());
    EXPECT_EQ(std::make_pair(fileID, 1), m_Persistent.forgotten[0]);
    // Forgotten: nothing is loaded in its place.
    EXPECT_EQ(nullptr, Object::IDToPointer(fileID));

    const int otherID = m_Persistent.AddFileObject("level0", 10, TypeOf<TestObject>());
    ASSERT_NE(nullptr, Object::IDToPointer(otherID));
    Object::DeleteObjectByID(otherID, true);
    EXPECT_EQ(std::make_pair(otherID, 0), m_Persistent.forgotten.back());
    EXPECT_FALSE(GetObjectIDMap().Contains(otherID));
    // Not loaded: only the forgetting happens.
    Object::DeleteObjectByID(otherID, false);
    Object::DeleteObject(nullptr);
}

TEST_F(ObjectTest, ThreadSafeAndLoadingLookupsUseTheirPersistentManagerRoads)
{
    TestObject* live = NewTestObject<TestObject>();
    EXPECT_EQ(live, Object::IDToPointerThreadSafe(live->GetInstanceID(), 1));
    TestObject* beingLoaded = VELMO_NEW(TestObject, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
    m_Persistent.beingLoaded[4001] = beingLoaded;
    EXPECT_EQ(beingLoaded, Object::IDToPointerThreadSafe(4001, 1));
    EXPECT_EQ(std::vector<int>{4001}, m_Persistent.beingLoadedRequests);
    EXPECT_TRUE(m_Persistent.loadRequests.empty()) << "the thread-safe lookup never starts a load";
    EXPECT_EQ(nullptr, Object::IDToPointerThreadSafe(0, 1));

    EXPECT_EQ(live, Object::IDToPointerForLoad(live->GetInstanceID(), true));
    EXPECT_EQ(std::vector<int>{live->GetInstanceID()}, m_Persistent.loadingThreadRequests);
    EXPECT_EQ(live, Object::IDToPointerForLoad(live->GetInstanceID(), false));
    Object::DestroyAndFree(beingLoaded);
}

TEST_F(ObjectTest, AvailabilityAndDroppingLoadedIds)
{
    TestObject* live = NewTestObject<TestObject>();
    const int fileID = m_Persistent.AddFileObject("level0", 3, TypeOf<TestObject>());
    EXPECT_TRUE(Object::IsObjectAvailable(live->GetInstanceID()));
    EXPECT_TRUE(Object::IsObjectAvailable(fileID));
    EXPECT_FALSE(Object::IsObjectAvailable(fileID + 2));
    EXPECT_FALSE(Object::IsObjectAvailable(0));

    int ids[] = {live->GetInstanceID(), fileID, 0, -99998};
    Object::DropLoadedIDs(ids, 4);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(fileID, ids[1]);
    EXPECT_EQ(-99998, ids[3]);
}

TEST_F(ObjectTest, FindAllDerivedObjectsByClassRange)
{
    std::vector<int> testIDs;
    for (int i = 0; i < 5; ++i)
    {
        testIDs.push_back(NewTestObject<TestObject>()->GetInstanceID());
        testIDs.push_back(NewTestObject<TestDerivedObject>()->GetInstanceID());
        NewTestObject<TestOtherObject>();
    }
    std::sort(testIDs.begin(), testIDs.end());

    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<TestObject>(), objects, true);
    ASSERT_EQ(10u, objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(testIDs[i], objects[i]->GetInstanceID());

    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(TypeOf<TestObject>(), ids, true);
    EXPECT_EQ(testIDs, std::vector<int>(ids.begin(), ids.end()));

    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Object>(), all, false);
    EXPECT_EQ(15u, all.size());
    dynamic_array<Object*> abstractBase(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<EditorExtension>(), abstractBase, false);
    EXPECT_EQ(15u, abstractBase.size());
    dynamic_array<Object*> none(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<GameManager>(), none, false);
    EXPECT_TRUE(none.empty());
}

// Listeners

struct ListenerLog
{
    std::vector<std::string> calls;
    Object* target = nullptr;
    ObjectEventCallback toRemove = nullptr;
    void* toRemoveUserData = nullptr;
};
ListenerLog* gListenerLog = nullptr;

void ListenerA(void* userData, Object* sender, int kind)
{
    gListenerLog->calls.push_back("A" + std::to_string(kind));
}
void ListenerB(void* userData, Object* sender, int kind)
{
    gListenerLog->calls.push_back("B" + std::to_string(kind));
}
void ListenerRemovingAnother(void* userData, Object* sender, int kind)
{
    gListenerLog->calls.push_back("R" + std::to_string(kind));
    sender->RemoveEvent(gListenerLog->toRemove, gListenerLog->toRemoveUserData);
}
void ListenerAddingAnother(void* userData, Object* sender, int kind)
{
    gListenerLog->calls.push_back("D" + std::to_string(kind));
    sender->AddEvent(&ListenerB, nullptr);
}

class ObjectListenerTest : public ObjectModelTest
{
  protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gListenerLog = &m_Log;
        m_Object = NewTestObject<TestObject>();
    }
    void TearDown() override
    {
        ObjectModelTest::TearDown(); // deleting the object tells the listeners still registered
        gListenerLog = nullptr;
    }
    ListenerLog m_Log;
    TestObject* m_Object = nullptr;
};

TEST_F(ObjectListenerTest, AddHasRemoveAndInvokeFromTheHead)
{
    int userA = 1, userB = 2;
    m_Object->AddEvent(&ListenerA, &userA);
    m_Object->AddEvent(&ListenerB, &userB);
    EXPECT_TRUE(m_Object->HasEvent(&ListenerA, &userA));
    EXPECT_FALSE(m_Object->HasEvent(&ListenerA, &userB));
    m_Object->InvokeEvent(0);
    EXPECT_EQ((std::vector<std::string>{"B0", "A0"}), m_Log.calls);

    m_Object->RemoveEvent(&ListenerA, &userB); // callback matches, user data does not
    EXPECT_TRUE(m_Object->HasEvent(&ListenerA, &userA));
    m_Object->RemoveEvent(&ListenerA, &userA);
    EXPECT_FALSE(m_Object->HasEvent(&ListenerA, &userA));
    m_Log.calls.clear();
    m_Object->InvokeEvent(1);
    EXPECT_EQ(std::vector<std::string>{"B1"}, m_Log.calls);
}

TEST_F(ObjectListenerTest, ListenerRemovedDuringAnInvocationIsNotCalledAfterwards)
{
    // List order from the head: R, B, A. R removes A (two nodes further on) and then B.
    m_Object->AddEvent(&ListenerA, nullptr);
    m_Object->AddEvent(&ListenerB, nullptr);
    m_Object->AddEvent(&ListenerRemovingAnother, nullptr);
    m_Log.toRemove = &ListenerA;
    m_Object->InvokeEvent(3);
    EXPECT_EQ((std::vector<std::string>{"R3", "B3"}), m_Log.calls);
    EXPECT_FALSE(m_Object->HasEvent(&ListenerA, nullptr));

    m_Log.calls.clear();
    m_Log.toRemove = &ListenerB;
    m_Object->InvokeEvent(3);
    EXPECT_EQ(std::vector<std::string>{"R3"}, m_Log.calls);
    // The walk released the removed nodes: the list holds only R, and a thousand more add/invoke/remove
    // rounds run without the pool growing out of bounds.
    for (int i = 0; i < 1000; ++i)
    {
        m_Object->AddEvent(&ListenerA, &m_Log);
        m_Log.toRemove = &ListenerA;
        m_Log.toRemoveUserData = &m_Log;
        m_Object->InvokeEvent(0);
    }
    EXPECT_FALSE(m_Object->HasEvent(&ListenerA, &m_Log));
}

TEST_F(ObjectListenerTest, ListenerAddedDuringAnInvocationIsCalledFromTheNextOne)
{
    m_Object->AddEvent(&ListenerAddingAnother, nullptr);
    m_Object->InvokeEvent(0);
    EXPECT_EQ(std::vector<std::string>{"D0"}, m_Log.calls);
    m_Object->RemoveEvent(&ListenerAddingAnother, nullptr);
    m_Log.calls.clear();
    m_Object->InvokeEvent(0);
    EXPECT_EQ(std::vector<std::string>{"B0"}, m_Log.calls);
}

TEST_F(ObjectListenerTest, ManyListenersAreAllToldOfTheDeletion)
{
    std::vector<int> users(40);
    for (int& user : users)
        m_Object->AddEvent(&ListenerA, &user);
    Object::DeleteObject(m_Object);
    EXPECT_EQ(40u, m_Log.calls.size());
    EXPECT_EQ(40, std::count(m_Log.calls.begin(), m_Log.calls.end(), "A2"));
}

// The forbidden-operations mask

TEST(DisallowedOperationsTest, ScopesOrTheirOperationsInAndRestoreTheSavedMask)
{
    EXPECT_EQ(0, GetDisallowedOperationsMask());
    {
        DisallowedOperationsScope outer(kDisallowImmediateDestroy);
        EXPECT_EQ(kDisallowImmediateDestroy, GetDisallowedOperationsMask());
        {
            DisallowedOperationsScope inner(kDisallowSendMessage);
            EXPECT_EQ(kDisallowImmediateDestroy | kDisallowSendMessage, GetDisallowedOperationsMask());
        }
        EXPECT_EQ(kDisallowImmediateDestroy, GetDisallowedOperationsMask());
        // The loading code sets the mask to exactly "no messages" and restores it afterwards.
        const int saved = SetDisallowedOperationsMask(kDisallowSendMessage);
        EXPECT_EQ(kDisallowImmediateDestroy, saved);
        EXPECT_EQ(kDisallowSendMessage, SetDisallowedOperationsMask(saved));
    }
    EXPECT_EQ(0, GetDisallowedOperationsMask());
    EXPECT_TRUE(IsInPlayMode());
}

// The managed wrapper is cut loose when the object is deleted while the scripting manager exists.

struct FakeBridgeLog
{
    std::vector<std::string> calls;
};
FakeBridgeLog gFakeBridgeLog;

int64_t FakeAcquire(ScriptingObjectPtr, ManagedHandleKind kind)
{
    gFakeBridgeLog.calls.push_back("acquire" + std::to_string(kind));
    return 77;
}
void FakeRelease(int64_t handle)
{
    gFakeBridgeLog.calls.push_back("release" + std::to_string(handle));
}
void FakeSetNative(ScriptingObjectPtr managed, Object* native)
{
    gFakeBridgeLog.calls.push_back(native == nullptr ? "clear-native" : "set-native");
}

TEST_F(ObjectTest, DeletionCutsTheManagedWrapperLooseWhileScriptingIsUp)
{
    const ManagedObjectBridge bridge = {&FakeAcquire, &FakeRelease, nullptr, &FakeSetNative};
    SetManagedObjectBridge(&bridge);
    gFakeBridgeLog.calls.clear();
    int managedStandIn = 0;

    TestObject* object = NewTestObject<TestObject>();
    object->SetManagedWrapper(&managedStandIn);
    EXPECT_EQ(77, object->GetManagedHandle().handle);
    EXPECT_EQ(kManagedHandleStrong, object->GetManagedHandle().kind);
    EXPECT_EQ(&managedStandIn, object->GetCachedManagedObject());

    TestSlotManager<kManagerSlotMonoManager>* scripting =
        NewTestObject<TestSlotManager<kManagerSlotMonoManager>>();
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotMonoManager, scripting));
    Object::DeleteObject(object);
    EXPECT_EQ((std::vector<std::string>{"acquire2", "clear-native", "release77"}), gFakeBridgeLog.calls);

    SetManagedObjectBridge(nullptr);
    // Without the bridge no handle is taken.
    TestObject* plain = NewTestObject<TestObject>();
    plain->SetManagedWrapper(&managedStandIn);
    EXPECT_FALSE(plain->GetManagedHandle().HasHandle());
}
} // namespace
