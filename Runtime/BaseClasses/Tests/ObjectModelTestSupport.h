#pragma once
// Shared pieces of the object-model tests: test classes registered beside the engine's classes, a
// persistent manager double that serves "file" objects, and a fixture that installs the double and
// deletes what a test left behind.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/PersistentManager.h"

// ClassIDs of the test classes (outside the engine's ranges). All test classes of the object-model test
// binary are registered into one registry, so every test file takes its own block of ids:
//   910xxx/911xxx this support, 912xxx GameObjectTestSupport, 913001-913099 TagManagerTests,
//   913100-913199 GameObjectQueriesTests, 914xxx TransformTestSupport, 915xxx RectTransformTestSupport,
//   916xxx AddComponentTestSupport (component adding and primitives), 917xxx DestroyObjectTests,
//   930xxx BehaviourTests; new test files take the next free block (918xxx, 919xxx, ...) and add it here.
// A clash stops the test binary at start-up with the ClassID conflict message.
enum TestClassID : int32_t
{
    kClassIDTestObject = 910001,
    kClassIDTestDerivedObject = 910002,
    kClassIDTestOtherObject = 910003,
    kClassIDTestSlotManagerBase = 911000, // + slot
};

// What the test classes record about the calls they receive.
struct TestObjectJournal
{
    std::vector<std::string> calls;
    int destructorCount = 0;
    // Seen by the last CleanupBeforeDelete: the object's id and whether the map still held it.
    int cleanupInstanceID = 0;
    bool cleanupFoundInMap = false;

    static TestObjectJournal& Get();
    void Clear() { *this = TestObjectJournal(); }
};

class TestObject : public EditorExtension
{
    VELMO_DECLARE_OBJECT(TestObject, EditorExtension)
  public:
    TestObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~TestObject() override;
    void CleanupBeforeDelete() override;
    void Reset() override;
};

class TestDerivedObject : public TestObject
{
    VELMO_DECLARE_OBJECT(TestDerivedObject, TestObject)
  public:
    TestDerivedObject(MemLabelId label, ObjectCreationMode mode) : TestObject(label, mode) {}
};

class TestOtherObject : public EditorExtension
{
    VELMO_DECLARE_OBJECT(TestOtherObject, EditorExtension)
  public:
    TestOtherObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

// A global manager registered under the class of manager slot Slot (for example TimeManager for 7).
template <int Slot> class TestSlotManager : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(TestSlotManager, GlobalGameManager)
  public:
    TestSlotManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
template <int Slot> RuntimeTypeRecord TestSlotManager<Slot>::s_TypeRecord = VELMO_UNREGISTERED_TYPE_RECORD;

// The slots of the early global-manager load, in load order; the test manager class of a slot (the six
// early slots and the time manager's; null for the others); the early load's failure text.
extern const int kTestEarlyManagerSlots[6];
const RuntimeTypeRecord* TestSlotManagerType(int slot);
std::string FailedToLoadManagerText(const char* className, int slot);

// Creates a run-time object of the class (id assigned, in ObjectIDMap).
template <class T> T* NewTestObject()
{
    return static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A persistent manager that knows "files": (path, local identifier) pairs with an instance id and the
// type to create when the id is loaded. Records every call.
class TestPersistentManager : public PersistentManager
{
  public:
    // Declares a file object; returns its (positive) instance id.
    int AddFileObject(const char* path, int64_t localIdentifier, const RuntimeTypeRecord* type);

    Object* LoadObject(int instanceID) override;
    Object* LoadObjectOnLoadingThread(int instanceID) override;
    Object* FindObjectBeingLoaded(int instanceID) override;
    void LoadObjects(const int* instanceIDs, size_t count) override;
    int FinishLoadingFile(const char* path) override;
    void ForgetPersistentObject(int instanceID, ForgetPersistentObjectMode mode) override;
    int InstanceIDForFileObject(const char* path, int64_t localIdentifier) override;
    bool IsObjectAvailable(int instanceID) override;

    std::vector<int> loadRequests;
    std::vector<int> loadingThreadRequests;
    std::vector<int> beingLoadedRequests;
    std::vector<int> batchLoads;
    std::vector<std::pair<int, int>> forgotten;
    std::map<int, Object*> beingLoaded;
    int finishLoadingResult = 0;
    std::vector<std::string> finishedFiles;

  private:
    struct FileObject
    {
        std::string path;
        int64_t localIdentifier;
        const RuntimeTypeRecord* type;
    };
    std::map<int, FileObject> m_Objects;
    int m_NextID = 2;
};

// Registers a test class (not abstract, not sealed) under the base.
template <class T>
void RegisterTestClass(TypeRegistry& registry, const RuntimeTypeRecord* base, const char* name, int32_t classID)
{
    registry.RegisterRuntimeType(MakeObjectTypeDescriptor<T>(base, name, "", classID, false, false));
}

// Lets a test file add classes and message callbacks to the shared start-up of the test binary (call it
// from a static initialiser). registerClasses runs before the class tree is numbered; registerMessages
// runs after the class initialise callbacks, before the message handler builds its tables.
bool AddObjectModelTestRegistration(void (*registerClasses)(TypeRegistry&), void (*registerMessages)());

// Installs a TestPersistentManager for each test and deletes every object the test left in the map.
class ObjectModelTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    TestPersistentManager m_Persistent;
    PersistentManager* m_Previous = nullptr;
    uint32_t m_MapCountBefore = 0;
};
