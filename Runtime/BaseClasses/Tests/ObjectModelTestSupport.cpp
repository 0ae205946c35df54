#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"

VELMO_DEFINE_OBJECT_RECORD(TestObject);
VELMO_DEFINE_OBJECT_RECORD(TestDerivedObject);
VELMO_DEFINE_OBJECT_RECORD(TestOtherObject);

TestObjectJournal& TestObjectJournal::Get()
{
    static TestObjectJournal journal;
    return journal;
}

TestObject::~TestObject()
{
    TestObjectJournal::Get().calls.push_back("destructor");
    ++TestObjectJournal::Get().destructorCount;
}

void TestObject::CleanupBeforeDelete()
{
    TestObjectJournal::Get().calls.push_back("CleanupBeforeDelete");
    TestObjectJournal::Get().cleanupInstanceID = GetInstanceID();
    TestObjectJournal::Get().cleanupFoundInMap = GetObjectIDMap().Contains(GetInstanceID());
}

void TestObject::Reset()
{
    TestObjectJournal::Get().calls.push_back("Reset");
}

const int kTestEarlyManagerSlots[6] = {kManagerSlotPlayerSettings,  kManagerSlotInputManager,
                                       kManagerSlotBuildSettings,   kManagerSlotGraphicsSettings,
                                       kManagerSlotQualitySettings, kManagerSlotRuntimeInitializeOnLoadManager};

const RuntimeTypeRecord* TestSlotManagerType(int slot)
{
    switch (slot)
    {
    case kManagerSlotPlayerSettings:
        return TypeOf<TestSlotManager<kManagerSlotPlayerSettings>>();
    case kManagerSlotInputManager:
        return TypeOf<TestSlotManager<kManagerSlotInputManager>>();
    case kManagerSlotBuildSettings:
        return TypeOf<TestSlotManager<kManagerSlotBuildSettings>>();
    case kManagerSlotGraphicsSettings:
        return TypeOf<TestSlotManager<kManagerSlotGraphicsSettings>>();
    case kManagerSlotQualitySettings:
        return TypeOf<TestSlotManager<kManagerSlotQualitySettings>>();
    case kManagerSlotRuntimeInitializeOnLoadManager:
        return TypeOf<TestSlotManager<kManagerSlotRuntimeInitializeOnLoadManager>>();
    case kManagerSlotTimeManager:
        return TypeOf<TestSlotManager<kManagerSlotTimeManager>>();
    default:
        return nullptr;
    }
}

std::string FailedToLoadManagerText(const char* className, int slot)
{
    return std::string("Failed to load ") + className + " (internal index #" + std::to_string(slot) +
           ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support "
           "versions.";
}

// Persistent manager double

int TestPersistentManager::AddFileObject(const char* path, int64_t localIdentifier,
                                         const RuntimeTypeRecord* type)
{
    // A pair already asked for keeps its id and gets the type.
    for (auto& [existingID, object] : m_Objects)
        if (object.path == path && object.localIdentifier == localIdentifier)
        {
            object.type = type;
            return existingID;
        }
    int id = m_NextID;
    m_NextID += 2;
    m_Objects[id] = FileObject{path, localIdentifier, type};
    return id;
}

Object* TestPersistentManager::LoadObject(int instanceID)
{
    loadRequests.push_back(instanceID);
    if (Object** found = GetObjectIDMap().Find(instanceID))
        return *found;
    auto it = m_Objects.find(instanceID);
    if (it == m_Objects.end() || it->second.type == nullptr)
        return nullptr;
    Object* object = Object::CreateObjectOfType(nullptr, it->second.type, instanceID, kMemBaseObject,
                                                kCreateObjectDefault);
    if (object != nullptr)
        object->SetIsPersistent(true);
    return object;
}

Object* TestPersistentManager::LoadObjectOnLoadingThread(int instanceID)
{
    loadingThreadRequests.push_back(instanceID);
    return PersistentManager::LoadObjectOnLoadingThread(instanceID);
}

Object* TestPersistentManager::FindObjectBeingLoaded(int instanceID)
{
    beingLoadedRequests.push_back(instanceID);
    auto it = beingLoaded.find(instanceID);
    return it != beingLoaded.end() ? it->second : nullptr;
}

void TestPersistentManager::LoadObjects(const int* instanceIDs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        batchLoads.push_back(instanceIDs[i]);
        LoadObject(instanceIDs[i]);
    }
}

int TestPersistentManager::FinishLoadingFile(const char* path)
{
    finishedFiles.push_back(path);
    return finishLoadingResult;
}

void TestPersistentManager::ForgetPersistentObject(int instanceID, ForgetPersistentObjectMode mode)
{
    forgotten.emplace_back(instanceID, static_cast<int>(mode));
    m_Objects.erase(instanceID);
}

int TestPersistentManager::InstanceIDForFileObject(const char* path, int64_t localIdentifier)
{
    for (const auto& [id, object] : m_Objects)
        if (object.path == path && object.localIdentifier == localIdentifier)
            return id;
    return AddFileObject(path, localIdentifier, nullptr);
}

bool TestPersistentManager::IsObjectAvailable(int instanceID)
{
    auto it = m_Objects.find(instanceID);
    return it != m_Objects.end() && it->second.type != nullptr;
}

// Fixture

void ObjectModelTest::SetUp()
{
    m_Previous = SetPersistentManager(&m_Persistent);
    m_MapCountBefore = GetObjectIDMap().GetCount();
    TestObjectJournal::Get().Clear();
}

void ObjectModelTest::TearDown()
{
    dynamic_array<Object*> leftOver(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Object>(), leftOver, false);
    for (Object* object : leftOver)
        Object::DeleteObject(object);
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        GameManagerTable::SetManager(slot, nullptr);
    SetPersistentManager(m_Previous);
    EXPECT_EQ(0u, m_MapCountBefore) << "an earlier test left objects behind";
}

// The test classes join the engine's classes before the tree is numbered.

namespace
{
struct ExtraTestRegistration
{
    void (*registerClasses)(TypeRegistry&);
    void (*registerMessages)();
};

std::vector<ExtraTestRegistration>& GetExtraTestRegistrations()
{
    static std::vector<ExtraTestRegistration> registrations;
    return registrations;
}

template <int Slot> void RegisterTestSlotManager(TypeRegistry& registry, const char* name)
{
    const RuntimeTypeRecord* slotClass = registry.FindTypeByName(GameManagerTable::GetSlotClassName(Slot));
    RegisterTestClass<TestSlotManager<Slot>>(registry, slotClass, name, kClassIDTestSlotManagerBase + Slot);
}

class ObjectModelTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        TypeRegistry& registry = GetTypeRegistry();
        registry.RegisterAllClasses();
        const RuntimeTypeRecord* editorExtension = TypeOf<EditorExtension>();
        RegisterTestClass<TestObject>(registry, editorExtension, "TestObject", kClassIDTestObject);
        RegisterTestClass<TestDerivedObject>(registry, TypeOf<TestObject>(), "TestDerivedObject",
                                             kClassIDTestDerivedObject);
        RegisterTestClass<TestOtherObject>(registry, editorExtension, "TestOtherObject",
                                           kClassIDTestOtherObject);
        RegisterTestSlotManager<kManagerSlotPlayerSettings>(registry, "TestPlayerSettings");
        RegisterTestSlotManager<kManagerSlotInputManager>(registry, "TestInputManager");
        RegisterTestSlotManager<kManagerSlotMonoManager>(registry, "TestMonoManager");
        RegisterTestSlotManager<kManagerSlotGraphicsSettings>(registry, "TestGraphicsSettings");
        RegisterTestSlotManager<kManagerSlotTimeManager>(registry, "TestTimeManager");
        RegisterTestSlotManager<kManagerSlotBuildSettings>(registry, "TestBuildSettings");
        RegisterTestSlotManager<kManagerSlotQualitySettings>(registry, "TestQualitySettings");
        RegisterTestSlotManager<kManagerSlotRuntimeInitializeOnLoadManager>(
            registry, "TestRuntimeInitializeOnLoadManager");
        for (const ExtraTestRegistration& extra : GetExtraTestRegistrations())
            if (extra.registerClasses != nullptr)
                extra.registerClasses(registry);
        registry.AssignTypeIndices();
        GetMessageHandler().Initialize(TypeOf<Object>());
        GameManagerTable::FindManagerTypes();
        registry.CallClassInitializers();
        for (const ExtraTestRegistration& extra : GetExtraTestRegistrations())
            if (extra.registerMessages != nullptr)
                extra.registerMessages();
        GetMessageHandler().BuildTables();
    }

    void TearDown() override
    {
        GetMessageHandler().Clear();
        GetTypeRegistry().CallClassCleanups();
    }
};

} // namespace

bool AddObjectModelTestRegistration(void (*registerClasses)(TypeRegistry&), void (*registerMessages)())
{
    GetExtraTestRegistrations().push_back(ExtraTestRegistration{registerClasses, registerMessages});
    return true;
}

namespace
{
::testing::Environment* const gObjectModelTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment);
} // namespace
