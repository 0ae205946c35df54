#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <random>
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Transform/TransformSpatial.h"

namespace
{
Vector3f FromGlm(const glm::dvec4& v)
{
    return Vector3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

glm::dvec4 ToGlmPoint(const Vector3f& v, double w = 1.0)
{
    return glm::dvec4(v.x, v.y, v.z, w);
}

Vector3f AxisLengths(const glm::dmat4& m)
{
    return Vector3f(static_cast<float>(glm::length(glm::dvec3(m[0]))), static_cast<float>(glm::length(glm::dvec3(m[1]))),
                    static_cast<float>(glm::length(glm::dvec3(m[2]))));
}

class TransformSpatialTest : public TransformTest
{
  protected:
    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_Random); }

    // Random local values; non-uniform and negative scales when asked.
    void Randomize(Transform* transform, bool anyScale)
    {
        const Vector3f scale = anyScale ? Vector3f(Uniform(0.5f, 1.5f) * (Uniform(0.0f, 1.0f) < 0.2f ? -1.0f : 1.0f),
                                                   Uniform(0.5f, 1.5f), Uniform(0.5f, 1.5f))
                                        : Vector3f::one * Uniform(0.8f, 1.25f);
        transform->SetLocalPositionRotationScale(
            Vector3f(Uniform(-3.0f, 3.0f), Uniform(-3.0f, 3.0f), Uniform(-3.0f, 3.0f)),
            Quaternionf(Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f)),
            scale);
    }

    // Every world-space query of the transform against GLM products of the local values.
    void ExpectAgreesWithReference(Transform* transform, float tolerance)
    {
        const glm::dmat4 world = ReferenceWorldMatrix(*transform);
        ASSERT_TRUE(MatrixNear(transform->GetLocalToWorldMatrix(), world, tolerance)) << transform->GetName();
        ASSERT_TRUE(VectorNear(transform->GetPosition(), FromGlm(world[3]), tolerance));
        const Vector3f point(0.25f, -1.5f, 2.0f);
        ASSERT_TRUE(VectorNear(transform->TransformPoint(point), FromGlm(world * ToGlmPoint(point)), tolerance));
        ASSERT_TRUE(VectorNear(transform->TransformVector(point),
                               FromGlm(world * ToGlmPoint(point, 0.0)), tolerance));
        const glm::dmat4 inverse = glm::inverse(world);
        ASSERT_TRUE(MatrixNear(transform->GetWorldToLocalMatrix(), inverse, tolerance * 10.0f));
        ASSERT_TRUE(
            VectorNear(transform->InverseTransformPoint(point), FromGlm(inverse * ToGlmPoint(point)), tolerance * 10.0f));
        ASSERT_TRUE(VectorNear(transform->InverseTransformVector(point),
                               FromGlm(inverse * ToGlmPoint(point, 0.0)), tolerance * 10.0f));
    }

    std::mt19937 m_Random{77};
};

TEST_F(TransformSpatialTest, DeepChainsAgreeWithGlm)
{
    Transform* parent = nullptr;
    std::vector<Transform*> chain;
    for (int i = 0; i < 64; ++i)
    {
        parent = NewTransform(("d" + std::to_string(i)).c_str(), parent);
        Randomize(parent, true);
        chain.push_back(parent);
    }
    for (Transform* transform : chain)
        ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithReference(transform, 2e-4f));
}

TEST_F(TransformSpatialTest, WideHierarchiesAgreeWithGlm)
{
    Transform* root = NewTransform("root");
    Randomize(root, true);
    std::vector<Transform*> all;
    for (int i = 0; i < 150; ++i)
    {
        Transform* child = NewTransform(("c" + std::to_string(i)).c_str(), root);
        Randomize(child, true);
        all.push_back(child);
        for (int j = 0; j < 3; ++j)
        {
            Transform* grandchild = NewTransform(("g" + std::to_string(i) + "_" + std::to_string(j)).c_str(), child);
            Randomize(grandchild, true);
            all.push_back(grandchild);
        }
    }
    for (Transform* transform : all)
        ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithReference(transform, 1e-5f));
}

// The batch of world matrices over lone roots, a deep chain and a wide tree, listed in shuffled order,
// in lists shorter and longer than the runs it loads ahead: each matrix equals the single query bit for
// bit and GLM's product; nothing past the list is written.
TEST_F(TransformSpatialTest, BatchWorldMatricesMatchTheSingleQueryAndGlm)
{
    std::vector<Transform*> all;
    for (int i = 0; i < 200; ++i)
        all.push_back(NewTransform(("lone" + std::to_string(i)).c_str()));
    Transform* parent = nullptr;
    for (int i = 0; i < 24; ++i)
        all.push_back(parent = NewTransform(("deep" + std::to_string(i)).c_str(), parent));
    Transform* root = NewTransform("root");
    all.push_back(root);
    for (int i = 0; i < 30; ++i)
        all.push_back(NewTransform(("wide" + std::to_string(i)).c_str(), root));
    for (Transform* transform : all)
        Randomize(transform, true);
    std::shuffle(all.begin(), all.end(), m_Random);
    std::vector<TransformAccess> accesses;
    for (Transform* transform : all)
        accesses.push_back(transform->GetTransformAccess());

    Matrix4x4f sentinel;
    for (float& value : sentinel.m_Data)
        value = -7.0f;
    for (size_t count : {size_t(0), size_t(1), size_t(5), accesses.size()})
    {
        std::vector<Matrix4x4f> out(count + 1, sentinel);
        TransformSpatial::GetLocalToWorldMatrices(accesses.data(), count, out.data());
        for (size_t i = 0; i < count; ++i)
        {
            const Matrix4x4f single = TransformSpatial::GetLocalToWorldMatrix(accesses[i]);
            ASSERT_EQ(0, memcmp(single.m_Data, out[i].m_Data, sizeof(single.m_Data))) << Name(all[i]);
            ASSERT_TRUE(MatrixNear(out[i], ReferenceWorldMatrix(*all[i]), 2e-5f)) << Name(all[i]);
        }
        EXPECT_EQ(0, memcmp(sentinel.m_Data, out[count].m_Data, sizeof(sentinel.m_Data))) << count;
    }
}

TEST_F(TransformSpatialTest, WorldRotationFollowsGlmUnderPositiveScales)
{
    Transform* parent = nullptr;
    for (int i = 0; i < 10; ++i)
    {
        parent = NewTransform(("r" + std::to_string(i)).c_str(), parent);
        Randomize(parent, false);
    }
    glm::quat reference(1.0f, 0.0f, 0.0f, 0.0f);
    for (const Transform* walk = parent; walk != nullptr; walk = walk->GetParent())
    {
        const Quaternionf q = walk->GetLocalRotation();
        reference = glm::quat(q.w, q.x, q.y, q.z) * reference;
    }
    EXPECT_TRUE(RotationNear(parent->GetRotation(), Quaternionf(reference.x, reference.y, reference.z, reference.w),
                             1e-5f));
    Vector3f position;
    Quaternionf rotation;
    parent->GetPositionAndRotation(position, rotation);
    EXPECT_EQ(parent->GetPosition(), position);
    EXPECT_EQ(parent->GetRotation(), rotation);
    EXPECT_TRUE(VectorNear(parent->GetLossyScale(), AxisLengths(ReferenceWorldMatrix(*parent)), 1e-5f));
}

TEST_F(TransformSpatialTest, AMirroringParentFlipsTheChildRotation)
{
    Transform* root = NewTransform("root");
    Transform* child = NewTransform("child", root);
    const Quaternionf rootRotation = NormalizeTransformRotation(Quaternionf(0.1f, 0.7f, -0.2f, 0.6f));
    const Quaternionf childRotation = NormalizeTransformRotation(Quaternionf(0.3f, -0.4f, 0.5f, 0.7f));
    root->SetLocalRotation(rootRotation);
    root->SetLocalScale(Vector3f(-1.0f, 1.0f, 1.0f));
    child->SetLocalRotation(childRotation);
    const Quaternionf expected =
        rootRotation * Quaternionf(childRotation.x, -childRotation.y, -childRotation.z, childRotation.w);
    EXPECT_TRUE(RotationNear(child->GetRotation(), expected, 1e-6f));
    EXPECT_NE(0u, child->GetTransformType() & kTransformMirrored);
    // Setting the world rotation goes back through the same flip.
    child->SetRotation(expected);
    EXPECT_TRUE(RotationNear(child->GetLocalRotation(), childRotation, 1e-6f));
}

struct ScaleClassCase
{
    Vector3f scale;
    uint32_t expected;
};

TEST(TransformScaleClass, ClassifiesLocalScales)
{
    const ScaleClassCase cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), kTransformNoScale},
        {Vector3f(2.0f, 2.0f, 2.0f), kTransformUniformScale},
        {Vector3f(1.0f, 1.0f, 1.00005f), kTransformNoScale},
        {Vector3f(-1.0f, -1.0f, -1.0f), kTransformNonUniformScale | kTransformMirrored},
        {Vector3f(2.0f, 3.0f, 2.0f), kTransformNonUniformScale},
        {Vector3f(-0.0f, 0.0f, 0.0f), kTransformNonUniformScale | kTransformMirrored},
        {Vector3f(-2.0f, -2.0f, 2.0f), kTransformNonUniformScale},
        {Vector3f(1.0f, 1.00005f, 2.0f), kTransformNonUniformScale},
    };
    for (const ScaleClassCase& testCase : cases)
        EXPECT_EQ(testCase.expected, ComputeTransformScaleClass(testCase.scale))
            << testCase.scale.x << ", " << testCase.scale.y << ", " << testCase.scale.z;
}

TEST_F(TransformSpatialTest, CombinedTypeOrsScalesAndXorsMirroring)
{
    Transform* root = NewTransform("root");
    Transform* child = NewTransform("child", root);
    Transform* grandchild = NewTransform("grandchild", child);
    EXPECT_EQ(uint32_t(kTransformNoScale), grandchild->GetTransformType());
    root->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(uint32_t(kTransformUniformScale), grandchild->GetTransformType());
    child->SetLocalScale(Vector3f(1.0f, -1.0f, 1.0f));
    EXPECT_EQ(uint32_t(kTransformNonUniformScale | kTransformMirrored), grandchild->GetTransformType());
    grandchild->SetLocalScale(Vector3f(-1.0f, 1.0f, 1.0f));
    EXPECT_EQ(uint32_t(kTransformNonUniformScale), grandchild->GetTransformType());
}

TEST_F(TransformSpatialTest, DegenerateInputs)
{
    Transform* root = NewTransform("root");
    Transform* child = NewTransform("child", root);
    child->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), child->GetLocalRotation());
    child->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 4.0f));
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), child->GetLocalRotation());

    root->SetLocalScale(Vector3f(2.0f, 0.0f, 1.0f));
    const Vector3f local = child->InverseTransformPoint(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(Vector3f(2.0f, 0.0f, 6.0f), local);
    EXPECT_TRUE(IsFinite(child->GetWorldToLocalMatrix().GetPosition()));
}

TEST_F(TransformSpatialTest, DirectionsIgnoreScaleMagnitudes)
{
    Transform* root = NewTransform("root");
    Transform* child = NewTransform("child", root);
    root->SetLocalScale(Vector3f(3.0f, -2.0f, 0.5f));
    root->SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, 0.5f));
    child->SetLocalRotation(AxisAngleToQuaternion(Vector3f::xAxis, 0.25f));
    const Vector3f direction(0.3f, 0.4f, -0.2f);
    const Vector3f world = child->TransformDirection(direction);
    EXPECT_NEAR(Magnitude(direction), Magnitude(world), 1e-6f);
    const Vector3f expected =
        RotateVectorByQuat(root->GetLocalRotation(),
                           Scale(Vector3f(1.0f, -1.0f, 1.0f), RotateVectorByQuat(child->GetLocalRotation(), direction)));
    EXPECT_TRUE(VectorNear(world, expected, 1e-6f));
    EXPECT_TRUE(VectorNear(child->InverseTransformDirection(world), direction, 1e-6f));
}

TEST_F(TransformSpatialTest, WorldSettersConvertIntoTheParentsSpace)
{
    Transform* root = NewTransform("root");
    Transform* child = NewTransform("child", root);
    Randomize(root, false);
    Randomize(child, false);
    const Vector3f position(1.0f, -2.0f, 3.0f);
    const Quaternionf rotation = NormalizeTransformRotation(Quaternionf(0.2f, 0.1f, -0.4f, 0.9f));
    child->SetPosition(position);
    child->SetRotation(rotation);
    EXPECT_TRUE(VectorNear(child->GetPosition(), position, 1e-5f));
    EXPECT_TRUE(RotationNear(child->GetRotation(), rotation, 1e-5f));

    const Vector3f otherPosition(-5.0f, 0.5f, 0.0f);
    const Quaternionf otherRotation = NormalizeTransformRotation(Quaternionf(-0.3f, 0.6f, 0.1f, 0.2f));
    child->SetPositionAndRotation(otherPosition, otherRotation);
    EXPECT_TRUE(VectorNear(child->GetPosition(), otherPosition, 1e-5f));
    EXPECT_TRUE(RotationNear(child->GetRotation(), otherRotation, 1e-5f));

    // The local point lands on the world point.
    const Vector3f localPoint(0.5f, 0.5f, -1.0f);
    child->SetPositionWithLocalOffset(position, localPoint);
    EXPECT_TRUE(VectorNear(child->TransformPoint(localPoint), position, 1e-5f));

    // A root's world values are its local ones.
    root->SetPosition(position);
    EXPECT_EQ(position, root->GetLocalPosition());
}

TEST_F(TransformSpatialTest, MatricesWithoutScale)
{
    Transform* root = NewTransform("root");
    Transform* child = NewTransform("child", root);
    Randomize(root, false);
    Randomize(child, false);
    Vector3f position;
    Quaternionf rotation;
    child->GetPositionAndRotation(position, rotation);
    const glm::dmat4 reference = ReferenceLocalMatrix(position, rotation, Vector3f::one);
    EXPECT_TRUE(MatrixNear(child->GetLocalToWorldMatrixNoScale(), reference, 1e-6f));
    EXPECT_TRUE(MatrixNear(child->GetWorldToLocalMatrixNoScale(), glm::inverse(reference), 1e-5f));
}

TEST_F(TransformSpatialTest, RotationsAboutAWorldAxisAndTowardsAPoint)
{
    Transform* root = NewTransform("root");
    Transform* child = NewTransform("child", root);
    root->SetLocalRotation(AxisAngleToQuaternion(Vector3f::zAxis, 0.7f));
    child->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    const Vector3f position = child->GetPosition();
    const Quaternionf before = child->GetRotation();
    child->RotateAround(Vector3f(0.0f, 2.0f, 0.0f), 1.5707964f);
    EXPECT_TRUE(RotationNear(child->GetRotation(), AxisAngleToQuaternion(Vector3f::yAxis, 1.5707964f) * before, 1e-6f));
    EXPECT_EQ(position, child->GetPosition());

    // A zero axis or angle turns nothing.
    const Quaternionf current = child->GetLocalRotation();
    child->RotateAround(Vector3f::zero, 1.0f);
    child->RotateAround(Vector3f::xAxis, 0.0f);
    EXPECT_TRUE(RotationNear(child->GetLocalRotation(), current, 1e-7f));

    child->LookAt(position + Vector3f(0.0f, 0.0f, -5.0f), Vector3f::yAxis);
    EXPECT_TRUE(VectorNear(child->TransformDirection(Vector3f::zAxis), Vector3f(0.0f, 0.0f, -1.0f), 1e-6f));
    // Looking at the own position leaves the rotation; an up parallel to the view still turns.
    const Quaternionf looking = child->GetRotation();
    child->LookAt(position, Vector3f::yAxis);
    EXPECT_EQ(looking, child->GetRotation());
    child->LookAt(position + Vector3f(0.0f, 3.0f, 0.0f), Vector3f::yAxis);
    EXPECT_TRUE(VectorNear(child->TransformDirection(Vector3f::zAxis), Vector3f::yAxis, 1e-6f));
}

TEST_F(TransformSpatialTest, EulerAnglesInDegrees)
{
    Transform* transform = NewTransform("euler");
    transform->SetLocalEulerAngles(Vector3f(90.0f, 0.0f, 0.0f), kOrderZXY);
    EXPECT_TRUE(RotationNear(transform->GetLocalRotation(), AxisAngleToQuaternion(Vector3f::xAxis, 1.5707963f), 1e-6f));
}

// Change marks.

class TransformMarksTest : public TransformSpatialTest
{
  protected:
    void SetUp() override
    {
        TransformSpatialTest::SetUp();
        m_Root = NewTransform("root");
        m_Child = NewTransform("child", m_Root);
        m_Grandchild = NewTransform("grandchild", m_Child);
        ClearMarks();
    }

    void ClearMarks()
    {
        TransformHierarchy* block = m_Root->GetHierarchy();
        for (uint32_t slot = 0; slot < block->m_Capacity; ++slot)
            block->m_ChangedSystems[slot] = 0;
        m_Dispatch.ClearQueue();
        m_Dispatch.queueCalls = 0;
    }

    uint64_t Changed(const Transform* transform) const
    {
        return transform->GetHierarchy()->m_ChangedSystems[transform->GetHierarchyIndex()];
    }

    Transform* m_Root = nullptr;
    Transform* m_Child = nullptr;
    Transform* m_Grandchild = nullptr;
};

struct MarkCase
{
    const char* name;
    std::function<void(Transform&)> change;
    uint64_t self;
    uint64_t descendants;
    bool queued;
};
VELMO_PRINT_CASE_AS_NAME(MarkCase)

class TransformMarkTableTest : public TransformMarksTest, public ::testing::WithParamInterface<MarkCase>
{
};

const uint64_t kP = kTransformChangePosition;
const uint64_t kR = kTransformChangeRotation;
const uint64_t kS = kTransformChangeScale;
const uint64_t kOwn = kTransformChangeOwn;
const uint64_t kH = ScopedTestDispatch::kHasChangedBit;
const uint64_t kExtra = uint64_t(1) << 40;

TEST_P(TransformMarkTableTest, RaisesTheKindsOfTheChange)
{
    const MarkCase& testCase = GetParam();
    testCase.change(*m_Child);
    EXPECT_EQ(0u, Changed(m_Root));
    EXPECT_EQ(testCase.self, Changed(m_Child));
    EXPECT_EQ(testCase.descendants, Changed(m_Grandchild));
    EXPECT_EQ(testCase.queued, !m_Dispatch.Queue().empty());
    EXPECT_EQ(testCase.queued ? 1 : 0, m_Dispatch.queueCalls);
}

const MarkCase kMarkCases[] = {
    {"LocalPosition", [](Transform& t) { t.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f)); }, kOwn | kP | kH, kP | kH,
     true},
    {"SamePosition", [](Transform& t) { t.SetLocalPosition(Vector3f::zero); }, 0, 0, false},
    {"NegativeZeroIsTheSamePosition", [](Transform& t) { t.SetLocalPosition(Vector3f(-0.0f, 0.0f, 0.0f)); }, 0, 0,
     false},
    {"NotANumberAlwaysChanges", [](Transform& t) { t.SetLocalPosition(Vector3f(std::nanf(""), 0.0f, 0.0f)); },
     kOwn | kP | kH, kP | kH, true},
    {"WorldPosition", [](Transform& t) { t.SetPosition(Vector3f(0.0f, 2.0f, 0.0f)); }, kOwn | kP | kH, kP | kH, true},
    {"LocalRotation", [](Transform& t) { t.SetLocalRotation(Quaternionf(0.0f, 1.0f, 0.0f, 1.0f)); },
     kOwn | kR | kH, kP | kR | kH, true},
    {"SameRotationAfterNormalising", [](Transform& t) { t.SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 3.0f)); },
     0, 0, false},
    {"RotateAround", [](Transform& t) { t.RotateAround(Vector3f::xAxis, 0.5f); }, kOwn | kR | kH, kP | kR | kH, true},
    {"LocalScale", [](Transform& t) { t.SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f)); }, kOwn | kS | kH,
     kP | kR | kS | kH, true},
    {"PositionAndRotationPositionOnly",
     [](Transform& t) { t.SetPositionAndRotation(Vector3f(1.0f, 1.0f, 1.0f), Quaternionf::identity()); },
     kOwn | kP | kH, kP | kH, true},
    {"PositionAndRotationBoth",
     [](Transform& t) { t.SetPositionAndRotation(Vector3f(1.0f, 1.0f, 1.0f), Quaternionf(1.0f, 0.0f, 0.0f, 0.0f)); },
     kOwn | kP | kR | kH, kP | kR | kH, true},
    {"PositionAndRotationNeither",
     [](Transform& t) { t.SetPositionAndRotation(Vector3f::zero, Quaternionf::identity()); }, 0, 0, false},
    {"PositionRotationScaleScaleOnly",
     [](Transform& t)
     { t.SetLocalPositionRotationScale(Vector3f::zero, Quaternionf::identity(), Vector3f(1.0f, 3.0f, 1.0f)); },
     kOwn | kS | kH, kP | kR | kS | kH, true},
    {"PositionWithSystemsDoesNotQueue",
     [](Transform& t) { t.SetLocalPositionWithSystems(Vector3f(0.0f, 0.0f, 1.0f), kExtra); },
     kOwn | kP | kH | kExtra, kP | kH | kExtra, false},
    {"RotationWithSystems",
     [](Transform& t) { t.SetLocalRotationWithSystems(Quaternionf(0.0f, 0.0f, 1.0f, 0.0f), kExtra); },
     kOwn | kR | kH | kExtra, kP | kR | kH | kExtra, false},
    {"ScaleWithSystems", [](Transform& t) { t.SetLocalScaleWithSystems(Vector3f(0.5f, 0.5f, 0.5f), kExtra); },
     kOwn | kS | kH | kExtra, kP | kR | kS | kH | kExtra, false},
    {"UnchangedWithSystemsRaisesNothing", [](Transform& t) { t.SetLocalScaleWithSystems(Vector3f::one, kExtra); }, 0,
     0, false},
    {"PositionExcluding", [](Transform& t) { t.SetLocalPositionExcluding(Vector3f(0.0f, 7.0f, 0.0f), kP | kOwn); },
     kH, kH, false},
    {"PositionNoQueue", [](Transform& t) { t.SetPositionNoQueue(Vector3f(0.0f, 7.0f, 0.0f)); }, kOwn | kP | kH, kP | kH,
     false},
    {"RotationNoQueue", [](Transform& t) { t.SetRotationNoQueue(Quaternionf(0.0f, 0.0f, 1.0f, 0.0f)); },
     kOwn | kR | kH, kP | kR | kH, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, TransformMarkTableTest, ::testing::ValuesIn(kMarkCases),
                         CaseNameGenerator());

TEST_F(TransformMarksTest, InterestLimitsWhatIsRaised)
{
    m_Grandchild->GetHierarchy()->m_InterestedSystems[m_Grandchild->GetHierarchyIndex()] = kR;
    m_Child->SetLocalRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(kR, Changed(m_Grandchild));
    EXPECT_EQ(kOwn | kR | kH, Changed(m_Child));
}

TEST_F(TransformMarksTest, SettingAWorldPoseMarksWhatChangedWithoutQueueing)
{
    m_Root->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    ClearMarks();
    const Vector3f position = m_Child->GetPosition();
    const Quaternionf rotation = m_Child->GetRotation();
    const Matrix3x3f scale = m_Child->GetWorldScaleMatrix();
    EXPECT_FALSE(SetWorldPoseInHierarchy(*m_Child->GetHierarchy(), static_cast<uint32_t>(m_Child->GetHierarchyIndex()),
                                         position, rotation, scale));
    EXPECT_EQ(0u, Changed(m_Child));

    Matrix3x3f doubled = scale;
    doubled *= 2.0f;
    EXPECT_TRUE(SetWorldPoseInHierarchy(*m_Child->GetHierarchy(), static_cast<uint32_t>(m_Child->GetHierarchyIndex()),
                                        position, rotation, doubled));
    EXPECT_TRUE(VectorNear(m_Child->GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f), 1e-6f));
    EXPECT_EQ(kOwn | kS | kH, Changed(m_Child));
    EXPECT_EQ(kP | kR | kS | kH, Changed(m_Grandchild));
    EXPECT_TRUE(m_Dispatch.Queue().empty());
}
} // namespace
