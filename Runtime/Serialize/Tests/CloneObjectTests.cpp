// Instantiation: what is copied, where references point afterwards, names, placement under a parent,
// refused parents and the waking of the copies.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"

namespace
{
class CloneObjectTest : public TransformTest
{
  protected:
    // root (behaviour targeting child, referencing the asset) with child and grandchild.
    void BuildSource()
    {
        root = NewTransform("root");
        child = NewTransform("child", root);
        grandchild = NewTransform("grandchild", child);
        child->SetLocalPosition(Vector3f(1, 2, 3));
        asset = NewTestObject<SerializeTestAsset>();
        asset->SetName("asset");
        behaviour = NewTestObject<SerializeTestBehaviour>();
        behaviour->target = grandchild;
        behaviour->others = {PPtr<Object>(asset), PPtr<Object>(&child->GetGameObject())};
        behaviour->speed = 3.0f;
        root->GetGameObject().AddComponentInternal(behaviour);
    }

    Transform* root = nullptr;
    Transform* child = nullptr;
    Transform* grandchild = nullptr;
    SerializeTestAsset* asset = nullptr;
    SerializeTestBehaviour* behaviour = nullptr;
};

TEST_F(CloneObjectTest, CloningAComponentCopiesItsWholeHierarchy)
{
    ScopedTestScenes scenes;
    TestScene scene(1);
    scenes.current = &scene;
    BuildSource();
    Object* result = CloneObject(*behaviour);
    SerializeTestBehaviour* copy = ObjectDynamicCast<SerializeTestBehaviour>(result);
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(behaviour, copy);
    GameObject& copyRoot = copy->GetGameObject();
    EXPECT_STREQ("root(Clone)", copyRoot.GetName());
    Transform* copyTransform = static_cast<Transform*>(copyRoot.GetTransformComponent());
    ASSERT_EQ(1, copyTransform->GetChildCount());
    Transform* copyChild = copyTransform->GetChild(0);
    EXPECT_NE(child, copyChild);
    EXPECT_STREQ("child", copyChild->GetName()) << "children keep their names";
    ASSERT_EQ(1, copyChild->GetChildCount());
    EXPECT_STREQ("grandchild", copyChild->GetChild(0)->GetName());
    EXPECT_EQ(Vector3f(1, 2, 3), copyChild->GetLocalPosition());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*copyTransform));
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root)) << "the source is untouched";
    EXPECT_EQ(nullptr, copyTransform->GetParent());

    // References inside the copied set point at the copies; others stay.
    EXPECT_EQ(copyChild->GetChild(0), copy->target.Get());
    ASSERT_EQ(2u, copy->others.size());
    EXPECT_EQ(asset, copy->others[0].Get());
    EXPECT_EQ(&copyChild->GetGameObject(), copy->others[1].Get());
    EXPECT_EQ(3.0f, copy->speed);
    EXPECT_EQ(1, copy->addCount) << "enabled on an active game object: added while waking";

    // The copy's root joined the current scene when it woke (the source's root joined it earlier).
    EXPECT_EQ((std::vector<std::string>{"root", "root(Clone)"}), scene.RootNames());
    DestroyHierarchy(copyTransform);
    DestroyHierarchy(root);
}

TEST_F(CloneObjectTest, CloningAnAssetCopiesOneObject)
{
    SerializeTestAsset* source = NewTestObject<SerializeTestAsset>();
    SerializeTestAsset* other = NewTestObject<SerializeTestAsset>();
    source->SetName("mat");
    source->number = 12;
    source->next = source;
    source->words = {"w"};
    source->next = other;
    SerializeTestAsset* copy = ObjectDynamicCast<SerializeTestAsset>(CloneObject(*source));
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("mat(Clone)", copy->GetName());
    EXPECT_EQ(12, copy->number);
    EXPECT_EQ(source->words, copy->words);
    EXPECT_EQ(other, copy->next.Get());
    EXPECT_EQ(std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad}, copy->awakeModes);

    // A reference to itself points at the copy.
    source->next = source;
    SerializeTestAsset* selfCopy = ObjectDynamicCast<SerializeTestAsset>(CloneObject(*source));
    EXPECT_EQ(selfCopy, selfCopy->next.Get());
    SerializeTestAsset* copyOfCopy = ObjectDynamicCast<SerializeTestAsset>(CloneObject(*selfCopy));
    EXPECT_STREQ("mat(Clone)(Clone)", copyOfCopy->GetName());
}

TEST_F(CloneObjectTest, DisabledBehavioursStayDisabledAndUnadded)
{
    BuildSource();
    behaviour->SetEnabled(false);
    GameObject* copyRoot = ObjectDynamicCast<GameObject>(CloneObject(root->GetGameObject()));
    ASSERT_NE(nullptr, copyRoot);
    SerializeTestBehaviour* copied = copyRoot->QueryComponent<SerializeTestBehaviour>();
    ASSERT_NE(nullptr, copied);
    EXPECT_FALSE(copied->GetEnabled());
    EXPECT_EQ(0, copied->addCount);
    EXPECT_FALSE(copied->IsAdded());
}

TEST_F(CloneObjectTest, ParentPlacementKeepsLocalOrWorldValues)
{
    BuildSource();
    Transform* parent = NewTransform("parent");
    parent->SetPosition(Vector3f(10, 0, 0));
    root->SetLocalPosition(Vector3f(1, 1, 1));
    Transform* other = NewTransform("holder");
    other->SetLocalPosition(Vector3f(0, 5, 0));
    other->SetLocalScale(Vector3f(2, 2, 2));
    child->SetParent(other, Transform::kWorldPositionStays);

    GameObject* local = ObjectDynamicCast<GameObject>(CloneObjectWithParent(child->GetGameObject(), *parent, false));
    ASSERT_NE(nullptr, local);
    Transform* localTransform = static_cast<Transform*>(local->GetTransformComponent());
    EXPECT_EQ(parent, localTransform->GetParent());
    EXPECT_TRUE(VectorNear(localTransform->GetPosition(), child->GetLocalPosition() + Vector3f(10, 0, 0), 1e-5f));
    EXPECT_EQ("", CheckHierarchyAgainstTree(*parent));

    GameObject* world = ObjectDynamicCast<GameObject>(CloneObjectWithParent(child->GetGameObject(), *parent, true));
    ASSERT_NE(nullptr, world);
    Transform* worldTransform = static_cast<Transform*>(world->GetTransformComponent());
    EXPECT_TRUE(VectorNear(worldTransform->GetPosition(), child->GetPosition(), 1e-5f));
    EXPECT_TRUE(VectorNear(worldTransform->GetLossyScale(), child->GetLossyScale(), 1e-5f));
    EXPECT_EQ(2, parent->GetChildCount());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*parent));

    Object* placed = InstantiateObjectWithParent(*behaviour, *parent, Vector3f(-4, 2, 0), Quaternionf::identity());
    Transform* placedTransform = static_cast<Transform*>(static_cast<Component*>(placed)->GetGameObject().GetTransformComponent());
    EXPECT_EQ(parent, placedTransform->GetParent());
    EXPECT_TRUE(VectorNear(placedTransform->GetPosition(), Vector3f(-4, 2, 0), 1e-5f));
    EXPECT_EQ("", CheckHierarchyAgainstTree(*parent));
}

TEST_F(CloneObjectTest, RefusedParentsGiveUnparentedCopies)
{
    BuildSource();
    Transform* parent = NewTransform("parent");
    parent->SetIsPersistent(true);
    {
        LogCapture capture;
        Object* copy = InstantiateObjectWithParent(root->GetGameObject(), *parent, Vector3f(1, 0, 0), Quaternionf::identity());
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(nullptr, static_cast<Transform*>(static_cast<GameObject*>(copy)->GetTransformComponent())->GetParent());
        EXPECT_TRUE(capture.Has("Cannot instantiate objects with a parent which is persistent. New object will be "
                                "created without a parent.",
                                kLogModeError));
    }
    {
        LogCapture capture;
        Object* copy = CloneObjectWithParent(*root, *parent, false);
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(nullptr, static_cast<Transform*>(copy)->GetParent());
        EXPECT_EQ(1, capture.Count("which is persistent"));
    }
    parent->SetIsPersistent(false);
    parent->GetGameObject().MarkBeingDestroyed();
    LogCapture capture;
    Object* copy = InstantiateObjectWithParent(*root, *parent, Vector3f(), Quaternionf::identity());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(nullptr, static_cast<Transform*>(copy)->GetParent());
    EXPECT_TRUE(capture.Has("Cannot instantiate objects with a parent which is being destroyed. New object will be "
                            "created without a parent.",
                            kLogModeError));
}

TEST_F(CloneObjectTest, RectTransformKeepsWorldPositionAndSize)
{
    Transform* holder = NewTransform("holder");
    GameObject* gameObject = NewGameObject("rect");
    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    rect->Reset();
    gameObject->ReplaceTransform(rect);
    rect->SetSizeDelta(Vector2f(40, 30));
    rect->SetAnchoredPosition(Vector2f(5, 6));
    Transform* parent = NewTransform("parent");
    parent->SetPosition(Vector3f(3, 3, 0));
    rect->SetParent(holder, Transform::kWorldPositionStays);

    Object* copy = CloneObjectWithParent(*gameObject, *parent, true);
    ASSERT_NE(nullptr, copy);
    UI::RectTransform* copyRect = ObjectDynamicCast<UI::RectTransform>(static_cast<GameObject*>(copy)->GetTransformComponent());
    ASSERT_NE(nullptr, copyRect);
    EXPECT_TRUE(VectorNear(copyRect->GetPosition(), rect->GetPosition(), 1e-4f));
    EXPECT_EQ(rect->GetRect().width, copyRect->GetRect().width);
    EXPECT_EQ(rect->GetRect().height, copyRect->GetRect().height);
}
} // namespace
