// The scripting manager's class tables, the MonoManager's assembly list and lookups by assembly name, and
// the core module's class cache.
#include <gtest/gtest.h>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/SystemType.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/CommonManagedClasses.h"
#include "Runtime/Mono/ModuleManagedClassTable.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
using BridgeTests::FieldScript;
using BridgeTests::QueryScript;

class ScriptingManagerTest : public ScriptTest
{
  protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        m_Previous = GameManagerTable::GetManagerIfExists(kManagerSlotMonoManager);
    }
    void TearDown() override
    {
        GameManagerTable::SetManager(kManagerSlotMonoManager, m_Previous);
        for (MonoManager* manager : m_Managers)
            DestroyObjectImmediate(manager);
        RebuildScriptingClassTables();
        ScriptTest::TearDown();
    }
    MonoManager* NewManager(std::vector<core::string> names)
    {
        auto* manager = NewTestObject<MonoManager>();
        manager->SetAssemblyNames(names);
        m_Managers.push_back(manager);
        return manager;
    }
    // Loads the manager as the player does: it takes slot 5, then wakes.
    void Load(MonoManager* manager)
    {
        ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotMonoManager, manager));
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    GameManager* m_Previous = nullptr;
    std::vector<MonoManager*> m_Managers;
};

TEST_F(ScriptingManagerTest, EngineTypesMapToTheirOwnClassOrTheirNearestBasesClass)
{
    RebuildScriptingClassTables();
    const RuntimeTypeRecord* testBehaviour = GetTypeRegistry().FindTypeByName("TestBridgeBehaviour");
    ASSERT_NE(testBehaviour, nullptr);
    EXPECT_EQ(GetScriptingClassForType(testBehaviour), VelmoEngine::Behaviour::StaticClass())
        << "a type without a class of its own takes its nearest base's";
    EXPECT_EQ(GetScriptingClassForType(TypeOf<GameObject>()), VelmoEngine::GameObject::StaticClass());
    EXPECT_EQ(GetScriptingClassForType(TypeOf<MonoScript>()), nullptr) << "no class up to the root";
    EXPECT_EQ(GetScriptingClassForType(TypeOf<Object>()), nullptr);

    // The reverse table matches exact classes only.
    EXPECT_EQ(FindTypeForClass(VelmoEngine::Behaviour::StaticClass()), TypeOf<Behaviour>());
    EXPECT_EQ(FindTypeForClass(VelmoEngine::MonoBehaviour::StaticClass()), TypeOf<MonoBehaviour>());
    EXPECT_EQ(FindTypeForClass(QueryScript::StaticClass()), nullptr);
    EXPECT_EQ(FindTypeForClass(nullptr), nullptr);
    const RuntimeTypeRecord* intType = GetTypeRegistry().FindTypeByName("int");
    ASSERT_NE(intType, nullptr);
    EXPECT_EQ(FindTypeForClass(ScriptingClassFromName(ScriptingGetCorlib(), "System", "Int32")), intType);
    EXPECT_EQ(FindTypeForClass(ScriptingClassFromName(ScriptingGetCorlib(), "System", "Single")),
              GetTypeRegistry().FindTypeByName("float"));

    // What a managed class stands for: scripts are script components, engine classes their own type.
    struct Case
    {
        ScriptingClass* klass;
        const RuntimeTypeRecord* type;
    };
    const Case cases[] = {
        {QueryScript::StaticClass(), TypeOf<MonoBehaviour>()},
        {FieldScript::StaticClass(), TypeOf<MonoBehaviour>()},
        {VelmoEngine::MonoBehaviour::StaticClass(), TypeOf<MonoBehaviour>()},
        {VelmoEngine::GameObject::StaticClass(), TypeOf<GameObject>()},
        {VelmoEngine::Component::StaticClass(), TypeOf<Component>()},
        {&Korlex::gStringClass, nullptr},
        {nullptr, nullptr},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.klass != nullptr ? entry.klass->name : "null");
        EXPECT_EQ(GetEngineTypeForScriptingClass(entry.klass), entry.type);
    }
}

TEST_F(ScriptingManagerTest, AssembliesAreFoundByStoredNameAndByNameWithoutExtension)
{
    MonoManager* manager = NewManager({"Managed/VelmoEngine.CoreModule.dll", "", "GeneratorProbe.dll",
                                       "BridgeTestScripts.dll", "Missing.dll"});
    LogCapture capture(LogCapture::kCaptureConsole);
    Load(manager);
    EXPECT_EQ(GetMonoManagerPtr(), manager);
    ASSERT_EQ(manager->GetAssemblyCount(), 5u);
    EXPECT_NE(manager->GetAssemblyImage(0), nullptr);
    EXPECT_EQ(manager->GetAssemblyImage(1), nullptr) << "an empty name opens nothing";
    EXPECT_EQ(manager->GetAssemblyImage(4), nullptr) << "a missing assembly leaves a null image";

    struct Case
    {
        const char* assembly;
        int index;
    };
    const Case indices[] = {
        {"Managed/VelmoEngine.CoreModule.dll", 0},
        {"VelmoEngine.CoreModule", 0},
        {"GeneratorProbe", 2},
        {"GeneratorProbe.dll", 2},
        {"BridgeTestScripts", 3},
        {"", -1},
        {"Missing.dll", -1},
        {"VelmoEngine.CoreModule.dll", -1},
    };
    for (const Case& entry : indices)
        EXPECT_EQ(manager->FindAssemblyIndex(entry.assembly), entry.index) << entry.assembly;

    // Lookups go through the manager now.
    EXPECT_EQ(ScriptingClassLookup("GeneratorProbe", "VelmoEngine", "Object"), nullptr);
    EXPECT_EQ(ScriptingClassLookup("VelmoEngine.CoreModule", "VelmoEngine", "Object"),
              VelmoEngine::Object::StaticClass());
    // The first assembly falls back to the others; the others do not.
    EXPECT_EQ(manager->GetClass("VelmoEngine.CoreModule", "BridgeTests", "FieldScript"),
              FieldScript::StaticClass());
    EXPECT_EQ(manager->GetClass("GeneratorProbe", "BridgeTests", "FieldScript"), nullptr);
    EXPECT_EQ(manager->GetClass("BridgeTestScripts", "BridgeTests", "FieldScript"),
              FieldScript::StaticClass());
    // The corlib never goes through the name map.
    EXPECT_EQ(manager->GetClass("mscorlib.dll", "System", "String"), &Korlex::gStringClass);
    EXPECT_EQ(manager->GetClass("Unknown.dll", "System", "String"), nullptr);
}

TEST_F(ScriptingManagerTest, TheStoredListsComeBackFromAStreamedCopy)
{
    MonoScript* script = CreateMonoScriptForClass(FieldScript::StaticClass());
    ASSERT_NE(script, nullptr);
    MonoManager* source = NewManager({"VelmoEngine.CoreModule.dll", "", "BridgeTestScripts.dll"});
    source->SetAssemblyTypes({2, 0, 7});
    MonoManager* copy = NewManager({});
    RemoveScriptFromScriptList(script->GetInstanceID());
    ASSERT_TRUE(CopySerialized(*source, *copy));
    EXPECT_EQ(copy->GetAssemblyNames(), source->GetAssemblyNames());
    EXPECT_EQ(copy->GetAssemblyTypes(), (std::vector<int32_t>{2, 0, 7}));

    // The stored script list is entered into the scripting manager's list on reading.
    AddScriptToScriptList(script->GetInstanceID());
    ASSERT_TRUE(CopySerialized(*source, *copy));
    RemoveScriptFromScriptList(script->GetInstanceID());
    ASSERT_TRUE(CopySerialized(*copy, *source));
    bool listed = false;
    for (int id : GetScriptList())
        listed = listed || id == script->GetInstanceID();
    EXPECT_FALSE(listed) << "the copy was written after the script left the list";
    DestroyObjectImmediate(script);
}

TEST_F(ScriptingManagerTest, TheCoreModuleCacheHoldsItsEntriesInTheirFixedSlots)
{
    static_assert(CoreModuleSlot("VelmoEngine", "_AndroidJNIHelper") == 0);
    static_assert(CoreModuleSlot("VelmoEngine", "Application", "CallLogCallback") == 3);
    static_assert(CoreModuleSlot("VelmoEngine", "YieldInstruction") == kCoreModuleClassCacheSize - 1);
    LogCapture capture(LogCapture::kCaptureConsole);
    // Dropped with the managed classes, built again on first use.
    ClearCommonManagedClasses(GetCommonManagedClasses());
    void* const* first = GetCoreModuleClassCache();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetCoreModuleClass(CoreModuleSlot("VelmoEngine", "MonoBehaviour")),
              VelmoEngine::MonoBehaviour::StaticClass());
    EXPECT_EQ(GetCoreModuleClass(CoreModuleSlot("VelmoEngine", "Coroutine")),
              VelmoEngine::Coroutine::StaticClass());
    EXPECT_NE(GetCoreModuleMethod(CoreModuleSlot("VelmoEngine", "StackTraceUtility", "ExtractStackTrace")),
              nullptr);
    EXPECT_EQ(GetCoreModuleClass(CoreModuleSlot("VelmoEngine", "AndroidJNIHelper")), nullptr);
    // Required entries that this build lacks are reported by name; optional ones are silent.
    EXPECT_EQ(capture.Count("AndroidJNIHelper"), 0);
    EXPECT_TRUE(capture.Has(
        "Unable to find method CallLogCallback in [VelmoEngine.CoreModule.dll]VelmoEngine.Application"));
    // Rebuilding after an assembly load keeps the table and refills it in place; the builder is listed once.
    SetupCommonManagedClasses(GetCommonManagedClasses());
    EXPECT_EQ(GetCoreModuleClassCache(), first);
    EXPECT_EQ(GetCoreModuleClass(CoreModuleSlot("VelmoEngine", "MonoBehaviour")),
              VelmoEngine::MonoBehaviour::StaticClass());
}

TEST_F(ScriptingManagerTest, AModuleCacheWithoutItsAssemblyHoldsNullsAndReportsTheRequiredEntries)
{
    LogCapture log(LogCapture::kCaptureConsole);
    // Every table is dropped with the managed classes and built again on first use.
    ClearCommonManagedClasses(GetCommonManagedClasses());
    void* const* physics = GetPhysicsModuleClassCache();
    ASSERT_NE(physics, nullptr);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(physics[i], nullptr) << i;
    EXPECT_TRUE(log.Has("Unable to find type [VelmoEngine.PhysicsModule.dll]VelmoEngine.BoxCollider"));
    EXPECT_TRUE(
        log.Has("Unable to find method Raycast in [VelmoEngine.PhysicsModule.dll]VelmoEngine.Physics"));
    EXPECT_EQ(log.Count("ContactPoint"), 0) << "optional entries are silent";
    // Asked again: the same table, nothing looked up again.
    SetupCommonManagedClasses(GetCommonManagedClasses());
    log.Clear();
    EXPECT_EQ(GetPhysicsModuleClassCache(), physics);
    EXPECT_EQ(log.Size(), 0u);
    // Rebuilt with the others after an assembly load: one builder, so each message once more.
    SetupCommonManagedClasses(GetCommonManagedClasses());
    EXPECT_EQ(GetPhysicsModuleClassCache(), physics) << "rebuilt in place";
    EXPECT_EQ(log.Count("Unable to find type [VelmoEngine.PhysicsModule.dll]VelmoEngine.BoxCollider"), 1);
}

TEST_F(ScriptingManagerTest, AttributeQueriesWalkTheScriptClassAndItsBases)
{
    using BridgeTests::SingleDerivedScript;
    using BridgeTests::SingleScript;
    // The class nearest to MonoBehaviour that disallows multiple inclusion.
    EXPECT_EQ(QueryParentTypeDisallowingMultipleInclusion(SingleDerivedScript::StaticClass()),
              SingleScript::StaticClass());
    EXPECT_EQ(QueryParentTypeDisallowingMultipleInclusion(SingleScript::StaticClass()),
              SingleScript::StaticClass());
    EXPECT_EQ(QueryParentTypeDisallowingMultipleInclusion(FieldScript::StaticClass()), nullptr);
    EXPECT_EQ(QueryParentTypeDisallowingMultipleInclusion(VelmoEngine::MonoBehaviour::StaticClass()),
              nullptr);
    // One requirement attribute directly below MonoBehaviour: its three types as they are, nulls included.
    ScriptingArray* required = QueryRequiredComponents(SingleScript::StaticClass());
    ASSERT_NE(required, nullptr);
    EXPECT_EQ(ScriptingArrayLength(required), 3);
    // A subclass without requirements of its own reaches the same single attribute on the way up.
    ScriptingArray* inherited = QueryRequiredComponents(SingleDerivedScript::StaticClass());
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(ScriptingArrayLength(inherited), 3);
    EXPECT_EQ(QueryRequiredComponents(FieldScript::StaticClass()), nullptr);
    EXPECT_EQ(QueryDefaultExecutionOrder(FieldScript::StaticClass()), 0);
    EXPECT_TRUE(VelmoEngine::AttributeHelperEngine::CheckIsEditorScript(
        Korlex::GetSystemType(SingleDerivedScript::StaticClass())));
    EXPECT_FALSE(VelmoEngine::AttributeHelperEngine::CheckIsEditorScript(
        Korlex::GetSystemType(SingleScript::StaticClass())));
}
} // namespace
