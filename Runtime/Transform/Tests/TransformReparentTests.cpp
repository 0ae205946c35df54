#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <random>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Transform/TransformSpatial.h"

namespace
{
typedef std::vector<std::string> Strings;

// P -> m -> m1 in one block, N -> n1 in another.
class TransformReparentTest : public TransformTest
{
  protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        m_P = NewTransform("P");
        m_M = NewTransform("m", m_P);
        m_M1 = NewTransform("m1", m_M);
        m_N = NewTransform("N");
        m_N1 = NewTransform("n1", m_N);
        m_Dispatch.TakeNotifications();
        TakeJournal();
    }

    uint64_t Changed(const Transform* transform) const
    {
        return transform->GetHierarchy()->m_ChangedSystems[transform->GetHierarchyIndex()];
    }

    Transform* m_P = nullptr;
    Transform* m_M = nullptr;
    Transform* m_M1 = nullptr;
    Transform* m_N = nullptr;
    Transform* m_N1 = nullptr;
};

TEST_F(TransformReparentTest, MessagesGoToTheSubtreeInPreOrderThenToTheOldAndTheNewParent)
{
    ASSERT_TRUE(m_M->SetParent(m_N, Transform::kWorldPositionStays));
    EXPECT_EQ((Strings{"OnBeforeTransformParentChanged(m)", "OnBeforeTransformParentChanged(m1)",
                       "OnTransformParentChanged(m)", "OnTransformParentChanged(m1)", "OnTransformChildrenChanged(P)",
                       "OnTransformChildrenChanged(N)"}),
              TakeJournal());
    EXPECT_EQ((Strings{"Subtree(5:m,m1)", "Ancestors(2:P)", "Ancestors(2:N)"}), m_Dispatch.TakeNotifications());
    EXPECT_EQ("N,n1,m,m1", BlockOrder(*m_N));
    EXPECT_EQ("", CheckHierarchyAgainstTree(*m_N));
    EXPECT_EQ("", CheckHierarchyAgainstTree(*m_P));
    EXPECT_EQ(1, m_P->GetHierarchyCount());
}

TEST_F(TransformReparentTest, EachKindOfMoveReportsItsHierarchyChange)
{
    // Within one block: parent changed only.
    ASSERT_TRUE(m_M1->SetParent(m_P, 0));
    EXPECT_EQ((Strings{"Subtree(4:m1)", "Ancestors(2:m,P)", "Ancestors(2:P)"}), m_Dispatch.TakeNotifications());
    // Split off to the root, and a root brought under another tree: rebuilt and parent changed.
    ASSERT_TRUE(m_M->SetParent(nullptr, 0));
    EXPECT_EQ((Strings{"Subtree(5:m)", "Ancestors(2:P)"}), m_Dispatch.TakeNotifications());
    ASSERT_TRUE(m_M->SetParent(m_N1, 0));
    EXPECT_EQ((Strings{"Subtree(5:m)", "Ancestors(2:n1,N)"}), m_Dispatch.TakeNotifications());
    EXPECT_EQ("N,n1,m", BlockOrder(*m_N));
    EXPECT_EQ("P,m1", BlockOrder(*m_P));
}

TEST_F(TransformReparentTest, TheMovedSubtreeIsMarkedForPositionRotationScaleAndParentAndQueued)
{
    for (Transform* transform : {m_M, m_M1, m_N, m_N1})
        transform->GetHierarchy()->m_ChangedSystems[transform->GetHierarchyIndex()] = 0;
    m_Dispatch.ClearQueue();
    ASSERT_TRUE(m_M->SetParent(m_N, 0));
    const uint64_t expected = kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale |
                              kTransformChangeParent | ScopedTestDispatch::kHasChangedBit;
    EXPECT_EQ(expected, Changed(m_M));
    EXPECT_EQ(expected, Changed(m_M1));
    EXPECT_EQ(0u, Changed(m_N1));
    EXPECT_EQ((std::vector<TransformHierarchy*>{m_N->GetHierarchy()}), m_Dispatch.Queue());
}

TEST_F(TransformReparentTest, ReparentingToTheCurrentParentOrARootToNoneChangesNothing)
{
    EXPECT_TRUE(m_M->SetParent(m_P));
    EXPECT_TRUE(m_P->SetParent(nullptr));
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_TRUE(m_Dispatch.TakeNotifications().empty());
    EXPECT_EQ("P,m,m1", BlockOrder(*m_P));
}

TEST_F(TransformReparentTest, ReparentingIntoTheOwnSubtreeOrWhileBeingDestroyedIsRefusedSilently)
{
    LogCapture capture;
    EXPECT_FALSE(m_M->SetParent(m_M1));
    EXPECT_FALSE(m_M->SetParent(m_M));
    m_N->GetGameObject().MarkBeingDestroyed();
    EXPECT_FALSE(m_M->SetParent(m_N));
    m_M1->GetGameObject().MarkBeingDestroyed();
    EXPECT_FALSE(m_M1->SetParent(nullptr));
    EXPECT_EQ(0u, capture.Size());
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_TRUE(m_Dispatch.TakeNotifications().empty());
    EXPECT_EQ(m_P, m_M->GetParent());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*m_P));
}

TEST_F(TransformReparentTest, ReparentingWhileAParentIsBeingDeactivatedIsRefusedWithTheError)
{
    TestComponent* component = AddComponent<TestComponent>(m_M->GetGameObject(), "m");
    bool result = true;
    component->onDeactivate = [&](TestComponent&) { result = m_M->SetParent(m_N); };
    LogCapture capture;
    m_P->GetGameObject().Deactivate();
    EXPECT_FALSE(result);
    EXPECT_TRUE(capture.Has("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                            kLogModeError));
    ASSERT_EQ(1u, capture.Size());
    EXPECT_EQ(m_M->GetInstanceID(), capture.Records()[0].instanceID);
    EXPECT_EQ(m_P, m_M->GetParent());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*m_P));
}

TEST_F(TransformReparentTest, WorldPoseIsKeptWhenAskedAndTheLocalValuesOtherwise)
{
    m_P->SetLocalPositionRotationScale(Vector3f(1.0f, 2.0f, 3.0f), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)),
                                       Vector3f(2.0f, 2.0f, 2.0f));
    m_N->SetLocalPositionRotationScale(Vector3f(-4.0f, 0.5f, 7.0f), EulerToQuaternion(Vector3f(-0.7f, 1.1f, 0.4f)),
                                       Vector3f(0.5f, 0.5f, 0.5f));
    m_N1->SetLocalPositionRotationScale(Vector3f(0.0f, 1.0f, 0.0f), EulerToQuaternion(Vector3f(0.0f, 0.5f, 0.0f)),
                                        Vector3f(-1.0f, 1.0f, 1.0f));
    m_M->SetLocalPositionRotationScale(Vector3f(0.5f, -1.0f, 2.0f), EulerToQuaternion(Vector3f(1.0f, 0.0f, -0.5f)),
                                       Vector3f(1.5f, 1.5f, 1.5f));
    m_M1->SetLocalPosition(Vector3f(1.0f, 1.0f, 1.0f));

    const glm::dmat4 before = ReferenceWorldMatrix(*m_M);
    const glm::dmat4 childBefore = ReferenceWorldMatrix(*m_M1);
    ASSERT_TRUE(m_M->SetParent(m_N1, Transform::kWorldPositionStays));
    EXPECT_TRUE(MatrixNear(m_M->GetLocalToWorldMatrix(), before, 1e-5f));
    EXPECT_TRUE(MatrixNear(m_M1->GetLocalToWorldMatrix(), childBefore, 1e-5f));
    EXPECT_TRUE(MatrixNear(m_M->GetLocalToWorldMatrix(), ReferenceWorldMatrix(*m_M), 1e-5f));

    const Vector3f local = m_M->GetLocalPosition();
    const Quaternionf localRotation = m_M->GetLocalRotation();
    ASSERT_TRUE(m_M->SetParent(m_P, Transform::kLocalPositionStays));
    EXPECT_EQ(local, m_M->GetLocalPosition());
    EXPECT_EQ(localRotation, m_M->GetLocalRotation());
    EXPECT_TRUE(MatrixNear(m_M->GetLocalToWorldMatrix(), ReferenceWorldMatrix(*m_M), 1e-5f));
}

TEST_F(TransformReparentTest, WorldPoseUnderANonUniformScaleSurvivesBecomingARoot)
{
    // A child without rotation of its own under a rotated, non-uniformly scaled parent has a world matrix
    // that a root can hold.
    m_P->SetLocalPositionRotationScale(Vector3f(1.0f, 2.0f, 3.0f), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)),
                                       Vector3f(1.0f, 2.0f, 3.0f));
    m_M->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    const glm::dmat4 before = ReferenceWorldMatrix(*m_M);
    ASSERT_TRUE(m_M->SetParent(nullptr));
    EXPECT_TRUE(MatrixNear(m_M->GetLocalToWorldMatrix(), before, 1e-5f));
    EXPECT_TRUE(VectorNear(m_M->GetLocalScale(), Vector3f(1.0f, 2.0f, 3.0f), 1e-5f));
}

// Scene roots.

class TransformSceneTest : public TransformTest
{
  protected:
    ScopedTestScenes m_Scenes;
    TestScene m_A{101};
    TestScene m_B{102};
    TestScene m_C{103};
};

TEST_F(TransformSceneTest, RootsJoinTheLoadingSceneOrElseTheCurrentOneWhenTheyAwake)
{
    NewTransform("orphan");
    m_Scenes.current = &m_A;
    Transform* first = NewTransform("first");
    m_Scenes.loading = &m_B;
    Transform* second = NewTransform("second");
    Transform* child = NewTransform("child", second);
    EXPECT_EQ((Strings{"first"}), m_A.RootNames());
    EXPECT_EQ((Strings{"second"}), m_B.RootNames());
    EXPECT_EQ((Strings{"first"}), m_A.registered);
    // The child joined the loading scene when it was made and left it when it got its parent.
    EXPECT_EQ((Strings{"second", "child"}), m_B.registered);
    EXPECT_EQ(m_A.Get(), first->GetScene());
    EXPECT_EQ(m_B.Get(), child->GetScene());
    EXPECT_TRUE(second->IsSceneRoot());
    EXPECT_FALSE(child->IsSceneRoot());

    // Persistent roots join no scene.
    Transform* asset = NewTestObject<Transform>();
    asset->SetIsPersistent(true);
    asset->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(asset->IsAttached());
    EXPECT_FALSE(asset->IsSceneRoot());
    asset->SetIsPersistent(false);
}

TEST_F(TransformSceneTest, ReparentingMovesTransformsInAndOutOfRootLists)
{
    m_Scenes.current = &m_A;
    Transform* first = NewTransform("first");
    Transform* second = NewTransform("second");
    ASSERT_EQ((Strings{"first", "second"}), m_A.RootNames());

    ASSERT_TRUE(second->SetParent(first));
    EXPECT_EQ((Strings{"first"}), m_A.RootNames());
    // A child that becomes a root joins its old parent's scene, not the current one.
    m_Scenes.current = &m_C;
    ASSERT_TRUE(second->SetParent(nullptr));
    EXPECT_EQ((Strings{"first", "second"}), m_A.RootNames());
    EXPECT_TRUE(m_C.RootNames().empty());

    // Without a scene on the old parent's side it joins the current scene.
    Transform* loose = NewTransform("loose");
    Transform* looseChild = NewTransform("looseChild", loose);
    m_C.roots.next->RemoveFromList();
    loose->SetSceneInternal(nullptr);
    ASSERT_TRUE(looseChild->SetParent(nullptr));
    EXPECT_EQ((Strings{"looseChild"}), m_C.RootNames());

    // Destroying a root takes it off the list.
    DestroyHierarchy(first);
    EXPECT_EQ((Strings{"second"}), m_A.RootNames());
}
} // namespace
