#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/GameObjectManagedEntryPoints.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// Managed classes stand-ins: a System.Type object is the class itself.
struct FakeManagedClass
{
    const char* name;
    const FakeManagedClass* base;
};

const FakeManagedClass kScriptBase{"MonoBehaviour", nullptr};
const FakeManagedClass kPlayerScript{"PlayerScript", &kScriptBase};
const FakeManagedClass kEngineComponent{"TestComponent", nullptr};
const FakeManagedClass kForeign{"NotAnEngineType", nullptr};

struct FakeBridgeState
{
    std::vector<std::string> calls;
    bool refuse = false;
    std::string createdName;
};
FakeBridgeState gBridge;

ScriptingClassPtr FakeClassFromSystemType(ScriptingObjectPtr systemType)
{
    return systemType;
}
ScriptingClassPtr FakeScriptBase()
{
    return const_cast<FakeManagedClass*>(&kScriptBase);
}
bool FakeIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    for (const FakeManagedClass* walk = static_cast<const FakeManagedClass*>(klass)->base; walk != nullptr;
         walk = walk->base)
        if (walk == base)
            return true;
    return false;
}
const char* FakeClassName(ScriptingClassPtr klass)
{
    return static_cast<const FakeManagedClass*>(klass)->name;
}
void FakeEnsureScript(ScriptingClassPtr klass)
{
    gBridge.calls.push_back(std::string("ensure ") + FakeClassName(klass));
}
ScriptingObjectPtr FakeWrapper(Object* object)
{
    return object;
}

Component* FakeAddComponent(GameObject& gameObject, const RuntimeTypeRecord* type, ScriptingClassPtr scriptClass,
                            core::string* error)
{
    gBridge.calls.push_back(std::string("add ") + type->className +
                            (scriptClass != nullptr ? std::string(" ") + FakeClassName(scriptClass) : ""));
    if (gBridge.refuse)
    {
        *error = "Refused by the adding rules.";
        return nullptr;
    }
    TestComponent* component = NewTestObject<TestComponent>();
    gameObject.AddComponentInternal(component);
    return component;
}

GameObject* FakeCreateGameObject(const char* name, const char* componentClassName)
{
    gBridge.createdName = name;
    gBridge.calls.push_back(std::string("create ") + componentClassName);
    GameObject* gameObject = NewTestObject<GameObject>();
    gameObject->SetName(name);
    return gameObject;
}

struct AddCase
{
    const char* name;
    const FakeManagedClass* type;
    bool refuse;
    std::vector<std::string> expectedCalls;
    const char* expectedLog;
    int expectedMode;
    bool succeeds;
};
VELMO_PRINT_CASE_AS_NAME(AddCase)

class ManagedEntryPointTest : public GameObjectTest, public ::testing::WithParamInterface<AddCase>
{
  protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gBridge = FakeBridgeState();
        m_Scripting.classFromSystemType = FakeClassFromSystemType;
        m_Scripting.getScriptComponentBaseClass = FakeScriptBase;
        m_Scripting.isSubclassOf = FakeIsSubclassOf;
        m_Scripting.getClassName = FakeClassName;
        m_Scripting.ensureScriptForClass = FakeEnsureScript;
        m_Scripting.getOrCreateWrapper = FakeWrapper;
        m_Creation.addComponent = FakeAddComponent;
        m_Creation.createGameObjectWithComponent = FakeCreateGameObject;
        m_PreviousScripting = SetGameObjectScriptingInterface(&m_Scripting);
        m_PreviousCreation = SetGameObjectComponentCreationInterface(&m_Creation);
    }
    void TearDown() override
    {
        SetGameObjectScriptingInterface(m_PreviousScripting);
        SetGameObjectComponentCreationInterface(m_PreviousCreation);
        GameObjectTest::TearDown();
    }

    GameObjectScriptingInterface m_Scripting;
    GameObjectComponentCreationInterface m_Creation;
    const GameObjectScriptingInterface* m_PreviousScripting = nullptr;
    const GameObjectComponentCreationInterface* m_PreviousCreation = nullptr;
};

TEST_P(ManagedEntryPointTest, AddComponentWithType)
{
    const AddCase& row = GetParam();
    GameObject* gameObject = NewGameObject("target");
    gBridge.refuse = row.refuse;
    LogCapture capture;
    ScriptingObjectPtr result =
        GameObjectInternalAddComponentWithType(*gameObject, const_cast<FakeManagedClass*>(row.type));
    EXPECT_EQ(row.expectedCalls, gBridge.calls);
    if (row.succeeds)
    {
        ASSERT_NE(nullptr, result);
        EXPECT_EQ(gameObject->GetComponentAtIndex(1), result);
    }
    else
    {
        EXPECT_EQ(nullptr, result);
    }
    if (row.expectedLog == nullptr)
    {
        EXPECT_EQ(0u, capture.Size()) << capture.Messages();
        return;
    }
    ASSERT_EQ(1u, capture.Size()) << capture.Messages();
    EXPECT_EQ(row.expectedLog, capture.Records()[0].message);
    EXPECT_EQ(row.expectedMode, capture.Records()[0].mode);
    EXPECT_EQ(gameObject->GetInstanceID(), capture.Records()[0].instanceID);
}

const AddCase kAddCases[] = {
    {"InvalidType", nullptr, false, {}, "AddComponent asking for invalid type", kLogModeWarning, false},
    {"ScriptBaseItself",
     &kScriptBase,
     false,
     {},
     "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it "
     "instead.",
     kLogModeError,
     false},
    {"Script", &kPlayerScript, false, {"ensure PlayerScript", "add MonoBehaviour PlayerScript"}, nullptr, 0, true},
    {"EngineComponent", &kEngineComponent, false, {"add TestComponent"}, nullptr, 0, true},
    {"NotAnEngineType",
     &kForeign,
     false,
     {},
     "AddComponent asking for \"NotAnEngineType\" which is not a Velmo engine type.",
     kLogModeWarning,
     false},
    {"RefusedByTheRules", &kEngineComponent, true, {"add TestComponent"}, "Refused by the adding rules.", kLogModeLog,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ManagedEntryPointTest, ::testing::ValuesIn(kAddCases),
                         CaseNameGenerator());

TEST_F(ManagedEntryPointTest, CreateGameObjectNamesItAndGivesItATransform)
{
    GameObject* named = GameObjectInternalCreateGameObject("Hero");
    ASSERT_NE(nullptr, named);
    EXPECT_STREQ("Hero", named->GetName());
    GameObjectInternalCreateGameObject(nullptr);
    EXPECT_EQ("New Game Object", gBridge.createdName);
    EXPECT_EQ((std::vector<std::string>{"create Transform", "create Transform"}), gBridge.calls);
}

TEST_F(GameObjectTest, ManagedEntryPointsWithoutTheirLayersFindNothing)
{
    GameObject* gameObject = NewGameObject("alone");
    // The component-adding layer installs itself at start-up; this test runs without it.
    const GameObjectComponentCreationInterface* installed = SetGameObjectComponentCreationInterface(nullptr);
    LogCapture capture;
    EXPECT_EQ(nullptr, GameObjectInternalAddComponentWithType(*gameObject, nullptr));
    EXPECT_TRUE(capture.Has("AddComponent asking for invalid type", kLogModeWarning));
    EXPECT_EQ(nullptr, GameObjectInternalCreateGameObject("x"));
    SetGameObjectComponentCreationInterface(installed);
}
} // namespace
