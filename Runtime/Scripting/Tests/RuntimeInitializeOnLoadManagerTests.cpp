// Methods run on load, through a fake scripting bridge: the order of the two phases and their lists,
// skipped classes and methods, methods of base classes, exceptions, the load modes that run them through
// the scene loader's hooks, the stored form built by hand, and stored indexes that the tables do not have.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Resources/Tests/ResourceTestSupport.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/Scripting/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/ScriptingStaticMethodInvocation.h"
#include "Runtime/Serialize/DeferredAwakeList.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// The managed side: classes by (assembly, namespace, name) with their methods and base class.
struct FakeClass
{
    const char* assembly;
    const char* nameSpace;
    const char* name;
    const FakeClass* base;
    std::vector<std::string> methods;
};
struct FakeMethod
{
    const FakeClass* owner;
    std::string name;
};

const FakeClass kBase{"Assembly-CSharp.dll", "Game", "Base", nullptr, {"Inherited"}};
const FakeClass kDerived{"Assembly-CSharp.dll", "Game", "Derived", &kBase, {"Own"}};
const FakeClass kBoot{"Assembly-CSharp.dll", "", "Boot", nullptr, {"Early", "Late", "Throws"}};
const FakeClass kEngineHooks{"VelmoEngine.dll", "VelmoEngine", "EngineHooks", nullptr, {"First", "Second"}};
const FakeClass* const kClasses[] = {&kBase, &kDerived, &kBoot, &kEngineHooks};

std::vector<std::string> gCalls;
std::vector<FakeMethod> gMethods;

ScriptingClassPtr FindFakeClass(const char* assembly, const char* nameSpace, const char* name)
{
    for (const FakeClass* klass : kClasses)
        if (std::string(klass->assembly) == assembly && std::string(klass->nameSpace) == nameSpace &&
            std::string(klass->name) == name)
            return const_cast<FakeClass*>(klass);
    return nullptr;
}

ScriptingMethodPtr FindFakeMethod(ScriptingClassPtr klass, const char* name)
{
    for (const FakeClass* c = static_cast<const FakeClass*>(klass); c != nullptr; c = c->base)
        for (const std::string& method : c->methods)
            if (method == name)
            {
                gMethods.push_back(FakeMethod{c, method});
                return reinterpret_cast<ScriptingMethodPtr>(gMethods.size());
            }
    return nullptr;
}

void InvokeFakeMethod(ScriptingMethodPtr method)
{
    const FakeMethod& called = gMethods[reinterpret_cast<size_t>(method) - 1];
    gCalls.push_back(std::string(called.owner->name) + "." + called.name);
    // The bridge logs a managed exception itself and returns.
    if (called.name == "Throws")
        ErrorString("InvalidOperationException: thrown by Boot.Throws");
}

ScriptingStaticMethodInterface MakeFakeBridge()
{
    ScriptingStaticMethodInterface bridge;
    bridge.findClass = &FindFakeClass;
    bridge.findMethod = &FindFakeMethod;
    bridge.invokeStatic = &InvokeFakeMethod;
    return bridge;
}
const ScriptingStaticMethodInterface kFakeBridge = MakeFakeBridge();

typedef RuntimeInitializeOnLoadManager Manager;

class OnLoadMethodsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gCalls.clear();
        gMethods.clear();
        m_PreviousBridge = SetScriptingStaticMethodInterface(&kFakeBridge);
    }
    void TearDown() override
    {
        GameManagerTable::SetManager(kManagerSlotRuntimeInitializeOnLoadManager, nullptr);
        Object::DeleteObject(manager);
        SetScriptingStaticMethodInterface(m_PreviousBridge);
    }

    void AddGame(const char* className, const char* method, Manager::Phase phase, const char* nameSpace = "")
    {
        manager->AddMethod("Assembly-CSharp.dll", nameSpace, className, method, false, phase);
    }
    void AddEngine(const char* method, Manager::Phase phase, int order = 0)
    {
        manager->AddMethod("VelmoEngine.dll", "VelmoEngine", "EngineHooks", method, true, phase, order);
    }
    std::vector<std::string> Run(bool before)
    {
        gCalls.clear();
        manager->ExecuteInitializeOnLoad(before);
        return gCalls;
    }

    Manager* manager = NewEngineObject<Manager>();

  private:
    const ScriptingStaticMethodInterface* m_PreviousBridge = nullptr;
};

typedef std::vector<std::string> Calls;

TEST_F(OnLoadMethodsTest, EachPhaseRunsTheEngineListThenTheGameListInStoredOrder)
{
    AddGame("Boot", "Early", Manager::kBeforeSceneLoad);
    AddEngine("Second", Manager::kBeforeSceneLoad, 100);
    AddEngine("First", Manager::kBeforeSceneLoad, -100);
    AddGame("Boot", "Late", Manager::kAfterSceneLoad);
    AddEngine("First", Manager::kAfterSceneLoad);

    LogCapture capture(LogCapture::kCaptureConsole);
    // Order values are kept but not consulted: the lists are already in execution order.
    EXPECT_EQ((Calls{"EngineHooks.Second", "EngineHooks.First", "Boot.Early"}), Run(true));
    EXPECT_EQ((Calls{"EngineHooks.First", "Boot.Late"}), Run(false));
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
}

TEST_F(OnLoadMethodsTest, MissingClassesAndMethodsAreSkippedSilentlyAndExceptionsDoNotStopTheRun)
{
    AddGame("Nope", "Early", Manager::kBeforeSceneLoad);
    AddGame("Boot", "NoSuchMethod", Manager::kBeforeSceneLoad);
    // The namespace is part of the class's identity.
    AddGame("Boot", "Early", Manager::kBeforeSceneLoad, "Game");
    // Found in the base class.
    AddGame("Derived", "Inherited", Manager::kBeforeSceneLoad, "Game");
    AddGame("Boot", "Throws", Manager::kBeforeSceneLoad);
    AddGame("Boot", "Early", Manager::kBeforeSceneLoad);

    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_EQ((Calls{"Base.Inherited", "Boot.Throws", "Boot.Early"}), Run(true));
    ASSERT_EQ(1u, capture.Size()) << capture.Messages();
    EXPECT_TRUE(capture.Has("InvalidOperationException"));
    EXPECT_TRUE(Run(false).empty());
}

TEST_F(OnLoadMethodsTest, EmptyListsAndAMissingBridgeCallNothingAndLogNothing)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_TRUE(Run(true).empty());
    EXPECT_TRUE(Run(false).empty());

    AddGame("Boot", "Early", Manager::kBeforeSceneLoad);
    SetScriptingStaticMethodInterface(nullptr);
    EXPECT_TRUE(Run(true).empty());
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
}

TEST_F(OnLoadMethodsTest, SceneLoadsOfModes2And4RunThePhasesThroughTheLoaderHooks)
{
    AddEngine("First", Manager::kBeforeSceneLoad);
    AddGame("Boot", "Late", Manager::kAfterSceneLoad);
    DeferredAwakeList objects;
    const struct
    {
        int mode;
        bool runs;
    } kModes[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}};

    // Without a manager in slot 18 the hooks do nothing.
    GlobalCallbacks::Get().beforeSceneAwake.Invoke(-2, &objects, 2);
    GetSceneLoadFinishedListeners().Invoke(-2, 2);
    EXPECT_TRUE(gCalls.empty());

    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotRuntimeInitializeOnLoadManager, manager));
    ASSERT_EQ(manager, GetRuntimeInitializeOnLoadManager());
    for (const auto& row : kModes)
    {
        gCalls.clear();
        GlobalCallbacks::Get().beforeSceneAwake.Invoke(-2, &objects, row.mode);
        GetSceneLoadFinishedListeners().Invoke(-2, row.mode);
        const Calls expected = row.runs ? Calls{"EngineHooks.First", "Boot.Late"} : Calls{};
        EXPECT_EQ(expected, gCalls) << row.mode;
    }
}

// The stored form: two assemblies, two namespaces, two classes, three methods, the four lists.
StoredBytes StoredTables(const std::vector<int>& beforeVelmo, const std::vector<int>& before, int classCount = 2)
{
    StoredBytes bytes;
    bytes.Int32(2).String("VelmoEngine.dll").String("Assembly-CSharp.dll");
    bytes.Int32(2).String("VelmoEngine").String("");
    bytes.Int32(classCount);
    bytes.Int32(0).Int32(0).String("EngineHooks").Int32(2).Int32(0).Byte(1).Pad();
    bytes.Int32(1).Int32(1).String("Boot").Int32(1).Int32(2).Byte(0).Pad();
    bytes.Int32(3);
    bytes.Int32(0).String("First").Int32(5);
    bytes.Int32(0).String("Second").Int32(1);
    bytes.Int32(1).String("Early").Int32(0);
    bytes.Int32(static_cast<int32_t>(beforeVelmo.size()));
    for (int index : beforeVelmo)
        bytes.Int32(index);
    bytes.Int32(0);
    bytes.Int32(static_cast<int32_t>(before.size()));
    for (int index : before)
        bytes.Int32(index);
    bytes.Int32(1).Int32(0);
    return bytes;
}

TEST_F(OnLoadMethodsTest, TypeTreeNamesTheDocumentedFields)
{
    std::vector<std::string> expected = {"0 Base RuntimeInitializeOnLoadManager"};
    const auto vectorOf = [&](const char* field, const char* element, std::vector<std::string> elementFields) {
        expected.insert(expected.end(), {std::string("1 ") + field + " vector", "2 Array Array", "3 size int",
                                         std::string("3 data ") + element});
        expected.insert(expected.end(), elementFields.begin(), elementFields.end());
    };
    const std::vector<std::string> stringChars = {"4 Array Array", "5 size int", "5 data char"};
    vectorOf("m_AssemblyNames", "string", stringChars);
    vectorOf("m_NamespaceNames", "string", stringChars);
    vectorOf("m_ClassInfos", "ClassInfo",
             {"4 m_AssemblyNameIndex int", "4 m_NamespaceIndex int", "4 m_ClassName string", "5 Array Array",
              "6 size int", "6 data char", "4 m_NumOfMethods int", "4 m_MethodIndex int", "4 m_IsVelmoClass bool"});
    vectorOf("m_ClassMethodInfos", "ClassMethodInfo",
             {"4 m_ClassIndex int", "4 m_MethodName string", "5 Array Array", "6 size int", "6 data char",
              "4 m_OrderNumber int"});
    for (const char* list : {"m_BeforeVelmoMethodExecutionOrders", "m_AfterVelmoMethodExecutionOrders",
                             "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"})
        vectorOf(list, "int", {});
    EXPECT_EQ(expected, TypeTreeLines(*manager));
}

TEST_F(OnLoadMethodsTest, StoredFormIsReadAndWrittenAsDocumented)
{
    const std::vector<uint8_t> bytes = StoredTables({1, 0}, {2}).bytes;
    ASSERT_TRUE(ReadStoredBytes(*manager, bytes));
    ASSERT_EQ(2u, manager->GetClassInfos().size());
    const Manager::ClassInfo& engineClass = manager->GetClassInfos()[0];
    EXPECT_STREQ("EngineHooks", engineClass.m_ClassName.c_str());
    EXPECT_EQ(2, engineClass.m_NumOfMethods);
    EXPECT_TRUE(engineClass.m_IsVelmoClass);
    EXPECT_FALSE(manager->GetClassInfos()[1].m_IsVelmoClass);
    EXPECT_EQ(5, manager->GetClassMethodInfos()[0].m_OrderNumber);
    EXPECT_EQ((std::vector<int32_t>{0}), std::vector<int32_t>(manager->GetAfterMethodExecutionOrders().begin(),
                                                              manager->GetAfterMethodExecutionOrders().end()));
    EXPECT_EQ(bytes, WriteStoredBytes(*manager));

    EXPECT_EQ((Calls{"EngineHooks.Second", "EngineHooks.First", "Boot.Early"}), Run(true));
    EXPECT_EQ((Calls{"EngineHooks.First"}), Run(false));
}

TEST_F(OnLoadMethodsTest, StoredIndexesOutsideTheTablesAreReportedAndSkipped)
{
    // Methods 3-5 name a class that is not stored, and classes whose assembly or namespace is not.
    StoredBytes bytes;
    bytes.Int32(2).String("VelmoEngine.dll").String("Assembly-CSharp.dll");
    bytes.Int32(2).String("VelmoEngine").String("");
    bytes.Int32(4);
    bytes.Int32(0).Int32(0).String("EngineHooks").Int32(2).Int32(0).Byte(1).Pad();
    bytes.Int32(1).Int32(1).String("Boot").Int32(1).Int32(2).Byte(0).Pad();
    bytes.Int32(5).Int32(1).String("FarAssembly").Int32(1).Int32(3).Byte(0).Pad();
    bytes.Int32(1).Int32(-1).String("NoNamespace").Int32(1).Int32(4).Byte(0).Pad();
    bytes.Int32(6);
    bytes.Int32(0).String("First").Int32(0);
    bytes.Int32(0).String("Second").Int32(0);
    bytes.Int32(1).String("Early").Int32(0);
    bytes.Int32(9).String("Orphan").Int32(0);
    bytes.Int32(2).String("Far").Int32(0);
    bytes.Int32(3).String("Lost").Int32(0);
    bytes.Int32(3).Int32(7).Int32(-1).Int32(1);
    bytes.Int32(0);
    bytes.Int32(4).Int32(3).Int32(4).Int32(5).Int32(2);
    bytes.Int32(0);
    ASSERT_TRUE(ReadStoredBytes(*manager, bytes.bytes));

    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_EQ((Calls{"EngineHooks.Second", "Boot.Early"}), Run(true));
    const std::vector<std::string> expected = {
        "RuntimeInitializeOnLoadManager: entry 0 of m_BeforeVelmoMethodExecutionOrders names method 7, but only 6 "
        "methods are stored; skipped",
        "RuntimeInitializeOnLoadManager: entry 1 of m_BeforeVelmoMethodExecutionOrders names method -1, but only 6 "
        "methods are stored; skipped",
        "RuntimeInitializeOnLoadManager: method Orphan names class 9, but only 4 classes are stored; skipped",
        "RuntimeInitializeOnLoadManager: class FarAssembly names assembly 5, but only 2 assemblies are stored; skipped",
        "RuntimeInitializeOnLoadManager: class NoNamespace names namespace -1, but only 2 namespaces are stored; "
        "skipped",
    };
    std::vector<std::string> messages;
    for (const CapturedLogRecord& record : capture.Records())
    {
        messages.push_back(record.message);
        EXPECT_EQ(kLogModeError, record.mode);
    }
    EXPECT_EQ(expected, messages);
}

TEST_F(OnLoadMethodsTest, StoredCountsBeyondTheDataFailTheRead)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_FALSE(ReadStoredBytes(*manager, StoredTables({}, {}, 0x7FFFFFFF).bytes));
    EXPECT_FALSE(ReadStoredBytes(*manager, StoredBytes().Int32(1).Int32(1 << 30).bytes));
    EXPECT_LE(1, capture.Count("is corrupted"));
    // What a failed read leaves behind is only ever run through the index checks.
    Run(true);
    Run(false);
}
} // namespace
