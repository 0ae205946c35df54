// The kit against plain Bullet worlds built from the same literal inputs, closed-form motion, the pair
// filter, the contact and trigger diffs and the refusal of bad values.
#include <gtest/gtest.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Platform/Kits/Physics/PhysicsKitController.h"
#include "Platform/Kits/Physics/PhysicsKitJoints.h"
#include "Platform/Kits/Physics/Tests/PlainBulletWorld.h"

using namespace PhysicsKit;

namespace
{
std::vector<std::string> gReports;

void RecordReport(ErrorCode, const char* message, const char*, int)
{
    gReports.emplace_back(message);
}

// Word 0 low byte: a layer; layers 5 and 6 do not collide; bit 0x100 asks for every contact event.
FilterResult TestShader(const FilterData& a, bool, const FilterData& b, bool, uint32_t& flags)
{
    uint32_t la = a.word0 & 0xFF, lb = b.word0 & 0xFF;
    if ((la == 5 && lb == 6) || (la == 6 && lb == 5))
        return FilterResult::kSuppress;
    if ((a.word0 | b.word0) & 0x100)
        flags |= kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost |
                 kPairNotifyContactPoints;
    return FilterResult::kKeep;
}

} // namespace

class KitTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gReports.clear();
        SetErrorCallback(&RecordReport);
        SceneDesc desc;
        desc.filterShader = &TestShader;
        scene = Scene::Create(desc);
        material = CreateMaterial(0.6f, 0.6f, 0.0f);
    }
    void TearDown() override
    {
        scene->Release();
        ReleaseMaterial(material);
        SetErrorCallback(nullptr);
    }

    Actor* Floor()
    {
        Actor* floor = scene->CreateStaticActor(Pose{});
        floor->CreateShape(Geometry::Box({10, 0.5f, 10}), material, Pose{});
        return floor;
    }

    Scene* scene = nullptr;
    Material* material = nullptr;
};

namespace
{
Pose At(float x, float y, float z)
{
    return Pose{Vec3{x, y, z}, Quat{}};
}

} // namespace

TEST_F(KitTest, FreeFallMatchesSemiImplicitEuler)
{
    Actor* ball = scene->CreateDynamicActor(At(0, 10, 0));
    ball->CreateShape(Geometry::Sphere(0.5f), material, Pose{});
    ball->UpdateMassAndInertia(2.0f);
    const float dt = 0.02f;
    for (int n = 1; n <= 50; ++n)
    {
        ASSERT_TRUE(scene->Simulate(dt));
        double expected = 10.0 - 9.81 * dt * dt * n * (n + 1) / 2.0;
        ASSERT_NEAR(ball->GetGlobalPose().p.y, expected, 1e-4) << "step " << n;
        ASSERT_NEAR(ball->GetLinearVelocity().y, -9.81 * dt * n, 1e-4);
    }
}

TEST_F(KitTest, BoxOnFloorMatchesPlainBulletStepByStep)
{
    Floor();
    Actor* box = scene->CreateDynamicActor(At(0.1f, 3, 0));
    box->CreateShape(Geometry::Box({0.5f, 0.5f, 0.5f}), material, Pose{});
    box->UpdateMassAndInertia(1.0f);
    Actor* ball = scene->CreateDynamicActor(At(1.5f, 5, 0.2f));
    ball->CreateShape(Geometry::Sphere(0.4f), material, Pose{});
    ball->UpdateMassAndInertia(3.0f);

    // Friction products equal to the kit's average of 0.6 and 0.6.
    PlainBulletWorld plain;
    plain.Add(new btBoxShape(btVector3(10, 0.5f, 10)), 0, btVector3(0, 0, 0), 1.0f);
    btRigidBody* plainBox =
        plain.Add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), 1, btVector3(0.1f, 3, 0), 0.6f);
    btRigidBody* plainBall = plain.Add(new btSphereShape(0.4f), 3, btVector3(1.5f, 5, 0.2f), 0.6f);

    for (int step = 0; step < 150; ++step)
    {
        ASSERT_TRUE(scene->Simulate(0.02f));
        plain.world.stepSimulation(0.02f, 0, 0.02f);
        const std::pair<Actor*, btRigidBody*> pairs[] = {{box, plainBox}, {ball, plainBall}};
        for (auto [actor, body] : pairs)
        {
            Pose pose = actor->GetGlobalPose();
            const btVector3& p = body->getWorldTransform().getOrigin();
            ASSERT_NEAR(pose.p.x, p.x(), 1e-5) << "step " << step;
            ASSERT_NEAR(pose.p.y, p.y(), 1e-5) << "step " << step;
            ASSERT_NEAR(pose.p.z, p.z(), 1e-5) << "step " << step;
        }
    }
    EXPECT_NEAR(box->GetGlobalPose().p.y, 1.0f, 0.05f);
    EXPECT_NEAR(ball->GetGlobalPose().p.y, 0.9f, 0.05f);
}

TEST_F(KitTest, CompoundRestsOnItsShapesInTheMassFrame)
{
    Floor();
    // Two boxes side by side, the pair's centre of mass off the actor's origin.
    Actor* body = scene->CreateDynamicActor(At(0, 3, 0));
    body->CreateShape(Geometry::Box({0.5f, 0.5f, 0.5f}), material, At(1, 0, 0));
    body->CreateShape(Geometry::Box({0.5f, 0.5f, 0.5f}), material, At(2, 0, 0));
    body->UpdateMassAndInertia(2.0f);
    EXPECT_NEAR(body->GetCMassLocalPose().p.x, 1.5f, 1e-6);
    EXPECT_NEAR(body->GetGlobalPose().p.y, 3.0f, 1e-6);
    EXPECT_NEAR(body->GetGlobalPose().p.x, 0.0f, 1e-6);
    // Inertia of a 2 x 1 x 1 box of mass 2.
    EXPECT_NEAR(body->GetMassSpaceInertia().x, 2.0f * (1 + 1) / 12.0f, 1e-5);
    EXPECT_NEAR(body->GetMassSpaceInertia().y, 2.0f * (4 + 1) / 12.0f, 1e-5);
    for (int step = 0; step < 200; ++step)
        scene->Simulate(0.02f);
    Pose pose = body->GetGlobalPose();
    EXPECT_NEAR(pose.p.y, 1.0f, 0.05f);
    EXPECT_NEAR(pose.p.x, 0.0f, 0.05f);
    EXPECT_NEAR(body->GetShape(1)->GetGlobalPose().p.x, 2.0f, 0.05f);
}

TEST_F(KitTest, FilterShaderSuppressesLayerPairs)
{
    struct Row
    {
        uint32_t floorLayer, ballLayer;
        bool rests;
    };
    const Row rows[] = {{0, 0, true}, {5, 6, false}, {6, 5, false}, {5, 5, true}};
    for (const Row& row : rows)
    {
        Actor* floor = Floor();
        FilterData floorFilter;
        floorFilter.word0 = row.floorLayer;
        floor->GetShape(0)->SetSimulationFilterData(floorFilter);
        Actor* ball = scene->CreateDynamicActor(At(0, 2, 0));
        Shape* shape = ball->CreateShape(Geometry::Sphere(0.5f), material, Pose{});
        FilterData ballFilter;
        ballFilter.word0 = row.ballLayer;
        shape->SetSimulationFilterData(ballFilter);
        for (int step = 0; step < 100; ++step)
            scene->Simulate(0.02f);
        EXPECT_EQ(ball->GetGlobalPose().p.y > 0.5f, row.rests) << row.floorLayer << "/" << row.ballLayer;
        scene->ReleaseActor(ball);
        scene->ReleaseActor(floor);
    }
}

TEST_F(KitTest, ContactEventsFoundPersistLostInPairOrder)
{
    Actor* floor = Floor();
    FilterData reporting;
    reporting.word0 = 0x100;
    floor->GetShape(0)->SetSimulationFilterData(reporting);
    Actor* a = scene->CreateDynamicActor(At(-2, 0.9f, 0));
    a->CreateShape(Geometry::Sphere(0.5f), material, Pose{});
    Actor* b = scene->CreateDynamicActor(At(2, 0.9f, 0));
    b->CreateShape(Geometry::Sphere(0.5f), material, Pose{});
    std::vector<uint32_t> eventsOfA;
    for (int step = 0; step < 20; ++step)
    {
        scene->Simulate(0.02f);
        const std::vector<ContactPair>& pairs = scene->GetContactPairs();
        for (size_t i = 1; i < pairs.size(); ++i)
            ASSERT_LT(pairs[i - 1].shape1->GetId(), pairs[i].shape1->GetId());
        for (const ContactPair& pair : pairs)
        {
            ASSERT_LT(pair.shape0->GetId(), pair.shape1->GetId());
            if (pair.shape1 == a->GetShape(0))
            {
                eventsOfA.push_back(pair.events);
                if (pair.events != kPairNotifyTouchLost)
                {
                    ASSERT_GE(pair.pointCount, 1u);
                    // Normal from shape 1 (the ball) towards shape 0 (the floor).
                    EXPECT_NEAR(scene->GetContactPoints()[pair.firstPoint].normal.y, -1.0f, 1e-3);
                }
            }
        }
    }
    a->SetGlobalPose(At(-2, 5, 0));
    a->SetLinearVelocity(Vec3{0, 0, 0});
    scene->Simulate(0.02f);
    for (const ContactPair& pair : scene->GetContactPairs())
        if (pair.shape1 == a->GetShape(0))
            eventsOfA.push_back(pair.events);
    ASSERT_GE(eventsOfA.size(), 3u);
    EXPECT_EQ(eventsOfA.front(), kPairNotifyTouchFound);
    EXPECT_EQ(eventsOfA[1], kPairNotifyTouchPersists);
    EXPECT_EQ(eventsOfA.back(), kPairNotifyTouchLost);
}

TEST_F(KitTest, TriggerReportsEnterAndExitAndNeverCollides)
{
    Actor* zone = scene->CreateStaticActor(At(0, 0, 0));
    Shape* trigger = zone->CreateShape(Geometry::Box({2, 0.5f, 2}), material, Pose{});
    trigger->SetFlags(false, true, true);
    Actor* ball = scene->CreateDynamicActor(At(0, 2, 0));
    Shape* ballShape = ball->CreateShape(Geometry::Sphere(0.25f), material, Pose{});
    std::vector<uint32_t> statuses;
    for (int step = 0; step < 60; ++step)
    {
        scene->Simulate(0.02f);
        for (const TriggerPair& pair : scene->GetTriggerPairs())
        {
            EXPECT_EQ(pair.triggerShape, trigger);
            EXPECT_EQ(pair.otherShape, ballShape);
            statuses.push_back(pair.status);
        }
    }
    EXPECT_LT(ball->GetGlobalPose().p.y, -1.0f);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], kPairNotifyTouchFound);
    EXPECT_EQ(statuses[1], kPairNotifyTouchLost);
}

TEST_F(KitTest, ReleasedShapeReportsItsTriggerPairAsRemoved)
{
    Actor* zone = scene->CreateStaticActor(At(0, 0, 0));
    Shape* trigger = zone->CreateShape(Geometry::Sphere(2), material, Pose{});
    trigger->SetFlags(false, true, true);
    trigger->userData = reinterpret_cast<void*>(0x71);
    Actor* ball = scene->CreateDynamicActor(At(0, 0, 0));
    ball->SetGravityEnabled(false);
    Shape* ballShape = ball->CreateShape(Geometry::Sphere(0.5f), material, Pose{});
    ballShape->userData = reinterpret_cast<void*>(0x42);
    scene->Simulate(0.02f);
    ASSERT_EQ(scene->GetTriggerPairs().size(), 1u);
    uint64_t id = ballShape->GetId();
    scene->ReleaseActor(ball);
    scene->Simulate(0.02f);
    ASSERT_EQ(scene->GetTriggerPairs().size(), 1u);
    const TriggerPair& lost = scene->GetTriggerPairs()[0];
    EXPECT_EQ(lost.status, kPairNotifyTouchLost);
    EXPECT_TRUE(lost.otherRemoved);
    EXPECT_FALSE(lost.triggerRemoved);
    EXPECT_EQ(lost.otherShape, nullptr);
    EXPECT_EQ(lost.otherId, id);
    EXPECT_EQ(lost.otherUserData, reinterpret_cast<void*>(0x42));
    EXPECT_EQ(lost.triggerShape, trigger);
}

TEST(KitMaterial, LargerCombineModeWins)
{
    struct Row
    {
        CombineMode a, b;
        float expected;
    };
    const Row rows[] = {
        {CombineMode::kAverage, CombineMode::kAverage, 0.5f},
        {CombineMode::kAverage, CombineMode::kMin, 0.2f},
        {CombineMode::kMultiply, CombineMode::kMin, 0.16f},
        {CombineMode::kMin, CombineMode::kMax, 0.8f},
        {CombineMode::kMax, CombineMode::kMultiply, 0.8f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(CombineCoefficients(0.2f, row.a, 0.8f, row.b), row.expected);
}

TEST_F(KitTest, BouncinessUnderMaxCombineBouncesAndThresholdStopsSlowBounces)
{
    Material* bouncy = CreateMaterial(0.0f, 0.0f, 1.0f);
    bouncy->SetRestitutionCombineMode(CombineMode::kMax);
    Floor();
    Actor* ball = scene->CreateDynamicActor(At(0, 3, 0));
    ball->CreateShape(Geometry::Sphere(0.5f), bouncy, Pose{});
    float highestAfterBounce = 0.0f;
    bool bounced = false;
    for (int step = 0; step < 120; ++step)
    {
        scene->Simulate(0.01f);
        if (ball->GetLinearVelocity().y > 0.0f)
            bounced = true;
        if (bounced)
            highestAfterBounce = std::max(highestAfterBounce, ball->GetGlobalPose().p.y);
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(highestAfterBounce, 2.5f);
    ReleaseMaterial(bouncy);

    // Below the bounce threshold restitution does not apply.
    scene->SetBounceThreshold(100.0f);
    Actor* dull = scene->CreateDynamicActor(At(3, 3, 0));
    Material* bouncy2 = CreateMaterial(0.0f, 0.0f, 1.0f);
    dull->CreateShape(Geometry::Sphere(0.5f), bouncy2, Pose{});
    ReleaseMaterial(bouncy2); // the shape keeps it alive
    float highest = 0.0f;
    bool landed = false;
    for (int step = 0; step < 120; ++step)
    {
        scene->Simulate(0.01f);
        if (dull->GetGlobalPose().p.y < 1.0f)
            landed = true;
        if (landed)
            highest = std::max(highest, dull->GetGlobalPose().p.y);
    }
    EXPECT_LT(highest, 1.1f);
}

TEST_F(KitTest, BadValuesAreReportedAndIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Actor* ball = scene->CreateDynamicActor(At(0, 1, 0));
    ball->CreateShape(Geometry::Sphere(0.5f), material, Pose{});
    EXPECT_FALSE(scene->Simulate(nan));
    EXPECT_FALSE(scene->Simulate(inf));
    EXPECT_FALSE(scene->Simulate(0.0f));
    EXPECT_FALSE(scene->Simulate(-0.02f));
    ball->SetGlobalPose(At(nan, 0, 0));
    ball->SetLinearVelocity(Vec3{0, inf, 0});
    ball->AddForce(Vec3{nan, 0, 0}, ForceMode::kForce);
    ball->SetMass(0.0f);
    ball->SetMass(nan);
    EXPECT_EQ(ball->CreateShape(Geometry::Box({1, -1, 1}), material, Pose{}), nullptr);
    EXPECT_EQ(ball->CreateShape(Geometry::Sphere(nan), material, Pose{}), nullptr);
    EXPECT_EQ(ball->CreateShape(Geometry::Capsule(0.5f, 1, 3), material, Pose{}), nullptr);
    EXPECT_EQ(CreateMaterial(-1, 0, 0), nullptr);
    EXPECT_EQ(gReports.size(), 13u);
    EXPECT_EQ(ball->GetGlobalPose().p.y, 1.0f);
    EXPECT_EQ(ball->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(ball->GetMass(), 1.0f);
    EXPECT_TRUE(scene->Simulate(0.02f));
}

TEST_F(KitTest, ForceModesChangeVelocityByTheirRules)
{
    struct Row
    {
        ForceMode mode;
        float expectedVelocity; // after one step of 0.5 s with 4 N-ish applied to mass 2, no gravity
    };
    const Row rows[] = {{ForceMode::kForce, 4.0f / 2.0f * 0.5f},
                        {ForceMode::kAcceleration, 4.0f * 0.5f},
                        {ForceMode::kImpulse, 4.0f / 2.0f},
                        {ForceMode::kVelocityChange, 4.0f}};
    for (const Row& row : rows)
    {
        Actor* body = scene->CreateDynamicActor(At(0, 0, 0));
        body->SetGravityEnabled(false);
        body->CreateShape(Geometry::Sphere(0.5f), material, Pose{});
        body->UpdateMassAndInertia(2.0f);
        body->AddForce(Vec3{4, 0, 0}, row.mode);
        scene->Simulate(0.5f);
        EXPECT_NEAR(body->GetLinearVelocity().x, row.expectedVelocity, 1e-5) << int(row.mode);
        scene->ReleaseActor(body);
    }
}

TEST_F(KitTest, KinematicTargetMovesAndPushes)
{
    Actor* paddle = scene->CreateDynamicActor(At(0, 0, 0));
    paddle->CreateShape(Geometry::Box({0.5f, 0.5f, 0.5f}), material, Pose{});
    paddle->SetKinematic(true);
    Actor* ball = scene->CreateDynamicActor(At(1.2f, 0, 0));
    ball->SetGravityEnabled(false);
    ball->CreateShape(Geometry::Sphere(0.5f), material, Pose{});
    for (int step = 1; step <= 10; ++step)
    {
        paddle->SetKinematicTarget(At(0.05f * step, 0, 0));
        scene->Simulate(0.02f);
    }
    EXPECT_NEAR(paddle->GetGlobalPose().p.x, 0.5f, 1e-6);
    EXPECT_NEAR(paddle->GetLinearVelocity().x, 2.5f, 1e-3);
    EXPECT_GT(ball->GetLinearVelocity().x, 0.5f);
}

TEST_F(KitTest, JointBreaksUnderLoadAndStaysBroken)
{
    struct Row
    {
        float breakForce;
        bool breaks;
    };
    const Row rows[] = {{1.0f, true}, {1000.0f, false}, {std::numeric_limits<float>::infinity(), false}};
    for (const Row& row : rows)
    {
        Actor* weight = scene->CreateDynamicActor(At(0, 5, 0));
        weight->CreateShape(Geometry::Box({0.5f, 0.5f, 0.5f}), material, Pose{});
        weight->UpdateMassAndInertia(1.0f);
        Joint* joint = Joint::Create(*scene, JointType::kFixed, weight, Pose{}, nullptr, At(0, 5, 0));
        ASSERT_NE(joint, nullptr);
        joint->SetBreakForce(row.breakForce, std::numeric_limits<float>::infinity());
        int breaks = 0;
        for (int step = 0; step < 30; ++step)
        {
            scene->Simulate(0.02f);
            breaks += static_cast<int>(scene->GetBrokenJoints().size());
        }
        EXPECT_EQ(breaks, row.breaks ? 1 : 0);
        EXPECT_EQ(joint->IsBroken(), row.breaks);
        EXPECT_EQ(weight->GetGlobalPose().p.y < 4.5f, row.breaks);
        if (!row.breaks)
        {
            EXPECT_NEAR(joint->GetForce().y, 9.81f, 0.2f);
        }
        scene->ReleaseActor(weight); // releases its joint too
    }
}

TEST_F(KitTest, HingeAngleFollowsTheFreeAxisOnly)
{
    Actor* door = scene->CreateDynamicActor(At(0.5f, 0, 0));
    door->SetGravityEnabled(false);
    door->CreateShape(Geometry::Box({0.5f, 1, 0.05f}), material, Pose{});
    door->UpdateMassAndInertia(1.0f);
    // Hinge about the world y axis at x = 0: a frame whose x axis is y.
    Quat xToY{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    Joint* hinge = Joint::Create(*scene, JointType::kHinge, nullptr, Pose{Vec3{0, 0, 0}, xToY}, door,
                                 Pose{Vec3{-0.5f, 0, 0}, xToY});
    ASSERT_NE(hinge, nullptr);
    // Turning about the hinge: the centre moves on its circle.
    door->SetAngularVelocity(Vec3{0, 1, 0});
    door->SetLinearVelocity(Vec3{0, 0, -0.5f});
    for (int step = 0; step < 25; ++step)
        scene->Simulate(0.02f);
    EXPECT_NEAR(std::fabs(hinge->GetHingeAngle()), 0.5f, 0.02f);
    Pose pose = door->GetGlobalPose();
    EXPECT_NEAR(std::hypot(pose.p.x, pose.p.z), 0.5f, 0.01f);
    EXPECT_NEAR(pose.p.y, 0.0f, 1e-3);
}

TEST_F(KitTest, QueriesAnswerAsGeometrySays)
{
    Actor* statics = scene->CreateStaticActor(Pose{});
    Shape* sphere = statics->CreateShape(Geometry::Sphere(1.0f), material, At(0, 0, 5));
    Shape* box = statics->CreateShape(Geometry::Box({1, 1, 1}), material, At(0, 0, 10));
    Shape* trigger = statics->CreateShape(Geometry::Sphere(0.5f), material, At(0, 0, 2));
    trigger->SetFlags(false, true, true);

    struct Row
    {
        Vec3 origin, direction;
        float distance;
        size_t hits;
        float firstDistance;
    };
    const Row rows[] = {
        {{0, 0, 0}, {0, 0, 1}, 100.0f, 3, 1.5f}, // trigger, sphere, box in candidate order
        {{0, 0, 0}, {0, 0, 1}, 3.0f, 1, 1.5f},   // only the trigger within reach
        {{0, 3, 0}, {0, 0, 1}, 100.0f, 0, 0.0f}, // passes above everything
        {{0, 0, 20}, {0, 0, -1}, 100.0f, 3, 0.0f},
    };
    std::vector<QueryHit> hits;
    for (const Row& row : rows)
    {
        scene->Raycast(row.origin, row.direction, row.distance, false, nullptr, hits);
        ASSERT_EQ(hits.size(), row.hits);
        for (const QueryHit& hit : hits)
        {
            // Analytic distances: the sphere's surface at 4 (from 0) or 14 (from 20), the box at 9 or 9.
            float expected = hit.shape == sphere ? (row.origin.z == 0 ? 4.0f : 14.0f)
                             : hit.shape == box  ? (row.origin.z == 0 ? 9.0f : 9.0f)
                                                 : (row.origin.z == 0 ? 1.5f : 17.5f);
            EXPECT_NEAR(hit.distance, expected, 1e-3);
            EXPECT_NEAR(hit.normal.z, -row.direction.z, 1e-3);
        }
    }
    // The filter removes the trigger; a sweep of a sphere stops a radius earlier.
    scene->Raycast(
        {0, 0, 0}, {0, 0, 1}, 100.0f, false, [&](const Shape& s) { return !s.IsTrigger(); }, hits);
    ASSERT_EQ(hits.size(), 2u);
    scene->Sweep(
        Geometry::Sphere(0.5f), At(0, 0, 0), {0, 0, 1}, 100.0f, true,
        [&](const Shape& s) { return s.GetId() == sphere->GetId(); }, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 3.5f, 2e-2);
    // Starting inside the box: a distance-0 hit when asked.
    scene->Sweep(
        Geometry::Sphere(0.5f), At(0, 0, 10), {0, 0, 1}, 100.0f, true,
        [&](const Shape& s) { return &s == box; }, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].distance, 0.0f);
    std::vector<Shape*> overlapping;
    scene->Overlap(Geometry::Sphere(1.2f), At(0, 0, 3.5f), nullptr, overlapping);
    EXPECT_EQ(overlapping.size(), 2u); // the trigger (reaches 2.5) and the sphere (from 4)
    scene->Overlap(Geometry::Box({0.1f, 0.1f, 0.1f}), At(0, 5, 0), nullptr, overlapping);
    EXPECT_TRUE(overlapping.empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    scene->Raycast({nan, 0, 0}, {0, 0, 1}, 1.0f, false, nullptr, hits);
    scene->Raycast({0, 0, 0}, {0, 0, 2}, 1.0f, false, nullptr, hits);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(gReports.size(), 2u);
}

TEST_F(KitTest, ControllerClimbsStepsSlidesAlongWallsAndRefusesBadSizes)
{
    Floor(); // top at y = 0.5
    Actor* statics = scene->CreateStaticActor(Pose{});
    Shape* stair =
        statics->CreateShape(Geometry::Box({0.5f, 0.1f, 2}), material, At(2, 0.6f, 0)); // top at 0.7
    Shape* wall = statics->CreateShape(Geometry::Box({0.1f, 2, 5}), material, At(-2, 2, 0));
    ControllerDesc desc;
    desc.position = Vec3{0, 0.5f + 0.08f + 0.3f + 0.7f, 0}; // resting on the floor (skin apart)
    desc.radius = 0.3f;
    desc.height = 1.4f;
    desc.material = material;
    Controller* controller = Controller::Create(*scene, desc);
    ASSERT_NE(controller, nullptr);
    std::vector<ControllerHit> hits;
    // Falling onto the floor: grounded, one hit on the floor.
    uint32_t flags = controller->Move(Vec3{0, -0.5f, 0}, 0.001f, nullptr, hits);
    EXPECT_EQ(flags, kControllerDown);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(controller->GetPosition().y, 1.58f, 0.02f);
    // Walking onto the stair (0.2 high, below the step offset) lifts the capsule onto it.
    for (int i = 0; i < 20; ++i)
        controller->Move(Vec3{0.1f, -0.05f, 0}, 0.001f, nullptr, hits);
    EXPECT_NEAR(controller->GetPosition().y, 0.7f + 0.08f + 1.0f, 0.05f);
    EXPECT_NEAR(controller->GetPosition().x, 2.0f, 0.05f);
    // Walking diagonally into the wall slides along it.
    controller->SetPosition(Vec3{0, 1.58f, 0});
    for (int i = 0; i < 30; ++i)
        flags = controller->Move(Vec3{-0.1f, 0, 0.1f}, 0.001f, nullptr, hits);
    EXPECT_NE(flags & kControllerSides, 0u);
    EXPECT_GT(controller->GetPosition().x, -2.0f + 0.1f + 0.3f);
    EXPECT_GT(controller->GetPosition().z, 2.0f);
    EXPECT_EQ(hits[0].shape, wall);
    // Below the minimum distance nothing moves.
    Vec3 before = controller->GetPosition();
    EXPECT_EQ(controller->Move(Vec3{0.0005f, 0, 0}, 0.001f, nullptr, hits), 0u);
    EXPECT_EQ(controller->GetPosition().x, before.x);
    (void)stair;
    controller->Release();

    ControllerDesc bad = desc;
    bad.stepOffset = 5.0f; // higher than the capsule
    EXPECT_EQ(Controller::Create(*scene, bad), nullptr);
    bad = desc;
    bad.contactOffset = 0.0f;
    EXPECT_EQ(Controller::Create(*scene, bad), nullptr);
}

TEST(KitGeometryQueries, PenetrationAndClosestPointsMatchTheGeometry)
{
    struct Row
    {
        Geometry a;
        Vec3 at;
        Geometry b;
        bool overlap;
        float depth;
    };
    const Row rows[] = {
        {Geometry::Sphere(1), {1.5f, 0, 0}, Geometry::Sphere(1), true, 0.5f},
        {Geometry::Sphere(1), {2.5f, 0, 0}, Geometry::Sphere(1), false, 0.0f},
        {Geometry::Box({1, 1, 1}), {0, 1.8f, 0}, Geometry::Box({1, 1, 1}), true, 0.2f},
        {Geometry::Sphere(0.5f), {1.2f, 0, 0}, Geometry::Capsule(0.5f, 1.0f, 0), true, 0.8f},
        {Geometry::Sphere(0.5f), {0, 0, 1.2f}, Geometry::Capsule(0.5f, 1.0f, 0), false, 0.0f},
    };
    for (const Row& row : rows)
    {
        Vec3 direction;
        float depth = 0;
        bool overlap = ComputePenetration(row.a, Pose{row.at, Quat{}}, row.b, Pose{}, direction, depth);
        EXPECT_EQ(overlap, row.overlap);
        if (row.overlap)
        {
            EXPECT_NEAR(depth, row.depth, 2e-3);
            // The direction moves a away from b.
            EXPECT_GT(direction.x * row.at.x + direction.y * row.at.y + direction.z * row.at.z, 0.0f);
        }
    }
    Vec3 closest;
    ASSERT_TRUE(ClosestPoint(Geometry::Sphere(1), Pose{}, Vec3{3, 0, 0}, closest));
    EXPECT_NEAR(closest.x, 1.0f, 1e-3);
    // Off a face (Bullet rounds a box's corners by its small margin, so corners are not asked).
    ASSERT_TRUE(ClosestPoint(Geometry::Box({1, 2, 3}), Pose{}, Vec3{0.5f, 5, 1}, closest));
    EXPECT_NEAR(closest.x, 0.5f, 1e-3);
    EXPECT_NEAR(closest.y, 2.0f, 1e-3);
    EXPECT_NEAR(closest.z, 1.0f, 1e-3);
    EXPECT_FALSE(ClosestPoint(Geometry::Box({1, 2, 3}), Pose{}, Vec3{0.5f, 0, 0}, closest)); // inside
    EXPECT_EQ(closest.x, 0.5f);
}
