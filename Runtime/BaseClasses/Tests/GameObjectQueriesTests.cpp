#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace GameObjectQueriesTests
{
enum QueryTestClassID : int32_t
{
    kClassIDTestCamera = 913101,
    kClassIDTestScriptBehaviour = 913102,
    kClassIDTestScriptAsset = 913103,
    kClassIDTestResettable = 913104,
};

// Managed classes and objects, as the scripting bridge would show them.
struct FakeClass
{
    const char* nameSpace;
    const char* name;
    const FakeClass* base;
};
struct FakeManagedObject
{
    const FakeClass* klass;
};

const FakeClass kBehaviourBase{"VelmoEngine", "MonoBehaviour", nullptr};
const FakeClass kEnemyAI{"Game.AI", "EnemyAI", &kBehaviourBase};
const FakeClass kBossAI{"Game.AI", "BossAI", &kEnemyAI};
const FakeClass kDoor{"Game", "Door", &kBehaviourBase};
const FakeClass kTrap{"Game", "Trap", &kBehaviourBase};

// Registered under the engine's Camera class.
class TestCamera : public Component
{
    VELMO_DECLARE_OBJECT(TestCamera, Component)
  public:
    TestCamera(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    bool enabled = true;
    std::string label;
};

// Registered under the engine's script component class; its managed object is a FakeManagedObject.
class TestScriptBehaviour : public Component
{
    VELMO_DECLARE_OBJECT(TestScriptBehaviour, Component)
  public:
    TestScriptBehaviour(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    FakeManagedObject managed{nullptr};
    std::string label;
};

// A script asset naming a managed class (or none).
class TestScriptAsset : public EditorExtension
{
    VELMO_DECLARE_OBJECT(TestScriptAsset, EditorExtension)
  public:
    TestScriptAsset(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    const FakeClass* klass = nullptr;
};

// Journals the reset steps.
class TestResettable : public EditorExtension
{
    VELMO_DECLARE_OBJECT(TestResettable, EditorExtension)
  public:
    TestResettable(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void Reset() override { GameObjectTestJournal().push_back("Reset"); }
    void SmartReset() override { GameObjectTestJournal().push_back("SmartReset"); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        GameObjectTestJournal().push_back("AwakeFromLoad(" + std::to_string(mode) + ")");
    }
};
} // namespace GameObjectQueriesTests

VELMO_DEFINE_OBJECT_RECORD(GameObjectQueriesTests::TestCamera);
VELMO_DEFINE_OBJECT_RECORD(GameObjectQueriesTests::TestScriptBehaviour);
VELMO_DEFINE_OBJECT_RECORD(GameObjectQueriesTests::TestScriptAsset);
VELMO_DEFINE_OBJECT_RECORD(GameObjectQueriesTests::TestResettable);

namespace GameObjectQueriesTests
{
void RegisterQueryTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<TestCamera>(registry, registry.FindTypeByName("Camera"), "TestCamera", kClassIDTestCamera);
    RegisterTestClass<TestScriptBehaviour>(registry, registry.FindTypeByName("MonoBehaviour"), "TestScriptBehaviour",
                                           kClassIDTestScriptBehaviour);
    RegisterTestClass<TestScriptAsset>(registry, TypeOf<EditorExtension>(), "TestScriptAsset",
                                       kClassIDTestScriptAsset);
    RegisterTestClass<TestResettable>(registry, TypeOf<EditorExtension>(), "TestResettable", kClassIDTestResettable);
}
const bool gQueryTestRegistration = AddObjectModelTestRegistration(RegisterQueryTestClasses, nullptr);

// The bridge stand-ins.
struct RaisedException
{
    std::string kind;
    std::string message;
};

ScriptingClassPtr FakeScriptClass(Object* script)
{
    TestScriptAsset* asset = ObjectDynamicCast<TestScriptAsset>(script);
    return asset != nullptr ? const_cast<FakeClass*>(asset->klass) : nullptr;
}
ScriptingClassPtr FakeObjectClass(ScriptingObjectPtr object)
{
    return const_cast<FakeClass*>(static_cast<FakeManagedObject*>(object)->klass);
}
bool FakeIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    for (const FakeClass* walk = static_cast<const FakeClass*>(klass)->base; walk != nullptr; walk = walk->base)
        if (walk == base)
            return true;
    return false;
}
core::string FakeFullClassName(Component* behaviour)
{
    const FakeClass* klass = static_cast<TestScriptBehaviour*>(behaviour)->managed.klass;
    core::string name(klass->nameSpace);
    name.append(".");
    name.append(klass->name);
    return name;
}
void FakeRaiseArgumentException(const char* message)
{
    throw RaisedException{"ArgumentException", message};
}
void FakeRaiseVelmoException(const char* message)
{
    throw RaisedException{"VelmoException", message};
}

GameObjectQueryScriptingInterface MakeFakeScripting()
{
    GameObjectQueryScriptingInterface hooks;
    hooks.getScriptClass = FakeScriptClass;
    hooks.getObjectClass = FakeObjectClass;
    hooks.isSubclassOf = FakeIsSubclassOf;
    hooks.getScriptFullClassName = FakeFullClassName;
    hooks.raiseArgumentException = FakeRaiseArgumentException;
    hooks.raiseVelmoException = FakeRaiseVelmoException;
    return hooks;
}
const GameObjectQueryScriptingInterface kFakeScripting = MakeFakeScripting();

// Strong handles that simply remember the object.
int64_t gNextHandle = 1;
int64_t FakeAcquireHandle(ScriptingObjectPtr, ManagedHandleKind)
{
    return gNextHandle++;
}
const ManagedObjectBridge kFakeBridge = {FakeAcquireHandle, nullptr, nullptr, nullptr};

class GameObjectQueriesTest : public GameObjectTest
{
  protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_PreviousBridge = &GetManagedObjectBridge();
        SetManagedObjectBridge(&kFakeBridge);
        m_PreviousScripting = SetGameObjectQueryScriptingInterface(&kFakeScripting);
        TagManager* tags = NewTestObject<TagManager>();
        ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotTagManager, tags));
        tags->RegisterUserTags(dynamic_array<core::string>{core::string("Enemy"), core::string("Loot")});
    }
    void TearDown() override
    {
        SetGameObjectQueryScriptingInterface(m_PreviousScripting);
        GameObjectTest::TearDown();
        SetManagedObjectBridge(m_PreviousBridge);
    }

    GameObject* NewChild(const char* name, GameObject& parent, bool active = true)
    {
        GameObject* child = NewGameObject(name, active);
        SetParent(*child, &parent);
        return child;
    }
    GameObject* NewTagged(const char* name, int tag, bool active = true)
    {
        GameObject* gameObject = NewGameObject(name, active);
        gameObject->SetTag(static_cast<uint16_t>(tag));
        return gameObject;
    }
    TestScriptBehaviour* AddScript(GameObject& gameObject, const char* label, const FakeClass* klass)
    {
        TestScriptBehaviour* behaviour = AddComponent<TestScriptBehaviour>(gameObject, label);
        behaviour->managed.klass = klass;
        if (klass != nullptr)
            behaviour->SetManagedWrapper(&behaviour->managed);
        return behaviour;
    }
    TestScriptAsset* NewScript(const FakeClass* klass)
    {
        TestScriptAsset* script = NewTestObject<TestScriptAsset>();
        script->klass = klass;
        return script;
    }
    static std::vector<std::string> Labels(const dynamic_array<Component*>& components)
    {
        std::vector<std::string> labels;
        for (Component* component : components)
            labels.push_back(static_cast<TestComponent*>(component)->label);
        return labels;
    }
    static std::vector<std::string> Names(const dynamic_array<GameObject*>& gameObjects)
    {
        std::vector<std::string> names;
        for (GameObject* gameObject : gameObjects)
            names.emplace_back(gameObject->GetName());
        return names;
    }
    // Removes and deletes the components, then the game object.
    static void DestroyGameObject(GameObject& gameObject)
    {
        for (int i = gameObject.GetComponentCount() - 1; i >= 0; --i)
        {
            Component* component = gameObject.GetComponentAtIndex(i);
            gameObject.RemoveComponentAtIndex(i);
            Object::DeleteObject(component);
        }
        Object::DeleteObject(&gameObject);
    }

    const ManagedObjectBridge* m_PreviousBridge = nullptr;
    const GameObjectQueryScriptingInterface* m_PreviousScripting = nullptr;
};

// Components

TEST_F(GameObjectQueriesTest, ComponentInParentsSearchesTheObjectThenEachAncestor)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = NewChild("Child", *root);
    GameObject* grandchild = NewChild("Grandchild", *child);
    TestComponent* onRoot = AddComponent<TestComponent>(*root, "root");
    TestDerivedComponent* onChild = AddComponent<TestDerivedComponent>(*child, "child");

    EXPECT_EQ(onChild, GetComponentInParents(*grandchild, TypeOf<TestComponent>()));
    EXPECT_EQ(onChild, GetComponentInParents(*child, TypeOf<TestDerivedComponent>()));
    EXPECT_EQ(onRoot, GetComponentInParents(*root, TypeOf<TestComponent>()));
    // The search goes up only: a child's component is not found from its parent.
    EXPECT_EQ(nullptr, GetComponentInParents(*root, TypeOf<TestDerivedComponent>()));
    EXPECT_EQ(nullptr, GetComponentInParents(*grandchild, TypeOf<TestOverridingComponent>()));
}

class CollectComponentsTest : public GameObjectQueriesTest
{
  protected:
    // root(r1, r2-derived) -> [hidden(h, inactive) -> [deep(d)], shown(s, o-other class)]
    void SetUp() override
    {
        GameObjectQueriesTest::SetUp();
        root = NewGameObject("Root");
        AddComponent<TestComponent>(*root, "r1");
        AddComponent<TestDerivedComponent>(*root, "r2");
        GameObject* hidden = NewChild("Hidden", *root);
        AddComponent<TestComponent>(*hidden, "h");
        GameObject* deep = NewChild("Deep", *hidden);
        AddComponent<TestComponent>(*deep, "d");
        GameObject* shown = NewChild("Shown", *root);
        AddComponent<TestComponent>(*shown, "s");
        AddComponent<TestScriptComponent>(*shown, "o");
        hidden->Deactivate();
    }
    GameObject* root = nullptr;
};

TEST_F(CollectComponentsTest, ParentsComeBeforeChildrenAndInactiveObjectsAddNothingUnlessAsked)
{
    const struct
    {
        const char* what;
        bool includeInactive;
        bool all;
        std::vector<std::string> expected;
    } kCases[] = {
        {"active only", false, false, {"r1", "r2", "s"}},
        {"include inactive", true, false, {"r1", "r2", "h", "d", "s"}},
        {"all", false, true, {"r1", "r2", "h", "d", "s"}},
    };
    for (const auto& testCase : kCases)
    {
        dynamic_array<Component*> found;
        found.push_back(nullptr); // results are appended
        if (testCase.all)
            CollectComponentsInChildrenAll(*root, TypeOf<TestComponent>(), found);
        else
            CollectComponentsInChildren(*root, testCase.includeInactive, TypeOf<TestComponent>(), found);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(nullptr, found[0]);
        found.erase(found.begin());
        EXPECT_EQ(testCase.expected, Labels(found)) << testCase.what;
    }
}

TEST_F(CollectComponentsTest, AnInactiveRootStillHasItsChildrenWalked)
{
    root->Deactivate();
    dynamic_array<Component*> found;
    CollectComponentsInChildren(*root, false, TypeOf<TestComponent>(), found);
    EXPECT_TRUE(found.empty());
    CollectComponentsInChildren(*root, true, TypeOf<TestDerivedComponent>(), found);
    EXPECT_EQ((std::vector<std::string>{"r2"}), Labels(found));
}

TEST_F(GameObjectQueriesTest, ComponentOfTypeOrScriptMatchesScriptsByManagedClass)
{
    GameObject* gameObject = NewGameObject("Guard");
    TestComponent* plain = AddComponent<TestComponent>(*gameObject, "plain");
    AddScript(*gameObject, "unbound", nullptr);
    TestScriptBehaviour* door = AddScript(*gameObject, "door", &kDoor);
    TestScriptBehaviour* boss = AddScript(*gameObject, "boss", &kBossAI);
    const RuntimeTypeRecord* scriptType = GetTypeRegistry().FindTypeByName("MonoBehaviour");
    ASSERT_NE(nullptr, scriptType);

    EXPECT_EQ(plain, FindComponentOfTypeOrScript(*gameObject, TypeOf<TestComponent>(), nullptr));
    EXPECT_EQ(door, FindComponentOfTypeOrScript(*gameObject, scriptType, NewScript(&kDoor)));
    // A subclass of the script's class matches; the base class matches every script.
    EXPECT_EQ(boss, FindComponentOfTypeOrScript(*gameObject, scriptType, NewScript(&kEnemyAI)));
    EXPECT_EQ(door, FindComponentOfTypeOrScript(*gameObject, scriptType, NewScript(&kBehaviourBase)));
    EXPECT_EQ(nullptr, FindComponentOfTypeOrScript(*gameObject, scriptType, NewScript(&kTrap)));
    EXPECT_EQ(nullptr, FindComponentOfTypeOrScript(*gameObject, scriptType, NewScript(nullptr)));
    EXPECT_EQ(nullptr, FindComponentOfTypeOrScript(*gameObject, scriptType, nullptr));

    // Without the scripting bridge no script class is known.
    SetGameObjectQueryScriptingInterface(nullptr);
    EXPECT_EQ(nullptr, FindComponentOfTypeOrScript(*gameObject, scriptType, NewScript(&kDoor)));
    EXPECT_EQ(plain, FindComponentOfTypeOrScript(*gameObject, TypeOf<TestComponent>(), nullptr));
}

TEST_F(GameObjectQueriesTest, TransformOfComponentsAndGameObjectsOnly)
{
    GameObject* gameObject = NewGameObject("Crate");
    TestComponent* component = AddComponent<TestComponent>(*gameObject, "c");
    TestComponent* detached = NewTestObject<TestComponent>();
    EXPECT_EQ(TransformOf(*gameObject), GetTransformOf(gameObject));
    EXPECT_EQ(TransformOf(*gameObject), GetTransformOf(component));
    EXPECT_EQ(nullptr, GetTransformOf(detached));
    EXPECT_EQ(nullptr, GetTransformOf(NewTestObject<TestObject>()));
    EXPECT_EQ(nullptr, GetTransformOf(nullptr));
}

// Tags

TEST_F(GameObjectQueriesTest, TagSearchesSeeOnlyActiveGameObjectsInListOrder)
{
    NewTagged("EnemyA", 20000);
    NewTagged("Sleeper", 20000, false);
    NewTagged("Chest", 20001);
    GameObject* enemyB = NewTagged("EnemyB", 20000);
    NewGameObject("Plain");

    // The active list holds the most recently activated first.
    dynamic_array<GameObject*> enemies;
    CollectGameObjectsWithTag(20000, enemies);
    EXPECT_EQ((std::vector<std::string>{"EnemyB", "EnemyA"}), Names(enemies));
    EXPECT_EQ(enemyB, FindGameObjectWithTag(20000));

    enemyB->Deactivate();
    EXPECT_STREQ("EnemyA", FindGameObjectWithTag(20000)->GetName());
    EXPECT_EQ(nullptr, FindGameObjectWithTag(kPlayerTag));
    EXPECT_EQ(nullptr, FindGameObjectWithTag(-1));

    // Untagged game objects live on their own list and are found there.
    dynamic_array<GameObject*> untagged;
    CollectGameObjectsWithTag(kUntagged, untagged);
    EXPECT_EQ((std::vector<std::string>{"Plain"}), Names(untagged));
}

TEST_F(GameObjectQueriesTest, MainCameraIsTheFirstEnabledCameraOnAMainCameraObject)
{
    EXPECT_EQ(nullptr, FindMainCamera());
    GameObject* second = NewTagged("Second", kMainCameraTag);
    TestCamera* secondCamera = AddComponent<TestCamera>(*second, "second");
    GameObject* untagged = NewGameObject("Untagged camera");
    AddComponent<TestCamera>(*untagged, "untagged");
    NewTagged("No camera", kMainCameraTag);
    GameObject* first = NewTagged("First", kMainCameraTag);
    TestCamera* firstCamera = AddComponent<TestCamera>(*first, "first");

    EXPECT_EQ(firstCamera, FindMainCamera());
    firstCamera->enabled = false;
    EXPECT_EQ(secondCamera, FindMainCamera());
    second->Deactivate();
    EXPECT_EQ(nullptr, FindMainCamera());
}

TEST_F(GameObjectQueriesTest, TagNamesFromScriptsRaiseOnFailure)
{
    EXPECT_EQ(kPlayerTag, TagFromNameOrRaise("Player"));
    EXPECT_EQ(20001, TagFromNameOrRaise("Loot"));
    EXPECT_EQ(kUntagged, TagFromNameOrRaise("Untagged"));

    const struct
    {
        const char* name;
        const char* kind;
        const char* message;
    } kFailures[] = {
        {nullptr, "ArgumentException", "Tag: tag name is null or empty."},
        {"", "ArgumentException", "Tag: tag name is null or empty."},
        {"Boss", "VelmoException", "Tag: Boss is not defined."},
    };
    for (const auto& failure : kFailures)
    {
        try
        {
            TagFromNameOrRaise(failure.name);
            ADD_FAILURE() << "no exception for " << failure.message;
        }
        catch (const RaisedException& raised)
        {
            EXPECT_EQ(failure.kind, raised.kind);
            EXPECT_EQ(failure.message, raised.message);
        }
    }

    // Without a bridge to raise through, the failure is logged and the result is -1.
    SetGameObjectQueryScriptingInterface(nullptr);
    LogCapture capture;
    EXPECT_EQ(-1, TagFromNameOrRaise("Boss"));
    EXPECT_TRUE(capture.Has("Tag: Boss is not defined.", kLogModeError));
}

TEST_F(GameObjectQueriesTest, TagNamesFromSettersLogWithTheContextObject)
{
    GameObject* context = NewGameObject("Context");
    EXPECT_EQ(20000, TagFromNameOrLog("Enemy", context));

    const struct
    {
        const char* name;
        const Object* context;
        const char* message;
    } kFailures[] = {
        {nullptr, context, "Tag: tag name is null or empty."},
        {"", nullptr, "Tag: tag name is null or empty."},
        {"enemy", context, "Tag: enemy is not defined."},
    };
    for (const auto& failure : kFailures)
    {
        LogCapture capture;
        EXPECT_EQ(-1, TagFromNameOrLog(failure.name, failure.context));
        ASSERT_EQ(1u, capture.Size()) << failure.message;
        EXPECT_EQ(failure.message, capture.Records()[0].message);
        EXPECT_EQ(kLogModeError, capture.Records()[0].mode);
        EXPECT_EQ(failure.context != nullptr ? context->GetInstanceID() : 0, capture.Records()[0].instanceID);
    }

    // Without a tag manager no name is defined.
    GameManagerTable::SetManager(kManagerSlotTagManager, nullptr);
    LogCapture capture;
    EXPECT_EQ(-1, TagFromNameOrLog("Player", context));
    EXPECT_TRUE(capture.Has("Tag: Player is not defined."));
}

// Descriptions

TEST_F(GameObjectQueriesTest, HierarchyPathJoinsNamesFromTheRoot)
{
    GameObject* root = NewGameObject("World");
    GameObject* child = NewChild("Level 1", *root);
    GameObject* grandchild = NewChild("Door", *child);
    TestComponent* component = AddComponent<TestComponent>(*grandchild, "c");
    GameObject* bare = NewTestObject<GameObject>();
    bare->SetName("No transform");

    EXPECT_EQ("World", GetHierarchyPath(root).view());
    EXPECT_EQ("World/Level 1/Door", GetHierarchyPath(grandchild).view());
    EXPECT_EQ("World/Level 1/Door", GetHierarchyPath(component).view());
    EXPECT_EQ(kMemTempAlloc, GetHierarchyPath(grandchild).get_memory_label());
    EXPECT_EQ("", GetHierarchyPath(bare).view());
    EXPECT_EQ("", GetHierarchyPath(NewTestObject<TestObject>()).view());
    EXPECT_EQ("", GetHierarchyPath(NewTestObject<TestComponent>()).view());
    EXPECT_EQ("", GetHierarchyPath(nullptr).view());

    EXPECT_EQ("Scene hierarchy path \"World/Level 1\"", DescribeHierarchyPath(child).view());
    EXPECT_EQ("", DescribeHierarchyPath(bare).view());
}

TEST_F(GameObjectQueriesTest, DescribeObjectNamesTheManagedType)
{
    GameObject* gameObject = NewGameObject("Hero");
    TestComponent* component = AddComponent<TestComponent>(*gameObject, "c");
    TestScriptBehaviour* script = AddScript(*gameObject, "s", &kBossAI);
    TagManager* tags = GetTagManager();

    EXPECT_EQ("null", DescribeObject(nullptr).view());
    EXPECT_EQ("Hero (VelmoEngine.GameObject)", DescribeObject(gameObject).view());
    EXPECT_EQ("Hero (VelmoEngine.TestComponent)", DescribeObject(component).view());
    EXPECT_EQ("Hero (Game.AI.BossAI)", DescribeObject(script).view());
    EXPECT_EQ("TagManager (VelmoEngine.TagManager)", DescribeObject(tags).view());
    EXPECT_EQ("TestComponent (VelmoEngine.TestComponent)", DescribeObject(NewTestObject<TestComponent>()).view());
}

// Whole-world operations

TEST_F(GameObjectQueriesTest, MessageToActiveGameObjectsSkipsInactiveAndDestroyedOnes)
{
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    GameObject* asleep = NewGameObject("Asleep", false);
    TestComponent* firstComponent = AddComponent<TestComponent>(*first, "first");
    TestComponent* secondComponent = AddComponent<TestComponent>(*second, "second");
    AddComponent<TestComponent>(*asleep, "asleep");
    // Whichever receives the message first destroys the other one.
    const int firstID = first->GetInstanceID();
    const int secondID = second->GetInstanceID();
    firstComponent->onMessage = [&](TestComponent&, MessageData&) {
        if (Object::IsObjectAvailable(secondID))
            DestroyGameObject(*second);
    };
    secondComponent->onMessage = [&](TestComponent&, MessageData&) {
        if (Object::IsObjectAvailable(firstID))
            DestroyGameObject(*first);
    };
    TakeJournal();

    MessageData data;
    SendMessageToActiveGameObjects(kOnBecameVisible, data);
    int received = 0;
    for (const std::string& entry : TakeJournal())
    {
        EXPECT_EQ(std::string::npos, entry.find("asleep")) << entry;
        received += entry.rfind("OnBecameVisible(", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(1, received);
}

TEST_F(GameObjectQueriesTest, ResetObjectRunsTheResetStepsInOrder)
{
    TestResettable* object = NewTestObject<TestResettable>();
    TakeJournal();
    ResetObject(object);
    ResetObject(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Reset", "SmartReset", "AwakeFromLoad(0)"}), TakeJournal());
}
} // namespace GameObjectQueriesTests
