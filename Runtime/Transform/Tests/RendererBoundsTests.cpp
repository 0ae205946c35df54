#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/RendererBounds.h"
#include "Runtime/Transform/Tests/RectTransformTestSupport.h"

// A renderer stand-in registered under LineRenderer: its bounds, world matrix and bound transform are
// what the test sets; the installed interface reads them and counts the updates.
class TestBoundsRenderer : public Component
{
    VELMO_DECLARE_OBJECT(TestBoundsRenderer, Component)
  public:
    TestBoundsRenderer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

    AABB worldBounds;
    AABB localBounds;
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    Transform* boundTransform = nullptr;
    int updates = 0;
};

VELMO_DEFINE_OBJECT_RECORD(TestBoundsRenderer);

namespace
{
void RegisterRendererBoundsTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<TestBoundsRenderer>(registry, registry.FindTypeByName("LineRenderer"),
                                          "TestBoundsRenderer", kClassIDTestBoundsRenderer);
}

const bool gRendererBoundsTestRegistration =
    AddObjectModelTestRegistration(RegisterRendererBoundsTestClasses, nullptr);

TestBoundsRenderer& AsTestRenderer(Component& renderer)
{
    return static_cast<TestBoundsRenderer&>(renderer);
}

AABB TestUpdateAndGetWorldAABB(Component& renderer)
{
    ++AsTestRenderer(renderer).updates;
    return AsTestRenderer(renderer).worldBounds;
}

void TestGetLocalBoundsAndMatrix(Component& renderer, AABB& localBounds, Matrix4x4f& worldMatrix)
{
    localBounds = AsTestRenderer(renderer).localBounds;
    worldMatrix = AsTestRenderer(renderer).worldMatrix;
}

Transform* TestGetRendererTransform(Component& renderer)
{
    return AsTestRenderer(renderer).boundTransform;
}

RendererBoundsInterface MakeTestRendererBounds()
{
    RendererBoundsInterface renderers;
    renderers.updateRendererAndGetWorldAABB = TestUpdateAndGetWorldAABB;
    renderers.getRendererLocalBoundsAndMatrix = TestGetLocalBoundsAndMatrix;
    renderers.getRendererTransform = TestGetRendererTransform;
    return renderers;
}

const RendererBoundsInterface kTestRendererBounds = MakeTestRendererBounds();

// A quarter turn about z: (x, y, z) -> (-y, x, z).
const Quaternionf kQuarterTurnZ(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));

::testing::AssertionResult BoxNear(const AABB& ours, const AABB& expected)
{
    if (VectorNear(ours.GetCenter(), expected.GetCenter(), 1e-5f) &&
        VectorNear(ours.GetExtent(), expected.GetExtent(), 1e-5f))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "centre " << VectorNear(ours.GetCenter(), expected.GetCenter(), 1e-5f).message() << ", extent "
           << VectorNear(ours.GetExtent(), expected.GetExtent(), 1e-5f).message();
}

class RendererBoundsTest : public TransformTest
{
  protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        m_Previous = SetRendererBoundsInterface(&kTestRendererBounds);
        m_Owner = NewTransform("owner");
        m_Renderer = AddRenderer(*m_Owner);
    }
    void TearDown() override
    {
        SetRendererBoundsInterface(m_Previous);
        TransformTest::TearDown();
    }

    static TestBoundsRenderer* AddRenderer(Transform& owner)
    {
        TestBoundsRenderer* renderer = NewTestObject<TestBoundsRenderer>();
        owner.GetGameObject().AddComponentInternal(renderer);
        return renderer;
    }

    const RendererBoundsInterface* m_Previous = nullptr;
    Transform* m_Owner = nullptr;
    TestBoundsRenderer* m_Renderer = nullptr;
};

TEST_F(RendererBoundsTest, WorldBoundsComeFromTheUpdatedRenderer)
{
    m_Renderer->worldBounds = AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.0f, 0.0f));
    AABB bounds(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_TRUE(GetRendererWorldAABB(m_Renderer, bounds));
    EXPECT_EQ(m_Renderer->worldBounds, bounds);
    EXPECT_EQ(1, m_Renderer->updates);

    // An all-zero extent counts as no bounds, whatever the centre.
    m_Renderer->worldBounds = AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0));
    EXPECT_FALSE(GetRendererWorldAABB(m_Renderer, bounds));
    EXPECT_EQ(AABB::zero, bounds);
}

TEST_F(RendererBoundsTest, NoRendererGivesNoBounds)
{
    m_Renderer->worldBounds = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    m_Renderer->localBounds = m_Renderer->worldBounds;
    AABB bounds(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(GetRendererWorldAABB(nullptr, bounds));
    EXPECT_EQ(AABB::zero, bounds);
    EXPECT_FALSE(GetRendererBoundsInTransformSpace(nullptr, bounds));
    // A component that is not a renderer.
    Component* recorder = m_Owner->GetGameObject().QueryComponent<TransformMessageRecorder>();
    ASSERT_NE(nullptr, recorder);
    EXPECT_FALSE(GetRendererWorldAABB(recorder, bounds));
    EXPECT_FALSE(GetRendererBoundsInTransformSpace(recorder, bounds));

    // Until the renderers install their interface, nothing answers.
    SetRendererBoundsInterface(nullptr);
    EXPECT_FALSE(GetRendererWorldAABB(m_Renderer, bounds));
    EXPECT_FALSE(GetRendererBoundsInTransformSpace(m_Renderer, bounds));
    EXPECT_FALSE(GetGameObjectRendererBounds(m_Owner->GetGameObject(), bounds));
    EXPECT_EQ(AABB::zero, bounds);
    EXPECT_EQ(0, m_Renderer->updates);
}

// Local bounds in the renderer's world matrix, expressed in the local space of the owner's transform.
// Expectations worked out by hand.
struct TransformSpaceCase
{
    const char* name;
    Vector3f ownerPosition;
    Quaternionf ownerRotation;
    Vector3f ownerScale;
    Matrix4x4f rendererWorld;
    AABB localBounds;
    bool boundToOther;
    AABB expected;
};
VELMO_PRINT_CASE_AS_NAME(TransformSpaceCase)

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

Matrix4x4f TRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix4x4f m;
    m.SetTRS(position, rotation, scale);
    return m;
}

// clang-format off
const TransformSpaceCase kTransformSpaceCases[] = {
    // A renderer drawn with its transform's own matrix: its local bounds come back unchanged.
    {"FollowsItsTransform", {1, 2, 3}, kQuarterTurnZ, {2, 2, 2}, TRS({1, 2, 3}, kQuarterTurnZ, {2, 2, 2}),
     AABB({2, 0, 0}, {1, 2, 3}), false, AABB({2, 0, 0}, {1, 2, 3})},
    // World box centre (5, 0, 0); minus the position (1, 2, 3) is (4, -2, -3); the inverse quarter turn
    // gives (-2, -4, -3) and swaps the x and y extents.
    {"TranslatedRendererUnderATurnedTransform", {1, 2, 3}, kQuarterTurnZ, {1, 1, 1}, Translation(5, 0, 0),
     AABB({0, 0, 0}, {1, 2, 3}), false, AABB({-2, -4, -3}, {2, 1, 3})},
    // The same under a scale of 2: everything halves.
    {"ScaledTransform", {1, 2, 3}, kQuarterTurnZ, {2, 2, 2}, Translation(5, 0, 0),
     AABB({0, 0, 0}, {1, 2, 3}), false, AABB({-1, -2, -1.5f}, {1, 0.5f, 1.5f})},
    // Bound to another transform at (10, 0, 0): the box is expressed in that one's space.
    {"BoundToAnotherTransform", {1, 2, 3}, kQuarterTurnZ, {1, 1, 1}, Translation(5, 0, 0),
     AABB({0, 0, 0}, {1, 1, 1}), true, AABB({-5, 0, 0}, {1, 1, 1})},
};
// clang-format on

class RendererBoundsTransformSpaceTest : public RendererBoundsTest,
                                         public ::testing::WithParamInterface<TransformSpaceCase>
{
};

TEST_P(RendererBoundsTransformSpaceTest, MatchesTheHandComputedBox)
{
    const TransformSpaceCase& c = GetParam();
    m_Owner->SetLocalPositionRotationScale(c.ownerPosition, c.ownerRotation, c.ownerScale);
    if (c.boundToOther)
    {
        Transform* other = NewTransform("other");
        other->SetLocalPosition(Vector3f(10, 0, 0));
        m_Renderer->boundTransform = other;
    }
    m_Renderer->worldMatrix = c.rendererWorld;
    m_Renderer->localBounds = c.localBounds;
    AABB bounds;
    EXPECT_TRUE(GetRendererBoundsInTransformSpace(m_Renderer, bounds));
    EXPECT_TRUE(BoxNear(bounds, c.expected));
    EXPECT_EQ(1, m_Renderer->updates);

    EXPECT_TRUE(GetGameObjectRendererBounds(m_Owner->GetGameObject(), bounds));
    EXPECT_TRUE(BoxNear(bounds, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, RendererBoundsTransformSpaceTest, ::testing::ValuesIn(kTransformSpaceCases),
                         CaseNameGenerator());

TEST_F(RendererBoundsTest, EmptyLocalBoundsGiveNoBoxInTransformSpace)
{
    m_Renderer->localBounds = AABB(Vector3f(3, 3, 3), Vector3f(0, 0, 0));
    AABB bounds(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(GetRendererBoundsInTransformSpace(m_Renderer, bounds));
    EXPECT_EQ(AABB::zero, bounds);
    // The renderer was still brought up to date first.
    EXPECT_EQ(1, m_Renderer->updates);
}

TEST_F(RendererBoundsTest, AGameObjectAnswersWithItsFirstRenderer)
{
    m_Renderer->localBounds = AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    TestBoundsRenderer* second = AddRenderer(*m_Owner);
    second->localBounds = AABB(Vector3f(0, 7, 0), Vector3f(2, 2, 2));
    AABB bounds;
    EXPECT_TRUE(GetGameObjectRendererBounds(m_Owner->GetGameObject(), bounds));
    EXPECT_EQ(m_Renderer->localBounds, bounds);
    EXPECT_EQ(0, second->updates);

    Transform* bare = NewTransform("bare");
    EXPECT_FALSE(GetGameObjectRendererBounds(bare->GetGameObject(), bounds));
    EXPECT_EQ(AABB::zero, bounds);
}
} // namespace
