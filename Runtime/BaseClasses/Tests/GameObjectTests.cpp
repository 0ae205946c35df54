#include <gtest/gtest.h>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
typedef std::vector<std::string> Journal;

// The owners of an active list's nodes, front to back.
std::vector<GameObject*> ListedGameObjects(const GameObjectListNode* head)
{
    std::vector<GameObject*> owners;
    for (const GameObjectListNode* node = head->next; node != head; node = node->next)
        owners.push_back(node->owner);
    return owners;
}

bool IsListed(const GameObjectListNode* head, const GameObject* gameObject)
{
    for (GameObject* owner : ListedGameObjects(head))
        if (owner == gameObject)
            return true;
    return false;
}

// A three-level hierarchy, each game object with one TestComponent labelled like the game object.
class GameObjectHierarchyTest : public GameObjectTest
{
  protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Parent = NewGameObject("parent", false);
        m_Child = NewGameObject("child", false);
        m_Grandchild = NewGameObject("grandchild", false);
        AddComponent<TestComponent>(*m_Parent, "parent");
        AddComponent<TestComponent>(*m_Child, "child");
        AddComponent<TestComponent>(*m_Grandchild, "grandchild");
        SetParent(*m_Child, m_Parent);
        SetParent(*m_Grandchild, m_Child);
        m_Child->Activate();
        m_Grandchild->Activate();
        TakeJournal();
    }

    GameObject* m_Parent = nullptr;
    GameObject* m_Child = nullptr;
    GameObject* m_Grandchild = nullptr;
};

TEST_F(GameObjectHierarchyTest, ActivationAwakesDescendantsBeforeTheParentAndFilesThemAll)
{
    // The children were activated under an inactive parent: nothing awoke, nothing is listed.
    EXPECT_FALSE(m_Child->IsActiveInHierarchy());
    EXPECT_TRUE(m_Child->IsSelfActive());
    EXPECT_FALSE(m_Child->IsOnActiveList());

    m_Parent->Activate();
    EXPECT_EQ((Journal{"Awake(grandchild,8)", "Awake(child,8)", "Awake(parent,8)"}), TakeJournal());
    for (GameObject* gameObject : {m_Parent, m_Child, m_Grandchild})
    {
        EXPECT_TRUE(gameObject->IsActiveInHierarchy());
        EXPECT_TRUE(IsListed(GameObject::GetActiveGameObjectLists().untagged, gameObject));
        EXPECT_EQ(0u, gameObject->GetActivationState());
    }
    // Activating again changes nothing.
    m_Parent->Activate();
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(GameObjectHierarchyTest, DeactivationReachesEveryActiveDescendantChildrenFirstWithTheMode)
{
    m_Parent->Activate();
    TakeJournal();
    m_Parent->Deactivate(kWillDestroyGameObjectDeactivate);
    EXPECT_EQ((Journal{"Deactivate(grandchild,2)", "Deactivate(child,2)", "Deactivate(parent,2)"}), TakeJournal());
    for (GameObject* gameObject : {m_Parent, m_Child, m_Grandchild})
    {
        EXPECT_FALSE(gameObject->IsActiveInHierarchy());
        EXPECT_FALSE(gameObject->IsOnActiveList());
    }
    EXPECT_FALSE(m_Parent->IsSelfActive());
    EXPECT_TRUE(m_Child->IsSelfActive());
}

TEST_F(GameObjectHierarchyTest, GameObjectsWhoseStateDidNotChangeAreNotCalledAgain)
{
    m_Parent->Activate();
    m_Child->Deactivate();
    EXPECT_EQ((Journal{"Awake(grandchild,8)", "Awake(child,8)", "Awake(parent,8)", "Deactivate(grandchild,0)",
                       "Deactivate(child,0)"}),
              TakeJournal());

    // The inactive child keeps its subtree out of both passes of the parent.
    m_Parent->Deactivate();
    EXPECT_EQ((Journal{"Deactivate(parent,0)"}), TakeJournal());
    m_Parent->Activate();
    EXPECT_EQ((Journal{"Awake(parent,8)"}), TakeJournal());
    EXPECT_FALSE(m_Grandchild->IsOnActiveList());

    // Deactivating an inactive game object only clears its own flag.
    m_Grandchild->Deactivate();
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_FALSE(m_Grandchild->IsSelfActive());

    m_Child->SetActive(true);
    EXPECT_EQ((Journal{"Awake(child,8)"}), TakeJournal());
    m_Grandchild->SetActive(true);
    EXPECT_EQ((Journal{"Awake(grandchild,8)"}), TakeJournal());
}

TEST_F(GameObjectHierarchyTest, ReparentingUnderAnInactiveParentDeactivatesTheSubtree)
{
    m_Parent->Activate();
    GameObject* other = NewGameObject("other", false);
    TakeJournal();
    SetParent(*m_Child, other);
    EXPECT_EQ((Journal{"Deactivate(grandchild,0)", "Deactivate(child,0)"}), TakeJournal());
    EXPECT_FALSE(m_Grandchild->IsActiveInHierarchy());
    SetParent(*m_Child, nullptr);
    EXPECT_EQ((Journal{"Awake(grandchild,8)", "Awake(child,8)"}), TakeJournal());
    EXPECT_TRUE(m_Grandchild->IsActiveInHierarchy());
}

// A transform interface that reports another parent for one transform, as a tree changed behind the
// game object's back would.
Component* gRedirectedTransform = nullptr;
Component* gRedirectedParent = nullptr;

Component* RedirectedGetParent(Component* transform)
{
    return transform == gRedirectedTransform ? gRedirectedParent
                                             : static_cast<Transform*>(transform)->GetParent();
}

TEST_F(GameObjectHierarchyTest, CacheIsKeptUntilInvalidatedWhileTheUncachedWalkReadsTheTree)
{
    m_Parent->Activate();
    EXPECT_EQ(1, m_Grandchild->GetActiveCacheForTests());
    // A parent change the game object is not told about leaves the cache as it was.
    GameObject* inactive = NewGameObject("inactive", false);
    GameObjectTransformInterface redirected = GetGameObjectTransformInterface();
    redirected.getParent = RedirectedGetParent;
    gRedirectedTransform = TransformOf(*m_Child);
    gRedirectedParent = TransformOf(*inactive);
    const GameObjectTransformInterface* previous = SetGameObjectTransformInterface(&redirected);
    EXPECT_TRUE(m_Grandchild->IsActiveInHierarchy());
    EXPECT_FALSE(m_Grandchild->IsActiveInHierarchyUncached());
    EXPECT_EQ(1, m_Grandchild->GetActiveCacheForTests());

    // CopyPropertiesFrom and AwakeFromLoad(3) unset it; the next query recomputes it.
    GameObject* copy = NewGameObject("copy", false);
    copy->CopyPropertiesFrom(*m_Grandchild);
    EXPECT_EQ(GameObject::kActiveCacheUnset, copy->GetActiveCacheForTests());
    m_Child->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FALSE(m_Child->IsActiveInHierarchy());
    EXPECT_FALSE(m_Child->IsOnActiveList());
    SetGameObjectTransformInterface(previous);
}

TEST_F(GameObjectTest, AnAssetIsNeverActiveInTheHierarchy)
{
    GameObject* asset = NewGameObject("asset", false);
    asset->SetIsPersistent(true);
    asset->Activate();
    EXPECT_TRUE(asset->IsSelfActive());
    EXPECT_FALSE(asset->IsActiveInHierarchy());
    EXPECT_TRUE(asset->IsActiveInHierarchyUncached());
    EXPECT_FALSE(asset->IsOnActiveList());
    asset->SetIsPersistent(false);
}

TEST_F(GameObjectTest, ReentrantActivationIsRefusedWithItsMessage)
{
    GameObject* gameObject = NewGameObject("reentrant");
    TestComponent* component = AddComponent<TestComponent>(*gameObject, "a");
    component->onDeactivate = [](TestComponent& self) { self.GetGameObject().Activate(); };
    TakeJournal();
    LogCapture capture;
    gameObject->Deactivate();
    EXPECT_EQ(1, capture.Count("GameObject is already being activated or deactivated."));
    EXPECT_TRUE(capture.Has("GameObject is already being activated or deactivated.", kLogModeError));
    EXPECT_EQ(gameObject->GetInstanceID(), capture.Records()[0].instanceID);
    EXPECT_EQ((Journal{"Deactivate(a,0)"}), TakeJournal());
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
}

TEST_F(GameObjectTest, BeingDestroyedIsPermanentAndRefusesActivation)
{
    GameObject* gameObject = NewGameObject("doomed", false);
    GameObject* parent = NewGameObject("parent", false);
    SetParent(*gameObject, parent);
    AddComponent<TestComponent>(*gameObject, "a");
    AddComponent<TestComponent>(*gameObject, "b");
    TakeJournal();
    gameObject->MarkBeingDestroyed();
    EXPECT_EQ((Journal{"Destroying(a)", "Destroying(b)"}), TakeJournal());
    EXPECT_TRUE(gameObject->IsBeingDestroyed());

    LogCapture capture;
    gameObject->Activate();
    EXPECT_TRUE(capture.Has("GameObjects can not be made active when they are being destroyed.", kLogModeError));
    EXPECT_FALSE(gameObject->IsSelfActive());
    EXPECT_TRUE(TakeJournal().empty());
    // A parent's activation pass over it keeps the mark.
    parent->Activate();
    EXPECT_TRUE(gameObject->IsBeingDestroyed());
}

TEST_F(GameObjectTest, TagDecidesTheActiveListAndDeletionUnlinks)
{
    const ActiveGameObjectLists& lists = GameObject::GetActiveGameObjectLists();
    GameObject* first = NewGameObject("first");
    GameObject* second = NewGameObject("second");
    EXPECT_EQ((std::vector<GameObject*>{second, first}), ListedGameObjects(lists.untagged));
    EXPECT_TRUE(ListedGameObjects(lists.tagged).empty());

    first->SetTag(5);
    EXPECT_EQ((std::vector<GameObject*>{first}), ListedGameObjects(lists.tagged));
    EXPECT_EQ((std::vector<GameObject*>{second}), ListedGameObjects(lists.untagged));

    // An inactive game object stays off both lists whatever its tag.
    GameObject* inactive = NewGameObject("inactive", false);
    inactive->SetTag(3);
    EXPECT_FALSE(inactive->IsOnActiveList());
    inactive->Activate();
    EXPECT_EQ((std::vector<GameObject*>{inactive, first}), ListedGameObjects(lists.tagged));

    Object::DeleteObject(first);
    EXPECT_EQ((std::vector<GameObject*>{inactive}), ListedGameObjects(lists.tagged));
    inactive->SetTag(0);
    EXPECT_TRUE(ListedGameObjects(lists.tagged).empty());
    EXPECT_EQ((std::vector<GameObject*>{inactive, second}), ListedGameObjects(lists.untagged));
}

TEST_F(GameObjectTest, LayerAndTagChangesNotifyEveryComponent)
{
    GameObject* gameObject = NewGameObject("layered");
    AddComponent<TestComponent>(*gameObject, "a");
    AddComponent<TestDerivedComponent>(*gameObject, "b");
    TakeJournal();

    LogCapture capture;
    gameObject->SetLayer(32);
    EXPECT_TRUE(capture.Has("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                            kLogModeError));
    EXPECT_EQ(0, capture.Records()[0].instanceID);
    EXPECT_EQ(0u, gameObject->GetLayer());
    EXPECT_TRUE(TakeJournal().empty());

    gameObject->SetLayer(31);
    EXPECT_EQ(31u, gameObject->GetLayer());
    EXPECT_EQ((Journal{"OnLayersChanged(a)", "OnLayersChanged(b)"}), TakeJournal());
    gameObject->SetTag(7);
    EXPECT_EQ(7, gameObject->GetTag());
    EXPECT_EQ((Journal{"OnLayersChanged(a)", "OnLayersChanged(b)"}), TakeJournal());
    gameObject->Reset();
    EXPECT_EQ(0u, gameObject->GetLayer());
    EXPECT_EQ(0, gameObject->GetTag());
}

TEST_F(GameObjectTest, QueriesUseTheClassRangesOfTheCachedIndices)
{
    GameObject* gameObject = NewGameObject("queried");
    TestDerivedComponent* derived = AddComponent<TestDerivedComponent>(*gameObject, "derived");
    TestComponent* plain = AddComponent<TestComponent>(*gameObject, "plain");
    TestScriptComponent* script = NewTestObject<TestScriptComponent>();
    gameObject->AddComponentInternal(script);

    EXPECT_EQ(4, gameObject->GetComponentCount());
    EXPECT_EQ(TransformOf(*gameObject), gameObject->GetComponentAtIndex(0));
    EXPECT_EQ(derived, gameObject->FindComponentOfType(TypeOf<TestComponent>()));
    EXPECT_EQ(plain, gameObject->FindComponentOfExactType(TypeOf<TestComponent>()));
    EXPECT_EQ(derived, gameObject->QueryComponent<TestDerivedComponent>());
    EXPECT_EQ(TransformOf(*gameObject), gameObject->FindComponentOfType(TypeOf<Component>()));
    EXPECT_EQ(TransformOf(*gameObject), gameObject->FindComponentOfType(GetTypeRegistry().FindTypeByName("Transform")));
    EXPECT_EQ(nullptr, gameObject->QueryComponent<TestOverridingComponent>());
    EXPECT_EQ(nullptr, gameObject->FindComponentOfExactType(TypeOf<Component>()));
    EXPECT_EQ(3, gameObject->GetComponentIndex(script));
    EXPECT_EQ(-1, gameObject->GetComponentIndex(nullptr));
    EXPECT_EQ(TypeOf<TestComponent>()->runtimeTypeIndex, gameObject->GetComponentTypeIndexAtIndex(2));
    EXPECT_EQ(ComponentPair::kNullTypeIndex, ComponentPair::FromComponent(nullptr).GetTypeIndex());
}

TEST_F(GameObjectTest, AttachingLinksPassesHideFlagsAndAwakesByTheActiveState)
{
    GameObject* active = NewGameObject("active");
    GameObject* inactive = NewGameObject("inactive", false);
    active->SetHideFlags(5);
    TakeJournal();
    TestComponent* a = AddComponent<TestComponent>(*active, "a");
    TestComponent* b = AddComponent<TestComponent>(*inactive, "b");
    EXPECT_EQ((Journal{"Awake(a,8)", "Awake(b,0)"}), TakeJournal());
    EXPECT_EQ(active, a->GetGameObjectPtr());
    EXPECT_EQ(5, a->GetHideFlags());
    EXPECT_EQ(0, b->GetHideFlags());

    TestComponent* front = NewTestObject<TestComponent>();
    front->label = "front";
    active->AddComponentAtFront(front);
    EXPECT_EQ(front, active->GetComponentAtIndex(0));
    TestComponent* linked = NewTestObject<TestComponent>();
    active->AppendComponentLink(linked);
    EXPECT_EQ(active, linked->GetGameObjectPtr());
    EXPECT_EQ((Journal{"Awake(front,8)"}), TakeJournal());

    active->SetHideFlags(3);
    for (int i = 0; i < active->GetComponentCount(); ++i)
        EXPECT_EQ(3, active->GetComponentAtIndex(i)->GetHideFlags());
}

TEST_F(GameObjectTest, RemovingAComponentUnlinksItAndTellsTheOthers)
{
    GameObject* gameObject = NewGameObject("remover");
    TestComponent* a = AddComponent<TestComponent>(*gameObject, "a");
    TestDerivedComponent* b = AddComponent<TestDerivedComponent>(*gameObject, "b");
    TakeJournal();
    gameObject->RemoveComponentAtIndex(1);
    EXPECT_EQ(nullptr, a->GetGameObjectPtr());
    EXPECT_EQ(-1, gameObject->GetComponentIndex(a));
    EXPECT_EQ((Journal{"OnDidRemoveComponent(b,TestComponent)"}), TakeJournal());
    // Indices outside the list are ignored.
    gameObject->RemoveComponentAtIndex(5);
    gameObject->RemoveComponentAtIndex(-1);
    EXPECT_EQ(2, gameObject->GetComponentCount());
    EXPECT_EQ(b, gameObject->GetComponentAtIndex(1));
}

TEST_F(GameObjectTest, NamesComeFromTheGameObject)
{
    GameObject* gameObject = NewGameObject("Named");
    TestComponent* component = AddComponent<TestComponent>(*gameObject, "a");
    EXPECT_STREQ("Named", component->GetName());
    component->SetName("Renamed");
    EXPECT_STREQ("Renamed", gameObject->GetName());

    TestComponent* detached = NewTestObject<TestComponent>();
    EXPECT_STREQ("TestComponent", detached->GetName());
    detached->SetName("ignored");
    EXPECT_STREQ("TestComponent", detached->GetName());

    LogCapture capture;
    detached->SetEnabled(false);
    EXPECT_TRUE(capture.Has("Component of class 'TestComponent' does not support SetEnabled calls. Do not call "
                            "SetEnabled on this class.",
                            kLogModeWarning));
    EXPECT_TRUE(detached->GetEnabled());
    EXPECT_FALSE(detached->HasEnabledState());
}

TEST_F(GameObjectTest, SupportedMessagesAreTheUnionOfTheComponentsMasks)
{
    GameObject* gameObject = NewGameObject("masked");
    TestComponent* a = AddComponent<TestComponent>(*gameObject, "a");
    EXPECT_EQ(0u, gameObject->GetSupportedMessages());
    EXPECT_TRUE(a->maskUpdates.empty());

    TestComponent* b = NewTestObject<TestComponent>();
    b->handledMask = kOnCollisionEnter.GetMaskBit();
    gameObject->AddComponentInternal(b);
    EXPECT_EQ(kOnCollisionEnter.GetMaskBit(), gameObject->GetSupportedMessages());
    EXPECT_EQ((std::vector<uint32_t>{kOnCollisionEnter.GetMaskBit()}), a->maskUpdates);

    // A component whose bits are already in the mask changes nothing and tells nobody.
    TestComponent* c = NewTestObject<TestComponent>();
    c->handledMask = kOnCollisionEnter.GetMaskBit();
    gameObject->AddComponentInternal(c);
    EXPECT_EQ(1u, a->maskUpdates.size());
    EXPECT_TRUE(c->maskUpdates.empty());

    a->handledMask = kOnAnimatorIK.GetMaskBit();
    gameObject->UpdateSupportedMessages();
    const uint32_t both = kOnAnimatorIK.GetMaskBit() | kOnCollisionEnter.GetMaskBit();
    EXPECT_EQ(both, gameObject->GetSupportedMessages());
    EXPECT_EQ(both, c->maskUpdates.back());

    gameObject->MarkBeingDestroyed();
    gameObject->UpdateSupportedMessages();
    EXPECT_EQ(0u, gameObject->GetSupportedMessages());
}

TEST_F(GameObjectTest, SceneHandleComesFromTheRootTransformOrTheActiveScene)
{
    ScopedTestScenes scenes;
    GameObject* root = NewGameObject("root");
    GameObject* child = NewGameObject("child");
    SetParent(*child, root);
    EXPECT_EQ(-1, child->GetSceneHandle());
    SetActiveSceneHandleFunction([] { return 42; });
    EXPECT_EQ(42, child->GetSceneHandle());
    // A root joins the current scene when it next awakes (here: activation).
    TestScene scene(7);
    scenes.current = &scene;
    root->Deactivate();
    root->Activate();
    EXPECT_EQ(7, child->GetSceneHandle());
    SetActiveSceneHandleFunction(nullptr);
}

TEST_F(GameObjectTest, ReplacingTheTransformHandsTheHierarchyOver)
{
    GameObject* parent = NewGameObject("parent");
    GameObject* sibling = NewGameObject("sibling");
    GameObject* gameObject = NewGameObject("replaced");
    GameObject* child = NewGameObject("child");
    SetParent(*gameObject, parent);
    SetParent(*sibling, parent);
    SetParent(*child, gameObject);
    Transform* old = TransformOf(*gameObject);
    old->SetLocalPosition(Vector3f(3.5f, -1.0f, 2.0f));
    old->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    const Vector3f childWorld = TransformOf(*child)->GetPosition();
    const TransformAccess slot = old->GetTransformAccess();
    const int oldID = old->GetInstanceID();
    TakeJournal();

    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    gameObject->ReplaceTransform(rect);
    EXPECT_EQ(rect, gameObject->GetComponentAtIndex(0));
    EXPECT_EQ(TypeOf<UI::RectTransform>()->runtimeTypeIndex, gameObject->GetComponentTypeIndexAtIndex(0));
    EXPECT_EQ(gameObject, rect->GetGameObjectPtr());
    // Same place among the siblings, same children, same slot, same local values.
    EXPECT_EQ(TransformOf(*parent), rect->GetParent());
    EXPECT_EQ(0, rect->GetSiblingIndex());
    EXPECT_EQ(rect, TransformOf(*child)->GetParent());
    EXPECT_EQ(slot, rect->GetTransformAccess());
    EXPECT_EQ(Vector3f(3.5f, -1.0f, 2.0f), rect->GetLocalPosition());
    EXPECT_EQ(childWorld, TransformOf(*child)->GetPosition());
    // The old local x and y became the anchored position, so applying the layout moves nothing.
    EXPECT_EQ(Vector2f(3.5f, -1.0f), rect->GetAnchoredPosition());
    EXPECT_EQ(Vector3f(3.5f, -1.0f, 2.0f), rect->GetLocalPosition());
    EXPECT_EQ(nullptr, Object::IDToPointer(oldID));
    EXPECT_TRUE(child->IsActiveInHierarchy());
}

// Consistency repair after loading.

struct ConsistencyCase
{
    const char* name;
    // Builds the broken state on a game object that has its Transform at index 0.
    std::function<void(GameObject&)> breakIt;
    std::vector<std::string> expectedErrors;
    // Class names of the entries afterwards.
    std::vector<std::string> expectedClasses;
};
VELMO_PRINT_CASE_AS_NAME(ConsistencyCase)

class GameObjectConsistencyTest : public GameObjectTest, public ::testing::WithParamInterface<ConsistencyCase>
{
};

TEST_P(GameObjectConsistencyTest, RepairsTheComponentList)
{
    const ConsistencyCase& testCase = GetParam();
    GameObject* gameObject = NewGameObject("Broken");
    testCase.breakIt(*gameObject);
    LogCapture capture;
    gameObject->CheckConsistency();
    std::vector<std::string> errors;
    for (const CapturedLogRecord& record : capture.Records())
    {
        if (record.type != kLogTypeError)
            continue;
        errors.push_back(record.message);
        EXPECT_EQ(gameObject->GetInstanceID(), record.instanceID) << record.message;
    }
    EXPECT_EQ(testCase.expectedErrors, errors);
    std::vector<std::string> classes;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentAtIndex(i);
        classes.push_back(component->GetClassName());
        EXPECT_EQ(gameObject, component->GetGameObjectPtr());
        EXPECT_EQ(component->GetCachedTypeIndex(), gameObject->GetComponentTypeIndexAtIndex(i));
    }
    EXPECT_EQ(testCase.expectedClasses, classes);
}

TestComponent* AppendLinked(GameObject& gameObject)
{
    TestComponent* component = NewTestObject<TestComponent>();
    gameObject.AppendComponentLink(component);
    return component;
}

const ConsistencyCase kConsistencyCases[] = {
    {"Consistent", [](GameObject& g) { AppendLinked(g); }, {}, {"Transform", "TestComponent"}},
    {"DuplicateEntry",
     [](GameObject& g)
     {
         TestComponent* component = AppendLinked(g);
         g.AppendComponentLink(component);
         g.AppendComponentLink(component);
     },
     {"Object GameObject (named 'Broken') has multiple entries of the same TestComponent component. Removing it!",
      "Object GameObject (named 'Broken') has multiple entries of the same TestComponent component. Removing it!"},
     {"Transform", "TestComponent"}},
    {"ComponentNotInMemory",
     [](GameObject& g)
     {
         // A component that never got an id: no object is available for it.
         static TestComponent orphan(kMemBaseObject, kCreateObjectDefault);
         g.AppendComponentLink(&orphan);
     },
     {"Component could not be loaded when loading game object. Cleaning up!"},
     {"Transform"}},
    {"BrokenBackLink", [](GameObject& g) { AppendLinked(g)->SetGameObjectInternal(nullptr); },
     {"Component (TestComponent) has a broken GameObject reference. Fixing!"},
     {"Transform", "TestComponent"}},
    {"ForeignComponent",
     [](GameObject& g)
     {
         GameObject* owner = NewTestObject<GameObject>();
         TestComponent* component = AppendLinked(g);
         component->SetGameObjectInternal(owner);
     },
     {"Failed to load component (TestComponent)! Removing it!"},
     {"Transform"}},
    {"MissingTransform", [](GameObject& g) { g.RemoveComponentAtIndex(0); },
     {"Transform component could not be found on game object. Adding one!"},
     {"Transform"}},
    {"TransformNotFirst",
     [](GameObject& g)
     {
         Component* transform = g.GetComponentAtIndex(0);
         g.RemoveComponentAtIndex(0);
         AppendLinked(g);
         g.AppendComponentLink(transform);
     },
     {},
     {"Transform", "TestComponent"}},
    {"TwoTransformsMergeIntoTheFirst",
     [](GameObject& g)
     {
         AppendLinked(g);
         g.AppendComponentLink(NewTestObject<Transform>());
     },
     {"GameObject has multiple Transform components! Merged into single one."},
     {"Transform", "TestComponent"}},
    {"RectTransformWinsAndMovesToTheFront",
     [](GameObject& g)
     {
         AppendLinked(g);
         g.AppendComponentLink(NewTestObject<UI::RectTransform>());
     },
     {"GameObject has multiple Transform components! Merged into single one."},
     {"RectTransform", "TestComponent"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GameObjectConsistencyTest, ::testing::ValuesIn(kConsistencyCases),
                         CaseNameGenerator());

TEST_F(GameObjectTest, MergingKeepsTheRectTransformWithTheOtherTransformsValues)
{
    GameObject* parent = NewGameObject("parent");
    GameObject* gameObject = NewGameObject("merged");
    GameObject* child = NewGameObject("child");
    SetParent(*gameObject, parent);
    SetParent(*child, gameObject);
    Transform* plain = TransformOf(*gameObject);
    plain->SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
    const int plainID = plain->GetInstanceID();
    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    gameObject->AppendComponentLink(rect);
    LogCapture capture;
    gameObject->CheckConsistency();
    EXPECT_EQ(rect, gameObject->GetComponentAtIndex(0));
    EXPECT_EQ(nullptr, Object::IDToPointer(plainID));
    // The kept transform took the other's place in the tree and its local values, and the tree is
    // attached again.
    EXPECT_EQ(TransformOf(*parent), rect->GetParent());
    EXPECT_EQ(rect, TransformOf(*child)->GetParent());
    EXPECT_EQ(Vector3f(2.0f, 0.0f, 0.0f), rect->GetLocalPosition());
    EXPECT_EQ(Vector2f(2.0f, 0.0f), rect->GetAnchoredPosition());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*TransformOf(*parent)));
}

TEST_F(GameObjectTest, AnAssetWithTwoTransformsIsLeftAlone)
{
    GameObject* gameObject = NewGameObject("prefab", false);
    Transform* second = NewTestObject<Transform>();
    gameObject->AppendComponentLink(second);
    gameObject->SetIsPersistent(true);
    LogCapture capture;
    gameObject->CheckConsistency();
    gameObject->SetIsPersistent(false);
    EXPECT_TRUE(capture.Has("Prefab has multiple Transform components! Removing them automatically would not be safe.",
                            kLogModeError));
    EXPECT_FALSE(capture.Has("Merged into single one."));
    EXPECT_EQ(2, gameObject->GetComponentCount());
}

TEST_F(GameObjectTest, AComponentItsGameObjectDoesNotListIsAppended)
{
    GameObject* gameObject = NewGameObject("lister");
    TestComponent* component = NewTestObject<TestComponent>();
    component->label = "c";
    component->SetGameObjectInternal(gameObject);
    TakeJournal();
    LogCapture capture;
    component->CheckConsistency();
    EXPECT_TRUE(
        capture.Has("CheckConsistency: GameObject does not reference component TestComponent. Fixing.", kLogModeError));
    EXPECT_EQ(gameObject->GetInstanceID(), capture.Records()[0].instanceID);
    EXPECT_EQ(1, gameObject->GetComponentIndex(component));
    EXPECT_EQ((Journal{"Awake(c,8)"}), TakeJournal());
    // Listed components and detached ones are left alone.
    component->CheckConsistency();
    NewTestObject<TestComponent>()->CheckConsistency();
    EXPECT_EQ(1u, capture.Size());
}
} // namespace
