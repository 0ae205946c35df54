// The actors' solver settings: iteration counts a step honours (against plain Bullet set to the same
// count) and the cap on the speed that pushes a body out of a deep penetration.
#include <gtest/gtest.h>
#include <btBulletDynamicsCommon.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Platform/Kits/Physics/Tests/PlainBulletWorld.h"

using namespace PhysicsKit;

namespace
{
std::vector<std::string> gSolverReports;
void RecordSolverReport(ErrorCode, const char* message, const char*, int)
{
    gSolverReports.emplace_back(message);
}
Pose SolverAt(float x, float y, float z)
{
    return Pose{Vec3{x, y, z}, Quat{}};
}
} // namespace

class KitSolverTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gSolverReports.clear();
        SetErrorCallback(&RecordSolverReport);
        scene = Scene::Create(SceneDesc{});
        // Friction 1 everywhere: the kit's average and plain Bullet's product agree.
        material = CreateMaterial(1.0f, 1.0f, 0.0f);
        Actor* floor = scene->CreateStaticActor(Pose{});
        floor->CreateShape(Geometry::Box({10, 0.5f, 10}), material, Pose{});
    }
    void TearDown() override
    {
        scene->Release();
        ReleaseMaterial(material);
        SetErrorCallback(nullptr);
    }
    Actor* Box(float y, float mass)
    {
        Actor* box = scene->CreateDynamicActor(SolverAt(0.05f * y, y, 0));
        box->CreateShape(Geometry::Box({0.5f, 0.5f, 0.5f}), material, Pose{});
        box->UpdateMassAndInertia(mass);
        return box;
    }
    Scene* scene = nullptr;
    Material* material = nullptr;
};

TEST_F(KitSolverTest, AStepRunsTheIterationsItsMostDemandingBodyAsks)
{
    // A leaning stack of a light box under a heavy one: the solver's count shows in every step.
    struct Row
    {
        uint32_t asked;
        int plainIterations;
    } rows[] = {{4, 10}, {40, 40}};
    for (const Row& row : rows)
    {
        scene->Release();
        scene = Scene::Create(SceneDesc{});
        Actor* floor = scene->CreateStaticActor(Pose{});
        floor->CreateShape(Geometry::Box({10, 0.5f, 10}), material, Pose{});
        Actor* lower = Box(1.2f, 1.0f);
        Actor* upper = Box(2.4f, 20.0f);
        upper->SetSolverIterationCounts(row.asked, 1);
        EXPECT_EQ(upper->GetPositionIterations(), row.asked);

        // Plain Bullet at the count the step should run, and at the other count: the rows must differ
        // from the other world by far more than the tolerance, or the test would not tell them apart.
        PlainBulletWorld worlds[2];
        btRigidBody* plainLower[2];
        btRigidBody* plainUpper[2];
        for (int w = 0; w < 2; ++w)
        {
            worlds[w].world.getSolverInfo().m_numIterations =
                w == 0 ? row.plainIterations : 50 - row.plainIterations;
            worlds[w].Add(new btBoxShape(btVector3(10, 0.5f, 10)), 0, btVector3(0, 0, 0), 1.0f);
            plainLower[w] = worlds[w].Add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), 1,
                                          btVector3(0.06f, 1.2f, 0), 1.0f);
            plainUpper[w] = worlds[w].Add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), 20,
                                          btVector3(0.12f, 2.4f, 0), 1.0f);
        }
        float apart = 0.0f;
        for (int step = 0; step < 30; ++step)
        {
            ASSERT_TRUE(scene->Simulate(0.02f));
            for (PlainBulletWorld& w : worlds)
                w.world.stepSimulation(0.02f, 0, 0.02f);
            const float y[2] = {plainLower[0]->getWorldTransform().getOrigin().y(),
                                plainUpper[0]->getWorldTransform().getOrigin().y()};
            ASSERT_NEAR(lower->GetGlobalPose().p.y, y[0], 2e-5) << row.asked << " " << step;
            ASSERT_NEAR(upper->GetGlobalPose().p.y, y[1], 2e-5) << row.asked << " " << step;
            apart = std::max(apart, std::fabs(y[0] - plainLower[1]->getWorldTransform().getOrigin().y()));
        }
        EXPECT_GT(apart, 1e-3f) << row.asked;
    }
}

TEST_F(KitSolverTest, DeepPenetrationsAreLeftNoFasterThanTheCap)
{
    // Boxes sunk 0.4 into the floor: Bullet's split impulse pushes them out; a capped one rises at most
    // cap x step per step (gravity only pulls down).
    const float dt = 0.02f;
    Actor* free = Box(0.6f, 1.0f);
    Actor* capped = scene->CreateDynamicActor(SolverAt(3, 0.6f, 0));
    capped->CreateShape(Geometry::Box({0.5f, 0.5f, 0.5f}), material, Pose{});
    capped->UpdateMassAndInertia(1.0f);
    capped->SetMaxDepenetrationVelocity(0.5f);
    EXPECT_FLOAT_EQ(capped->GetMaxDepenetrationVelocity(), 0.5f);
    float lastCapped = capped->GetGlobalPose().p.y;
    for (int step = 0; step < 10; ++step)
    {
        ASSERT_TRUE(scene->Simulate(dt));
        float y = capped->GetGlobalPose().p.y;
        EXPECT_LE(y - lastCapped, 0.5f * dt + 1e-5f) << step;
        lastCapped = y;
    }
    EXPECT_GT(free->GetGlobalPose().p.y - 0.6f, 0.2f);
    EXPECT_GT(lastCapped, 0.6f);
    EXPECT_LT(lastCapped, 0.6f + 10 * 0.5f * dt + 1e-4f);
}

TEST_F(KitSolverTest, BadSolverSettingsAreRefused)
{
    Actor* box = Box(2, 1);
    const uint32_t counts[][2] = {{0, 1}, {256, 1}, {4, 0}, {4, 256}};
    for (const auto& c : counts)
        box->SetSolverIterationCounts(c[0], c[1]);
    box->SetMaxDepenetrationVelocity(0.0f);
    box->SetMaxDepenetrationVelocity(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(gSolverReports.size(), 6u);
    EXPECT_EQ(box->GetPositionIterations(), 4u);
    EXPECT_EQ(box->GetVelocityIterations(), 1u);
    EXPECT_FLOAT_EQ(box->GetMaxDepenetrationVelocity(), 1e32f);
    box->SetSolverIterationCounts(255, 255);
    EXPECT_EQ(box->GetVelocityIterations(), 255u);
}

namespace
{
FilterResult ReportEveryPair(const FilterData&, bool, const FilterData&, bool, uint32_t& flags)
{
    flags |= kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost;
    return FilterResult::kKeep;
}
} // namespace

TEST(KitContactOffset, PairsMakeContactsFromTheSumOfTheirOffsets)
{
    // A floor and a ball hovering 0.3 above it without gravity: contacts only when the offsets reach.
    struct Row
    {
        float offset;
        bool touching;
    } rows[] = {{0.0f, false}, {0.1f, false}, {0.2f, true}};
    for (const Row& row : rows)
    {
        SceneDesc desc;
        desc.gravity = Vec3{0, 0, 0};
        desc.filterShader = &ReportEveryPair;
        Scene* scene = Scene::Create(desc);
        Material* material = CreateMaterial(0.5f, 0.5f, 0.0f);
        Actor* floor = scene->CreateStaticActor(Pose{});
        Shape* floorShape = floor->CreateShape(Geometry::Box({10, 0.5f, 10}), material, Pose{});
        Actor* ball = scene->CreateDynamicActor(Pose{Vec3{0, 0.5f + 0.3f + 0.5f, 0}, Quat{}});
        Shape* ballShape = ball->CreateShape(Geometry::Sphere(0.5f), material, Pose{});
        floorShape->SetContactOffset(row.offset);
        ballShape->SetContactOffset(row.offset);
        ball->WakeUp();
        ASSERT_TRUE(scene->Simulate(0.02f));
        EXPECT_EQ(!scene->GetContactPairs().empty(), row.touching) << row.offset;
        // Contacts within the offset do not hold the ball: it stays where it hovers.
        EXPECT_NEAR(ball->GetGlobalPose().p.y, 1.3f, 1e-4f);
        scene->Release();
        ReleaseMaterial(material);
    }
}
