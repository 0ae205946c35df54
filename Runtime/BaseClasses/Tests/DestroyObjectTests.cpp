#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <list>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ComponentRequirementTables.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace DestroyObjectTestsInternals
{
typedef std::vector<std::string> Journal;

enum : int32_t
{
    kClassIDDestroyTestComponent = 917001,
    kClassIDDestroyTestNeeded = 917002,
    kClassIDDestroyTestRequirer = 917003,
    kClassIDDestroyTestOtherRequirer = 917004,
    kClassIDDestroyTestScript = 917005,
    kClassIDDestroyTestBehaviour = 917006,
    kClassIDDestroyTestAssetBundle = 917007,
    kClassIDDestroyTestRectRequirer = 917008,
};

const char kMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

// A component that journals "Deactivate(<label>,<mode>)", "Destroying(<label>)" (its pre-destruction
// notification), "Freed(<label>)" (its destructor) and the messages registered for it below as
// "<message>(<label>)" ("OnDidRemoveComponent(<label>,<removed class>)"), and runs the callbacks.
class DestroyTestComponent : public Component
{
    VELMO_DECLARE_OBJECT(DestroyTestComponent, Component)
  public:
    DestroyTestComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    ~DestroyTestComponent() override { GameObjectTestJournal().push_back("Freed(" + label + ")"); }
    void Deactivate(DeactivateOperation mode) override
    {
        GameObjectTestJournal().push_back("Deactivate(" + label + "," + std::to_string(mode) + ")");
        if (onDeactivate)
            onDeactivate(*this);
    }
    void OnGameObjectDestroying() override
    {
        GameObjectTestJournal().push_back("Destroying(" + label + ")");
        if (onDestroying)
            onDestroying(*this);
    }
    static void OnMessage(Component* receiver, int messageIndex, MessageData& data)
    {
        std::string entry = std::string(GetMessageHandler().GetDescriptor(messageIndex)->name) + "(" +
                            static_cast<DestroyTestComponent*>(receiver)->label;
        if (messageIndex == kOnDidRemoveComponent.messageIndex)
            entry += "," + std::string(data.GetPointer<Component>()->GetClassName());
        GameObjectTestJournal().push_back(entry + ")");
    }

    std::string label;
    std::function<void(DestroyTestComponent&)> onDeactivate;
    std::function<void(DestroyTestComponent&)> onDestroying;
};

// The requirers need DestroyTestNeeded and the script class, the rect requirer a rect transform
// (kTestRequirements below).
#define DESTROY_TEST_COMPONENT_CLASS(Name)                                                                  \
    class Name : public DestroyTestComponent                                                               \
    {                                                                                                      \
        VELMO_DECLARE_OBJECT(Name, DestroyTestComponent)                                                   \
      public:                                                                                              \
        Name(MemLabelId label, ObjectCreationMode mode) : DestroyTestComponent(label, mode) {}             \
    };
DESTROY_TEST_COMPONENT_CLASS(DestroyTestNeeded)
DESTROY_TEST_COMPONENT_CLASS(DestroyTestRequirer)
DESTROY_TEST_COMPONENT_CLASS(DestroyTestOtherRequirer)
DESTROY_TEST_COMPONENT_CLASS(DestroyTestRectRequirer)
#undef DESTROY_TEST_COMPONENT_CLASS

// A script component: its script class is a name (the scripting interface below reads it), and its
// being-destroyed flag is set while its own disable callback runs.
class DestroyTestScript : public DestroyTestComponent
{
    VELMO_DECLARE_OBJECT(DestroyTestScript, DestroyTestComponent)
  public:
    DestroyTestScript(MemLabelId label, ObjectCreationMode mode) : DestroyTestComponent(label, mode) {}
    bool IsScriptObject() const override { return true; }
    void Deactivate(DeactivateOperation mode) override
    {
        beingDestroyed = mode != kNormalDeactivate;
        DestroyTestComponent::Deactivate(mode);
        beingDestroyed = false;
    }
    const char* scriptClass = nullptr;
    bool beingDestroyed = false;
};

// A behaviour in the update manager whose Update runs onUpdate.
class DestroyTestBehaviour : public Behaviour
{
    VELMO_DECLARE_OBJECT(DestroyTestBehaviour, Behaviour)
  public:
    DestroyTestBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_UpdateNode, kDefaultExecutionOrder); }
    void RemoveFromManager() override
    {
        GameObjectTestJournal().push_back("Remove(" + label + ")");
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
    }
    void Update() override
    {
        GameObjectTestJournal().push_back("Update(" + label + ")");
        if (onUpdate)
            onUpdate(*this);
    }
    bool IsListed() const { return m_UpdateNode.IsInList(); }

    std::string label;
    std::function<void(DestroyTestBehaviour&)> onUpdate;

  private:
    BehaviourListNode m_UpdateNode{this};
};

// Registered under the engine's AssetBundle class.
class DestroyTestAssetBundle : public NamedObject
{
    VELMO_DECLARE_OBJECT(DestroyTestAssetBundle, NamedObject)
  public:
    DestroyTestAssetBundle(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

VELMO_DEFINE_OBJECT_RECORD(DestroyTestComponent);
VELMO_DEFINE_OBJECT_RECORD(DestroyTestNeeded);
VELMO_DEFINE_OBJECT_RECORD(DestroyTestRequirer);
VELMO_DEFINE_OBJECT_RECORD(DestroyTestOtherRequirer);
VELMO_DEFINE_OBJECT_RECORD(DestroyTestRectRequirer);
VELMO_DEFINE_OBJECT_RECORD(DestroyTestScript);
VELMO_DEFINE_OBJECT_RECORD(DestroyTestBehaviour);
VELMO_DEFINE_OBJECT_RECORD(DestroyTestAssetBundle);

void RegisterDestroyTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<DestroyTestComponent>(registry, TypeOf<Component>(), "DestroyTestComponent",
                                            kClassIDDestroyTestComponent);
    RegisterTestClass<DestroyTestNeeded>(registry, TypeOf<DestroyTestComponent>(), "DestroyTestNeeded",
                                         kClassIDDestroyTestNeeded);
    RegisterTestClass<DestroyTestRequirer>(registry, TypeOf<DestroyTestComponent>(), "DestroyTestRequirer",
                                           kClassIDDestroyTestRequirer);
    RegisterTestClass<DestroyTestOtherRequirer>(registry, TypeOf<DestroyTestComponent>(),
                                                "DestroyTestOtherRequirer", kClassIDDestroyTestOtherRequirer);
    RegisterTestClass<DestroyTestRectRequirer>(registry, TypeOf<DestroyTestComponent>(), "DestroyTestRectRequirer",
                                               kClassIDDestroyTestRectRequirer);
    RegisterTestClass<DestroyTestScript>(registry, TypeOf<DestroyTestComponent>(), "DestroyTestScript",
                                         kClassIDDestroyTestScript);
    RegisterTestClass<DestroyTestBehaviour>(registry, TypeOf<Behaviour>(), "DestroyTestBehaviour",
                                            kClassIDDestroyTestBehaviour);
    RegisterTestClass<DestroyTestAssetBundle>(registry, registry.FindTypeByName("AssetBundle"),
                                              "DestroyTestAssetBundle", kClassIDDestroyTestAssetBundle);
}

void RegisterDestroyTestMessages()
{
    for (MessageDescriptor* message : {&kOnTransformChildrenChanged, &kOnDidRemoveComponent})
        GetMessageHandler().RegisterCallback(TypeOf<DestroyTestComponent>(), *message, DestroyTestComponent::OnMessage,
                                             nullptr);
}

const bool gDestroyTestRegistration =
    AddObjectModelTestRegistration(RegisterDestroyTestClasses, RegisterDestroyTestMessages);

// (class, required class) rules of these tests.
const ComponentClassPair kTestRequirements[] = {
    {kClassIDDestroyTestRequirer, kClassIDDestroyTestNeeded},
    {kClassIDDestroyTestRequirer, kClassIDDestroyTestScript},
    {kClassIDDestroyTestOtherRequirer, kClassIDDestroyTestNeeded},
    {kClassIDDestroyTestOtherRequirer, kClassIDDestroyTestScript},
    {kClassIDDestroyTestRectRequirer, kClassIDRectTransform},
};

const DestroyObjectScriptingInterface kTestScriptingInterface = [] {
    DestroyObjectScriptingInterface hooks;
    hooks.isBeingDestroyed = [](const Component& component) {
        return static_cast<const DestroyTestScript&>(component).beingDestroyed;
    };
    hooks.getScriptClass = [](const Component& component) -> ScriptingClassPtr {
        return const_cast<char*>(static_cast<const DestroyTestScript&>(component).scriptClass);
    };
    hooks.getScriptClassName = [](ScriptingClassPtr scriptClass) { return static_cast<const char*>(scriptClass); };
    return hooks;
}();

std::vector<std::string> gWillDestroyCalls;
void RecordWillDestroy(GameObject& gameObject)
{
    gWillDestroyCalls.push_back(std::string(gameObject.GetName()) + (gameObject.IsBeingDestroyed() ? "!" : ""));
}

class DestroyObjectTest : public GameObjectTest
{
  protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Requirements.Build(GetTypeRegistry(), kTestRequirements, std::size(kTestRequirements), nullptr, 0, nullptr,
                             0);
        m_PreviousRequirements = SetComponentRequirementTables(&m_Requirements);
        m_PreviousScripting = SetDestroyObjectScriptingInterface(&kTestScriptingInterface);
        gWillDestroyCalls.clear();
    }
    void TearDown() override
    {
        SetComponentRequirementTables(m_PreviousRequirements);
        SetDestroyObjectScriptingInterface(m_PreviousScripting);
        SetWillDestroyGameObjectFunction(nullptr);
        GameObjectTest::TearDown();
    }

    template <class T> T* Add(GameObject& gameObject, const char* label)
    {
        return AddComponent<T>(gameObject, label);
    }

    // Active game objects A, B, C and D: B and C children of A, D child of B.
    std::array<GameObject*, 4> NewTree()
    {
        std::array<GameObject*, 4> tree{NewGameObject("A"), NewGameObject("B"), NewGameObject("C"),
                                        NewGameObject("D")};
        SetParent(*tree[1], tree[0]);
        SetParent(*tree[2], tree[0]);
        SetParent(*tree[3], tree[1]);
        return tree;
    }

    // Journals "Deleted(<label>)" when the object is being deleted (its listeners are told).
    void Watch(Object* object, const std::string& label)
    {
        m_Labels.push_back("Deleted(" + label + ")");
        object->AddEvent(&JournalDeletion, &m_Labels.back());
    }
    // Watches the game object, its transform and every recording component.
    void WatchAll(GameObject& gameObject)
    {
        Watch(&gameObject, gameObject.GetName());
        if (Component* transform = gameObject.GetTransformComponent())
            Watch(transform, std::string("T") + gameObject.GetName());
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (auto* component = ObjectDynamicCast<DestroyTestComponent>(gameObject.GetComponentAtIndex(i)))
                Watch(component, component->label);
    }

    static bool Resolves(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    // Only the entries of the kinds listed by their prefixes, in order.
    static Journal Filter(const Journal& journal, std::initializer_list<const char*> prefixes)
    {
        Journal result;
        for (const std::string& entry : journal)
            for (const char* prefix : prefixes)
                if (entry.rfind(prefix, 0) == 0)
                    result.push_back(entry);
        return result;
    }

  private:
    static void JournalDeletion(void* userData, Object*, int eventKind)
    {
        if (eventKind == kObjectEventWillBeDestroyed)
            GameObjectTestJournal().push_back(*static_cast<std::string*>(userData));
    }

    std::list<std::string> m_Labels;
    ComponentRequirementTables m_Requirements;
    const ComponentRequirementTables* m_PreviousRequirements = nullptr;
    const DestroyObjectScriptingInterface* m_PreviousScripting = nullptr;
};

// Game objects

TEST_F(DestroyObjectTest, NullIsIgnoredSilently)
{
    LogCapture capture;
    DestroyObjectImmediate(nullptr);
    EXPECT_EQ(0u, capture.Size());
}

TEST_F(DestroyObjectTest, AGameObjectGoesWithItsComponentsAndChildrenInOrder)
{
    // A(a1, a2) with children B(b1) and C(c1); B has the child D(d1).
    auto [a, b, c, d] = NewTree();
    Add<DestroyTestComponent>(*a, "a1");
    Add<DestroyTestComponent>(*a, "a2");
    Add<DestroyTestComponent>(*b, "b1");
    Add<DestroyTestComponent>(*c, "c1");
    Add<DestroyTestComponent>(*d, "d1");
    std::vector<int> ids;
    for (GameObject* gameObject : {a, b, c, d})
    {
        WatchAll(*gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            ids.push_back(gameObject->GetComponentAtIndex(i)->GetInstanceID());
        ids.push_back(gameObject->GetInstanceID());
    }
    SetWillDestroyGameObjectFunction(&RecordWillDestroy);
    TakeJournal();

    LogCapture capture;
    DestroyObjectImmediate(a);

    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
    // Deactivation (children before their parent's components), then every component told parents
    // first, then deletion children first, each game object after its transform and components.
    EXPECT_EQ((Journal{"Deactivate(d1,2)", "Deactivate(b1,2)", "Deactivate(c1,2)", "Deactivate(a1,2)",
                       "Deactivate(a2,2)", "Destroying(a1)", "Destroying(a2)", "Destroying(b1)", "Destroying(d1)",
                       "Destroying(c1)", "Deleted(TD)", "Deleted(d1)", "Deleted(D)", "Deleted(TB)", "Deleted(b1)",
                       "Deleted(B)", "Deleted(TC)", "Deleted(c1)", "Deleted(C)", "Deleted(TA)", "Deleted(a1)",
                       "Deleted(a2)", "Deleted(A)"}),
              Filter(TakeJournal(), {"Deactivate", "Destroying", "Deleted"}));
    EXPECT_EQ((std::vector<std::string>{"A", "B", "D", "C"}), gWillDestroyCalls);
    for (int id : ids)
        EXPECT_FALSE(Resolves(id)) << id;
}

TEST_F(DestroyObjectTest, AChildLeavesItsParentsHierarchyWhichStaysUsable)
{
    auto [a, b, c, d] = NewTree();
    Add<DestroyTestComponent>(*a, "a1");
    TransformOf(*a)->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    TransformOf(*c)->SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));
    const int dID = d->GetInstanceID();
    TakeJournal();

    DestroyObjectImmediate(b);

    EXPECT_EQ((Journal{"OnTransformChildrenChanged(a1)"}), Filter(TakeJournal(), {"OnTransform"}));
    EXPECT_FALSE(Resolves(dID));
    Transform* root = TransformOf(*a);
    ASSERT_EQ(1, root->GetChildCount());
    EXPECT_EQ(TransformOf(*c), root->GetChild(0));
    EXPECT_EQ(2, root->GetHierarchyCount());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 0.0f), TransformOf(*c)->GetPosition());

    // The freed slots serve a new child.
    GameObject* e = NewGameObject("E");
    SetParent(*e, c);
    EXPECT_EQ(3, root->GetHierarchyCount());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 0.0f), TransformOf(*e)->GetPosition());
}

TEST_F(DestroyObjectTest, BehavioursAreRemovedFromTheirManagersAndGameObjectsFromTheActiveLists)
{
    GameObject* a = NewGameObject("A");
    DestroyTestBehaviour* behaviour = Add<DestroyTestBehaviour>(*a, "x");
    ASSERT_TRUE(behaviour->IsListed());
    ASSERT_TRUE(a->IsOnActiveList());
    GameObject* inactive = NewGameObject("I", false);
    Add<DestroyTestBehaviour>(*inactive, "y");
    TakeJournal();

    DestroyObjectImmediate(a);
    DestroyObjectImmediate(inactive);

    // Only the behaviour that was added is removed; the list then holds no node of a freed behaviour.
    EXPECT_EQ((Journal{"Remove(x)"}), Filter(TakeJournal(), {"Remove"}));
    EXPECT_TRUE(GetBehaviourManager().IsEmpty());
    const GameObjectListNode* head = GameObject::GetActiveGameObjectLists().untagged;
    for (const GameObjectListNode* node = head->next; node != head; node = node->next)
        EXPECT_NE("A", std::string(node->owner->GetName()));
}

TEST_F(DestroyObjectTest, AHierarchyOfMoreThan256ObjectsIsDeletedInSeveralBatches)
{
    GameObject* root = NewGameObject("Root");
    Watch(root, "x");
    for (int i = 0; i < 150; ++i)
    {
        GameObject* child = NewGameObject("Child", false);
        SetParent(*child, root);
        Watch(child, "x");
        Watch(TransformOf(*child), "x");
        Watch(Add<DestroyTestComponent>(*child, "c"), "x");
    }
    TakeJournal();

    DestroyObjectImmediate(root);

    // Each batch leaves the id map as a whole before its objects are freed.
    const Journal journal = Filter(TakeJournal(), {"Deleted", "Freed"});
    ASSERT_EQ(150u * 3 + 1 + 150, journal.size());
    size_t deletedBeforeFirstFree = 0;
    while (journal[deletedBeforeFirstFree] == "Deleted(x)")
        ++deletedBeforeFirstFree;
    EXPECT_EQ(256u, deletedBeforeFirstFree);
}

TEST_F(DestroyObjectTest, PersistentObjectsAreForgottenSoTheirIdsAreNotLoadedAgain)
{
    GameObject* a = NewGameObject("A");
    GameObject* b = NewGameObject("B", false);
    SetParent(*b, a);
    b->SetIsPersistent(true);
    const int bID = b->GetInstanceID();

    DestroyObjectImmediate(a);

    EXPECT_EQ((std::vector<std::pair<int, int>>{{bID, kForgetPersistentObjectAndRecordRemoval}}), m_Persistent.forgotten);
    EXPECT_FALSE(Resolves(bID));
}

// Refusals

TEST_F(DestroyObjectTest, DestroyingWhileImmediateDestructionIsDisallowedIsRefused)
{
    GameObject* a = NewGameObject("A");
    DestroyTestComponent* component = Add<DestroyTestComponent>(*a, "a1");
    LogCapture capture;
    {
        DisallowedOperationsScope scope(kDisallowImmediateDestroy);
        DestroyObjectImmediate(component);
        DestroyObjectImmediate(a);
    }
    EXPECT_TRUE(capture.Has("Destroying components immediately is not permitted during physics trigger/contact, "
                            "animation event callbacks or OnValidate. You must use Destroy instead.",
                            kLogModeError));
    EXPECT_TRUE(capture.Has("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                            "animation event callbacks or OnValidate. You must use Destroy instead.",
                            kLogModeError));
    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(component->GetInstanceID(), records[0].instanceID);
    EXPECT_EQ(a->GetInstanceID(), records[1].instanceID);
    EXPECT_EQ(2, a->GetComponentCount());
    EXPECT_TRUE(a->IsActiveInHierarchy());
}

TEST_F(DestroyObjectTest, DestroyingDuringAnActivationIsRefused)
{
    // A has the children B and C (and B the child D). Deactivating A deactivates B's components while A is in its children
    // pass: destroying C then is refused as its parent is busy, B's own component and B are refused as
    // B is busy.
    auto [a, b, c, d] = NewTree();
    DestroyTestComponent* b1 = Add<DestroyTestComponent>(*b, "b1");
    DestroyTestComponent* b2 = Add<DestroyTestComponent>(*b, "b2");
    b1->onDeactivate = [&](DestroyTestComponent&) {
        DestroyObjectImmediate(c);
        DestroyObjectImmediate(b2);
        DestroyObjectImmediate(b);
    };
    LogCapture capture;
    a->Deactivate();

    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(3u, records.size()) << capture.Messages();
    EXPECT_EQ("Cannot destroy GameObject while it's parent is being activated or deactivated.", records[0].message);
    EXPECT_EQ(c->GetInstanceID(), records[0].instanceID);
    EXPECT_EQ("Cannot destroy Component while GameObject is being activated or deactivated.", records[1].message);
    EXPECT_EQ(b->GetInstanceID(), records[1].instanceID);
    EXPECT_EQ("Cannot destroy GameObject while it is being activated or deactivated.", records[2].message);
    EXPECT_EQ(b->GetInstanceID(), records[2].instanceID);
    EXPECT_EQ(2, TransformOf(*a)->GetChildCount());
    EXPECT_EQ(3, b->GetComponentCount());
}

TEST_F(DestroyObjectTest, AnAncestorOfAGameObjectBeingDeactivatedIsNotDestroyed)
{
    // B (child of A) is deactivated on its own; its component destroys A from the callback. The visit of
    // B still runs up the stack and would walk a freed parent: the destruction is refused, naming B.
    GameObject* a = NewGameObject("A");
    GameObject* b = NewGameObject("B");
    SetParent(*b, a);
    DestroyTestComponent* b1 = Add<DestroyTestComponent>(*b, "b1");
    b1->onDeactivate = [&](DestroyTestComponent&) { DestroyObjectImmediate(a); };
    const int aID = a->GetInstanceID();

    LogCapture capture;
    b->Deactivate();

    ASSERT_EQ(1u, capture.Size()) << capture.Messages();
    EXPECT_EQ("Cannot destroy GameObject while it is being activated or deactivated.", capture.Records()[0].message);
    EXPECT_EQ(b->GetInstanceID(), capture.Records()[0].instanceID);
    EXPECT_TRUE(Resolves(aID));
    EXPECT_EQ(TransformOf(*a), TransformOf(*b)->GetParent());

    // Afterwards the whole hierarchy goes.
    b1->onDeactivate = nullptr;
    DestroyObjectImmediate(a);
    EXPECT_FALSE(Resolves(aID));
}

TEST_F(DestroyObjectTest, NestedDestructionFromDestroyCallbacksIsRefusedInsideTheHierarchy)
{
    GameObject* a = NewGameObject("A");
    GameObject* b = NewGameObject("B");
    SetParent(*b, a);
    DestroyTestComponent* a1 = Add<DestroyTestComponent>(*a, "a1");
    DestroyTestComponent* a2 = Add<DestroyTestComponent>(*a, "a2");
    DestroyTestComponent* b1 = Add<DestroyTestComponent>(*b, "b1");
    // b1 is told after B is marked: destroying A, B, a2 or itself is destruction a second time.
    b1->onDestroying = [&](DestroyTestComponent& self) {
        DestroyObjectImmediate(a);
        DestroyObjectImmediate(b);
        DestroyObjectImmediate(a2);
        DestroyObjectImmediate(&self);
    };
    const int ids[] = {a->GetInstanceID(), b->GetInstanceID(), a1->GetInstanceID(), a2->GetInstanceID(),
                       b1->GetInstanceID()};
    TakeJournal();

    LogCapture capture;
    DestroyObjectImmediate(a);

    EXPECT_EQ(4, capture.Count(kMultipleTimes)) << capture.Messages();
    EXPECT_EQ(4u, capture.Size());
    for (const CapturedLogRecord& record : capture.Records())
        EXPECT_EQ(0, record.instanceID);
    for (int id : ids)
        EXPECT_FALSE(Resolves(id));
    // Every component freed exactly once.
    EXPECT_EQ((Journal{"Freed(b1)", "Freed(a1)", "Freed(a2)"}), Filter(TakeJournal(), {"Freed"}));
}

TEST_F(DestroyObjectTest, AChildDestroyedByItsParentsDestroyCallbackIsDeletedOnce)
{
    // a1 is told before B is marked, so destroying B is a destruction of its own.
    auto [a, b, c, d] = NewTree();
    DestroyTestComponent* a1 = Add<DestroyTestComponent>(*a, "a1");
    Add<DestroyTestComponent>(*b, "b1");
    Add<DestroyTestComponent>(*c, "c1");
    a1->onDestroying = [&](DestroyTestComponent&) { DestroyObjectImmediate(b); };
    TakeJournal();

    LogCapture capture;
    DestroyObjectImmediate(a);

    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
    EXPECT_EQ((Journal{"Destroying(a1)", "Destroying(b1)", "Freed(b1)", "Destroying(c1)", "Freed(c1)", "Freed(a1)"}),
              Filter(TakeJournal(), {"Destroying", "Freed"}));
}

TEST_F(DestroyObjectTest, AssetBundlesAreRefusedAndOtherObjectsDeleted)
{
    DestroyTestAssetBundle* bundle = NewTestObject<DestroyTestAssetBundle>();
    TestObject* asset = NewTestObject<TestObject>();
    const int assetID = asset->GetInstanceID();

    LogCapture capture;
    DestroyObjectImmediate(bundle);
    DestroyObjectImmediate(asset);

    ASSERT_EQ(1u, capture.Size());
    EXPECT_EQ("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
              "AssetBundle.",
              capture.Records()[0].message);
    EXPECT_EQ(bundle->GetInstanceID(), capture.Records()[0].instanceID);
    EXPECT_TRUE(Resolves(bundle->GetInstanceID()));
    EXPECT_FALSE(Resolves(assetID));
}

TEST_F(DestroyObjectTest, DestructionIsAllowedUnlessTheHideFlagsForbidIt)
{
    GameObject* a = NewGameObject("Locked");
    EXPECT_TRUE(CheckDestructionAllowed(nullptr));
    EXPECT_TRUE(CheckDestructionAllowed(a));
    a->SetHideFlags(kHideFlagDontAllowDestruction | 1);
    LogCapture capture;
    EXPECT_FALSE(CheckDestructionAllowed(a));
    ASSERT_EQ(1u, capture.Size());
    EXPECT_EQ("Destroying object \"Locked\" is not allowed at this time.", capture.Records()[0].message);
    EXPECT_EQ(a->GetInstanceID(), capture.Records()[0].instanceID);
    EXPECT_EQ(kLogModeError, capture.Records()[0].mode);
}

// Components

TEST_F(DestroyObjectTest, AComponentIsDeactivatedToldRemovedAndDeleted)
{
    for (bool active : {true, false})
    {
        SCOPED_TRACE(active);
        GameObject* a = NewGameObject("A", active);
        DestroyTestComponent* x = Add<DestroyTestComponent>(*a, "x");
        Add<DestroyTestComponent>(*a, "y");
        Watch(x, "x");
        const int id = x->GetInstanceID();
        TakeJournal();

        LogCapture capture;
        DestroyObjectImmediate(x);

        EXPECT_EQ(0u, capture.Size()) << capture.Messages();
        Journal expected{"Deactivate(x,1)", "Destroying(x)", "OnDidRemoveComponent(y,DestroyTestComponent)",
                         "Deleted(x)", "Freed(x)"};
        if (!active)
            expected.erase(expected.begin());
        EXPECT_EQ(expected, Filter(TakeJournal(), {"Deactivate", "Destroying", "OnDid", "Deleted", "Freed"}));
        EXPECT_FALSE(Resolves(id));
        ASSERT_EQ(2, a->GetComponentCount());
        EXPECT_EQ("y", static_cast<DestroyTestComponent*>(a->GetComponentAtIndex(1))->label);
        DestroyObjectImmediate(a);
    }
}

TEST_F(DestroyObjectTest, ADetachedComponentIsToldAndDeleted)
{
    DestroyTestComponent* x = NewTestObject<DestroyTestComponent>();
    x->label = "x";
    const int id = x->GetInstanceID();
    TakeJournal();
    DestroyObjectImmediate(x);
    EXPECT_EQ((Journal{"Destroying(x)", "Freed(x)"}), TakeJournal());
    EXPECT_FALSE(Resolves(id));
}

TEST_F(DestroyObjectTest, AComponentThatDestroysItselfWhileGoingIsDeletedOnce)
{
    // A plain component's disable callback destroys it (a nested destruction of its own, after which the
    // outer one stops); a script component's is refused as it is being destroyed.
    GameObject* a = NewGameObject("A");
    DestroyTestComponent* plain = Add<DestroyTestComponent>(*a, "p");
    DestroyTestScript* script = Add<DestroyTestScript>(*a, "s");
    bool plainFired = false;
    plain->onDeactivate = [&plainFired](DestroyTestComponent& self) {
        if (!plainFired)
        {
            plainFired = true;
            DestroyObjectImmediate(&self);
        }
    };
    script->onDeactivate = [](DestroyTestComponent& self) { DestroyObjectImmediate(&self); };
    TakeJournal();

    LogCapture capture;
    DestroyObjectImmediate(plain);
    DestroyObjectImmediate(script);

    EXPECT_EQ(1u, capture.Size()) << capture.Messages();
    EXPECT_EQ(1, capture.Count(kMultipleTimes));
    EXPECT_EQ((Journal{"Freed(p)", "Freed(s)"}), Filter(TakeJournal(), {"Freed"}));
    EXPECT_EQ(1, a->GetComponentCount());
}

TEST_F(DestroyObjectTest, AComponentItsGameObjectDoesNotListIsRefusedUnlessTheCheckIsSkipped)
{
    GameObject* a = NewGameObject("A");
    DestroyTestComponent* stray = NewTestObject<DestroyTestComponent>();
    stray->label = "stray";
    stray->SetGameObjectInternal(a);
    const int id = stray->GetInstanceID();

    LogCapture capture;
    DestroyObjectImmediate(stray);
    ASSERT_EQ(1u, capture.Size());
    EXPECT_EQ("Component Removing internal failure", capture.Records()[0].message);
    EXPECT_EQ(id, capture.Records()[0].instanceID);
    EXPECT_TRUE(Resolves(id));

    // Without the check it is deactivated, told and deleted; the failure to find it is logged.
    capture.Clear();
    TakeJournal();
    DestroyObjectImmediate(stray, true);
    ASSERT_EQ(1u, capture.Size());
    EXPECT_EQ("Component Removing internal failure", capture.Records()[0].message);
    EXPECT_EQ(0, capture.Records()[0].instanceID);
    EXPECT_EQ((Journal{"Deactivate(stray,1)", "Destroying(stray)", "Freed(stray)"}), TakeJournal());
    EXPECT_FALSE(Resolves(id));
    EXPECT_EQ(1, a->GetComponentCount());
}

TEST_F(DestroyObjectTest, AGameObjectWithoutTransformGoesWithItsComponents)
{
    GameObject* bare = NewTestObject<GameObject>();
    bare->SetName("Bare");
    DestroyTestComponent* x = Add<DestroyTestComponent>(*bare, "x");
    WatchAll(*bare);
    const int id = x->GetInstanceID();
    TakeJournal();
    DestroyObjectImmediate(bare);
    EXPECT_EQ((Journal{"Destroying(x)", "Deleted(x)", "Deleted(Bare)", "Freed(x)"}),
              Filter(TakeJournal(), {"Destroying", "Deleted", "Freed"}));
    EXPECT_FALSE(Resolves(id));
}

struct DependencyCase
{
    const char* name;
    // Components added to the game object after its transform: "N" needed, "R" requirer, "O" other
    // requirer, "SMover"/"SJumper" script with that script class ("S": none).
    std::vector<std::string> components;
    int removeIndex;
    bool skipDependencyCheck;
    // Empty: the component goes.
    const char* error;
};
VELMO_PRINT_CASE_AS_NAME(DependencyCase)

class DestroyObjectDependencyTest : public DestroyObjectTest, public ::testing::WithParamInterface<DependencyCase>
{
};

TEST_P(DestroyObjectDependencyTest, RemovingARequiredComponent)
{
    const DependencyCase& row = GetParam();
    GameObject* a = NewGameObject("A");
    std::vector<Component*> components;
    for (const std::string& kind : row.components)
    {
        if (kind == "N")
            components.push_back(Add<DestroyTestNeeded>(*a, "n"));
        else if (kind == "R")
            components.push_back(Add<DestroyTestRequirer>(*a, "r"));
        else if (kind == "O")
            components.push_back(Add<DestroyTestOtherRequirer>(*a, "o"));
        else
        {
            DestroyTestScript* script = Add<DestroyTestScript>(*a, "s");
            script->scriptClass = kind == "SMover" ? "Mover" : kind == "SJumper" ? "Jumper" : nullptr;
            components.push_back(script);
        }
    }
    Component* removed = components[row.removeIndex];
    const int id = removed->GetInstanceID();

    core::string canRemoveError("untouched");
    const bool canRemove = CanRemoveComponent(removed, &canRemoveError);
    LogCapture capture;
    DestroyObjectImmediate(removed, row.skipDependencyCheck);

    if (row.error[0] == '\0')
    {
        EXPECT_EQ(0u, capture.Size()) << capture.Messages();
        EXPECT_FALSE(Resolves(id));
        EXPECT_EQ(static_cast<int>(row.components.size()), a->GetComponentCount());
    }
    else
    {
        ASSERT_EQ(1u, capture.Size());
        EXPECT_EQ(row.error, capture.Records()[0].message);
        EXPECT_EQ(id, capture.Records()[0].instanceID);
        EXPECT_EQ(kLogModeError, capture.Records()[0].mode);
        EXPECT_TRUE(Resolves(id));
        EXPECT_EQ(static_cast<int>(row.components.size()) + 1, a->GetComponentCount());
    }
    if (!row.skipDependencyCheck)
    {
        EXPECT_EQ(row.error[0] == '\0', canRemove);
        EXPECT_EQ(std::string(row.error), canRemoveError.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DestroyObjectDependencyTest,
    ::testing::Values(
        DependencyCase{"NothingDepends", {"N"}, 0, false, ""},
        DependencyCase{"OneDependent", {"N", "R"}, 0, false,
                       "Can't remove DestroyTestNeeded because DestroyTestRequirer depends on it"},
        DependencyCase{"EveryDependentNamed", {"R", "N", "O"}, 1, false,
                       "Can't remove DestroyTestNeeded because DestroyTestRequirer, DestroyTestOtherRequirer depends "
                       "on it"},
        DependencyCase{"SecondOfTheClassRemains", {"N", "R", "N"}, 2, false, ""},
        DependencyCase{"SkipDependencyCheck", {"N", "R"}, 0, true, ""},
        DependencyCase{"RemovingTheDependentItself", {"N", "R"}, 1, false, ""},
        DependencyCase{"ScriptNamedByItsScriptClass", {"SMover", "R"}, 0, false,
                       "Can't remove Mover (Script) because DestroyTestRequirer depends on it"},
        DependencyCase{"SecondScriptOfTheSameClassRemains", {"SMover", "R", "SMover"}, 0, false, ""},
        DependencyCase{"ScriptOfAnotherClassDoesNotCount", {"SMover", "R", "SJumper"}, 0, false,
                       "Can't remove Mover (Script) because DestroyTestRequirer depends on it"},
        DependencyCase{"ScriptsWithoutScriptClassNeverCount", {"S", "R", "S"}, 0, false,
                       "Can't remove DestroyTestScript (Script) because DestroyTestRequirer depends on it"}),
    CaseNameGenerator());

TEST_F(DestroyObjectTest, TransformsAreNeverDestroyedOnTheirOwn)
{
    GameObject* a = NewGameObject("A");
    Transform* transform = TransformOf(*a);

    // A game object with a rect transform, once alone and once with a component needing it.
    GameObject* rect = NewTestObject<GameObject>();
    rect->SetName("R");
    rect->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    UI::RectTransform* rectTransform = NewTestObject<UI::RectTransform>();
    rectTransform->Reset();
    rect->AddComponentInternal(rectTransform);
    rect->Activate();

    struct Row
    {
        Component* component;
        bool skip;
        bool withRectRequirer;
        std::string error;
    };
    auto message = [](const std::string& className, const std::string& name, const std::string& lastName) {
        return "Can't destroy " + className + " component of '" + name +
               "'. If you want to destroy the game object, please call 'Destroy' on the game object instead. "
               "Destroying the " +
               lastName + " component is not allowed.";
    };
    const Row rows[] = {
        {transform, false, false, message("Transform", "A", "transform")},
        {transform, true, false, message("Transform", "A", "Transform")},
        {rectTransform, false, false, message("RectTransform", "R", "RectTransform")},
        {rectTransform, true, true, message("RectTransform", "R", "RectTransform")},
        {rectTransform, false, true, "Can't remove RectTransform because DestroyTestRectRequirer depends on it"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.error);
        DestroyTestRectRequirer* requirer = row.withRectRequirer ? Add<DestroyTestRectRequirer>(*rect, "q") : nullptr;
        GameObject& owner = row.component->GetGameObject();
        const int count = owner.GetComponentCount();
        LogCapture capture;
        DestroyObjectImmediate(row.component, row.skip);
        ASSERT_EQ(1u, capture.Size());
        EXPECT_EQ(row.error, capture.Records()[0].message);
        EXPECT_EQ(row.component->GetInstanceID(), capture.Records()[0].instanceID);
        EXPECT_EQ(count, owner.GetComponentCount());
        EXPECT_EQ(row.component, owner.GetTransformComponent());
        if (requirer != nullptr)
            DestroyObjectImmediate(requirer);
    }

    // The game objects themselves go, transforms included.
    const int ids[] = {rectTransform->GetInstanceID(), transform->GetInstanceID()};
    DestroyObjectImmediate(rect);
    DestroyObjectImmediate(a);
    for (int id : ids)
        EXPECT_FALSE(Resolves(id));
}

// Behaviour passes and delayed destruction

TEST_F(DestroyObjectTest, DestroyingDuringABehaviourPassIsSafe)
{
    // First destroys the second's game object and then its own; the second is not called, the third is.
    GameObject* objects[3];
    DestroyTestBehaviour* behaviours[3];
    const char* labels[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i)
    {
        objects[i] = NewGameObject(labels[i]);
        behaviours[i] = Add<DestroyTestBehaviour>(*objects[i], labels[i]);
    }
    behaviours[0]->onUpdate = [&](DestroyTestBehaviour& self) {
        DestroyObjectImmediate(objects[1]);
        DestroyObjectImmediate(&self.GetGameObject());
    };
    const int thirdID = behaviours[2]->GetInstanceID();
    TakeJournal();

    RunBehaviourUpdatePass();

    EXPECT_EQ((Journal{"Update(first)", "Update(third)"}), Filter(TakeJournal(), {"Update"}));
    EXPECT_TRUE(Resolves(thirdID));
    RunBehaviourUpdatePass();
    EXPECT_EQ((Journal{"Update(third)"}), Filter(TakeJournal(), {"Update"}));
}

TEST_F(DestroyObjectTest, DelayedDestructionUsesImmediateDestructionWithTheDependencyCheck)
{
    EXPECT_EQ(&DestroyObjectImmediate, GetDelayedDestroyFunction());
    GameObject* a = NewGameObject("A");
    DestroyTestNeeded* needed = Add<DestroyTestNeeded>(*a, "n");
    Add<DestroyTestRequirer>(*a, "r");
    GameObject* b = NewGameObject("B");
    GameObject* child = NewGameObject("Child");
    SetParent(*child, b);
    const int childID = child->GetInstanceID();

    LogCapture capture;
    DelayedDestroyCallback(needed, nullptr);
    DelayedDestroyCallback(b, nullptr);

    EXPECT_EQ(1, capture.Count("Can't remove DestroyTestNeeded because DestroyTestRequirer depends on it"));
    EXPECT_TRUE(Resolves(needed->GetInstanceID()));
    EXPECT_FALSE(Resolves(childID));
}
} // namespace DestroyObjectTestsInternals
