// Particle segments against the scene through IRaycast: where a particle meets a floor, triggers and
// skipped lanes, a start inside a collider, the forces on bodies, and the any-hit test against a list.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Public/IRaycast.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/Misc/ModuleInterfaces.h"

namespace
{
// Lane i moves from starts[i] to ends[i] with the radius; unused lanes sit far away.
ParticleSegmentGroupWithResult Group(std::initializer_list<std::pair<Vector3f, Vector3f>> lanes, float radius)
{
    ParticleSegmentGroupWithResult g{};
    int i = 0;
    for (int k = 0; k < 4; ++k)
    {
        g.index[k] = k;
        g.startX[k] = g.endX[k] = 1000.0f + k;
        g.startY[k] = g.endY[k] = 1000.0f;
        g.startZ[k] = g.endZ[k] = 1000.0f;
        g.radius[k] = radius;
        g.result[k] = -1;
    }
    for (const auto& [start, end] : lanes)
    {
        g.startX[i] = start.x, g.startY[i] = start.y, g.startZ[i] = start.z;
        g.endX[i] = end.x, g.endY[i] = end.y, g.endZ[i] = end.z;
        ++i;
    }
    return g;
}
} // namespace

class ParticleCollisionTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        manager = &InstallManager();
        raycast = GetIRaycast();
        ASSERT_NE(raycast, nullptr);
    }
    BoxCollider& Box(const char* name, const Vector3f& position, const Vector3f& size, bool body)
    {
        GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", "BoxCollider", nullptr);
        TransformOf(*gameObject).SetPosition(position);
        BoxCollider& box = *gameObject->QueryComponent<BoxCollider>();
        box.SetSize(size);
        if (body)
            AddComponentByName(*gameObject, "Rigidbody", nullptr);
        return box;
    }
    PhysicsManager* manager = nullptr;
    IRaycast* raycast = nullptr;
};

TEST_F(ParticleCollisionTest, ParticlesMeetTheFloorARadiusAboveItsTop)
{
    BoxCollider& floor = Box("Floor", Vector3f(0, 0, 0), Vector3f(20, 1, 20), false);
    Box("Zone", Vector3f(5, 1.5f, 0), Vector3f(2, 2, 2), false).SetIsTrigger(true);
    ParticleSegmentGroupWithResult group =
        Group({{Vector3f(0, 2, 0), Vector3f(0, 0, 0)},    // hits the floor
               {Vector3f(5, 3, 0), Vector3f(5, 2.0f, 0)}, // only through the trigger
               {Vector3f(-3, 2, 0), Vector3f(-3, 0, 0)}}, // beyond the particle count
              0.1f);
    group.index[2] = 7;
    ParticleCollisionParameters parameters;
    parameters.maxCandidates = 16;
    std::vector<ParticleCollision> collisions;
    std::vector<ParticleColliderForce> forces;
    raycast->CollideParticleSegments(0.02f, &group, 1, 5, parameters, collisions, forces);
    ASSERT_EQ(collisions.size(), 1u);
    const ParticleCollision& hit = collisions[0];
    EXPECT_EQ(hit.particleIndex, 0);
    EXPECT_NEAR(hit.contact.y, 0.5f + 0.1f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.direction.y, -1.0f, 1e-6f);
    EXPECT_EQ(hit.colliderInstanceID, floor.GetInstanceID());
    EXPECT_EQ(hit.bodyInstanceID, floor.GetInstanceID());
    EXPECT_TRUE(forces.empty());
    // No candidates allowed: nothing at all.
    parameters.maxCandidates = 0;
    collisions.clear();
    raycast->CollideParticleSegments(0.02f, &group, 1, 5, parameters, collisions, forces);
    EXPECT_TRUE(collisions.empty());
}

TEST_F(ParticleCollisionTest, ParticlesPushDynamicBodiesOnly)
{
    manager->SetGravity(Vector3f(0, 0, 0));
    struct Row
    {
        bool kinematic;
        float colliderForce;
        size_t forces;
    } rows[] = {{false, 2.0f, 1}, {true, 2.0f, 0}, {false, 0.0f, 0}};
    for (const Row& row : rows)
    {
        BoxCollider& crate = Box("Crate", Vector3f(0, 0, 0), Vector3f(1, 1, 1), true);
        crate.GetRigidbody()->SetIsKinematic(row.kinematic);
        ParticleSegmentGroupWithResult group = Group({{Vector3f(0, 2, 0), Vector3f(0, 0, 0)}}, 0.1f);
        ParticleCollisionParameters parameters;
        parameters.maxCandidates = 4;
        parameters.colliderForce = row.colliderForce;
        parameters.multiplyForceBySpeed = true;
        parameters.multiplyForceByAngle = true;
        std::vector<ParticleCollision> collisions;
        std::vector<ParticleColliderForce> forces;
        raycast->CollideParticleSegments(0.02f, &group, 1, 4, parameters, collisions, forces);
        ASSERT_EQ(collisions.size(), 1u);
        EXPECT_EQ(collisions[0].bodyInstanceID, crate.GetRigidbody()->GetInstanceID());
        ASSERT_EQ(forces.size(), row.forces);
        if (row.forces == 1)
        {
            // Speed 2 / 0.02 = 100, head-on: 2 x 100 straight down, at the contact.
            EXPECT_NEAR(forces[0].force.y, -200.0f, 1e-2f);
            raycast->ApplyCollisionForces(forces);
            manager->Simulate(0.02f);
            EXPECT_LT(crate.GetRigidbody()->GetVelocity().y, 0.0f);
        }
        crate.GetGameObject().SetActive(false);
    }
}

TEST_F(ParticleCollisionTest, AParticleStartingInsideReportsTheReversedPushOut)
{
    Box("Block", Vector3f(0, 0, 0), Vector3f(2, 2, 2), false);
    ParticleSegmentGroupWithResult group = Group({{Vector3f(0, 0.8f, 0), Vector3f(0.5f, 0.8f, 0)}}, 0.1f);
    ParticleCollisionParameters parameters;
    parameters.maxCandidates = 4;
    std::vector<ParticleCollision> collisions;
    std::vector<ParticleColliderForce> forces;
    raycast->CollideParticleSegments(0.02f, &group, 1, 4, parameters, collisions, forces);
    ASSERT_EQ(collisions.size(), 1u);
    // The way out is up (the top is nearest); the reported normal points the other way.
    EXPECT_NEAR(collisions[0].normal.y, -1.0f, 1e-3f);
}

TEST_F(ParticleCollisionTest, SegmentsAreTestedAgainstTheListedCollidersOnly)
{
    BoxCollider& listed = Box("Listed", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    Box("Unlisted", Vector3f(5, 0, 0), Vector3f(1, 1, 1), false);
    ParticleSegmentGroupWithResult group = Group({{Vector3f(0, 2, 0), Vector3f(0, -2, 0)},
                                                  {Vector3f(5, 2, 0), Vector3f(5, -2, 0)},
                                                  {Vector3f(0.7f, 2, 0), Vector3f(0.7f, -2, 0)}},
                                                 0.1f);
    raycast->IntersectSegmentsWithColliders(&group, 1, {&listed});
    EXPECT_EQ(group.result[0], 1);
    EXPECT_EQ(group.result[1], 0);
    EXPECT_EQ(group.result[2], 0);
    EXPECT_EQ(group.result[3], 0);
}
