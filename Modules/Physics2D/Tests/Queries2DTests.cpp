// Queries on the 2D world: ray casts with their filters, start-inside hits and infinite distances, 3D
// rays through the 2D world, point overlaps, and the two particle services.
#include <cmath>
#include <limits>
#include <vector>
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class Queries2DTests : public Physics2DSceneTest
{
  protected:
    BoxCollider2D* Box(const char* name, const Vector3f& position, bool trigger = false, int layer = 0)
    {
        GameObject* object = NewGameObject(name, position);
        object->SetLayer(layer);
        BoxCollider2D* box = Add<BoxCollider2D>(*object);
        box->SetIsTrigger(trigger);
        return box;
    }
    std::vector<RaycastHit2D> Cast(Vector2f origin, Vector2f direction, float distance,
                                   const ContactFilter2D& filter, int capacity = 16)
    {
        std::vector<RaycastHit2D> hits(capacity);
        hits.resize(manager().GetQuery().Raycast(origin, direction, distance, filter, nullptr, false,
                                                 hits.data(), capacity));
        return hits;
    }
    static std::vector<std::string> Names(const std::vector<RaycastHit2D>& hits)
    {
        std::vector<std::string> names;
        for (const RaycastHit2D& hit : hits)
            names.push_back(hit.collider->GetGameObject().GetName());
        return names;
    }
};

TEST_F(Queries2DTests, RaysReportEachColliderOnceInOrderOfFraction)
{
    Box("Far", Vector3f(6.0f, 0.0f, 0.0f));
    Box("Near", Vector3f(3.0f, 0.0f, 0.0f));
    // An edge across the ray: two chains (one each way), one collider.
    GameObject* wall = NewGameObject("Wall", Vector3f(9.0f, 0.0f, 0.0f));
    const Vector2f points[] = {Vector2f(0.0f, -2.0f), Vector2f(0.0f, 2.0f)};
    Add<EdgeCollider2D>(*wall)->SetPoints(points, 2);

    const std::vector<RaycastHit2D> hits =
        Cast(Vector2f(0, 0), Vector2f(2, 0), 20.0f, ContactFilter2D::NoFilter());
    ASSERT_EQ((std::vector<std::string>{"Near", "Far", "Wall"}), Names(hits));
    EXPECT_NEAR(2.5f, hits[0].distance, 1e-5f) << "ray casts meet the outline, not the skin";
    EXPECT_NEAR(hits[0].distance / 20.0f, hits[0].fraction, 1e-6f);
    EXPECT_EQ(Vector2f(-1.0f, 0.0f), hits[0].normal);
    EXPECT_EQ(1u, Cast(Vector2f(0, 0), Vector2f(1, 0), 20.0f, ContactFilter2D::NoFilter(), 1).size());

    // Infinite distance: the fraction is the distance along the ray.
    const std::vector<RaycastHit2D> endless = Cast(
        Vector2f(0, 0), Vector2f(1, 0), std::numeric_limits<float>::infinity(), ContactFilter2D::NoFilter());
    ASSERT_EQ(3u, endless.size());
    EXPECT_NEAR(endless[2].distance, endless[2].fraction, 1e-2f);
    EXPECT_NEAR(9.0f, endless[2].distance, 1e-3f);
}

TEST_F(Queries2DTests, FiltersSelectTriggersLayersDepthsAndNormals)
{
    Box("Trigger", Vector3f(3.0f, 0.0f, 0.0f), true);
    Box("Layer5", Vector3f(6.0f, 0.0f, 2.0f), false, 5);
    Box("Plain", Vector3f(9.0f, 0.0f, -2.0f));
    struct Row
    {
        const char* name;
        bool useTriggers;
        bool queriesHitTriggers;
        void (*edit)(ContactFilter2D&);
        std::vector<std::string> expected;
    } const rows[] = {
        {"triggers wanted and allowed", true, true, [](ContactFilter2D&) {}, {"Trigger", "Layer5", "Plain"}},
        {"triggers not wanted", false, true, [](ContactFilter2D&) {}, {"Layer5", "Plain"}},
        {"triggers not allowed", true, false, [](ContactFilter2D&) {}, {"Layer5", "Plain"}},
        {"layer 5 only",
         true,
         true,
         [](ContactFilter2D& f)
         {
             f.m_UseLayerMask = true;
             f.m_LayerMask = 1 << 5;
         },
         {"Layer5"}},
        {"depth 1 to 3",
         true,
         true,
         [](ContactFilter2D& f)
         {
             f.m_UseDepth = true;
             f.m_MinDepth = 3;
             f.m_MaxDepth = 1;
         },
         {"Layer5"}},
        {"outside depth 1 to 3",
         true,
         true,
         [](ContactFilter2D& f)
         {
             f.m_UseDepth = f.m_UseOutsideDepth = true;
             f.m_MinDepth = 1;
             f.m_MaxDepth = 3;
         },
         {"Trigger", "Plain"}},
        {"normals facing left (180°)",
         true,
         true,
         [](ContactFilter2D& f)
         {
             f.m_UseNormalAngle = true;
             f.m_MinNormalAngle = 170;
             f.m_MaxNormalAngle = 190;
         },
         {"Trigger", "Layer5", "Plain"}},
        {"normals facing up",
         true,
         true,
         [](ContactFilter2D& f)
         {
             f.m_UseNormalAngle = true;
             f.m_MinNormalAngle = 80;
             f.m_MaxNormalAngle = 100;
         },
         {}},
        {"outside the left-facing normals",
         true,
         true,
         [](ContactFilter2D& f)
         {
             f.m_UseNormalAngle = f.m_UseOutsideNormalAngle = true;
             f.m_MinNormalAngle = 170;
             f.m_MaxNormalAngle = 190;
         },
         {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        settings().SetQueriesHitTriggers(row.queriesHitTriggers);
        ContactFilter2D filter;
        filter.m_UseTriggers = row.useTriggers;
        row.edit(filter);
        EXPECT_EQ(row.expected, Names(Cast(Vector2f(0, 0), Vector2f(1, 0), 20.0f, filter)));
    }

    ContactFilter2D angles;
    angles.m_MinNormalAngle = -10.0f;
    angles.m_MaxNormalAngle = 400.0f;
    angles.Normalize();
    EXPECT_EQ(0.0f, angles.m_MinNormalAngle);
    EXPECT_EQ(359.9999f, angles.m_MaxNormalAngle);
    angles.m_MinDepth = -std::numeric_limits<float>::infinity();
    angles.m_MaxDepth = std::numeric_limits<float>::infinity();
    angles.Normalize();
    EXPECT_EQ(-std::numeric_limits<float>::max(), angles.m_MinDepth);
    EXPECT_EQ(std::numeric_limits<float>::max(), angles.m_MaxDepth);
}

TEST_F(Queries2DTests, RaysStartingInsideReportTheCollidersAroundTheOriginFirst)
{
    Box("Deep", Vector3f(0.0f, 0.0f, 4.0f));
    Box("Shallow", Vector3f(0.25f, 0.0f, -1.0f));
    Box("Ahead", Vector3f(5.0f, 0.0f, 0.0f));
    const std::vector<RaycastHit2D> zero =
        Cast(Vector2f(0.1f, 0.0f), Vector2f(1, 0), 0.0f, ContactFilter2D::NoFilter());
    ASSERT_EQ((std::vector<std::string>{"Shallow", "Deep"}), Names(zero)) << "depth order";
    EXPECT_EQ(0.0f, zero[0].fraction);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), zero[0].normal);
    EXPECT_EQ(Vector2f(0.1f, 0.0f), zero[0].point);

    const std::vector<RaycastHit2D> along =
        Cast(Vector2f(0.1f, 0.0f), Vector2f(1, 0), 10.0f, ContactFilter2D::NoFilter());
    EXPECT_EQ((std::vector<std::string>{"Shallow", "Deep", "Ahead"}), Names(along));
    EXPECT_EQ(Vector2f(-1.0f, 0.0f), along[0].normal);

    settings().SetQueriesStartInColliders(false);
    EXPECT_EQ((std::vector<std::string>{"Ahead"}),
              Names(Cast(Vector2f(0.1f, 0.0f), Vector2f(1, 0), 10.0f, ContactFilter2D::NoFilter())));
}

TEST_F(Queries2DTests, NonFiniteArgumentsAnswerNothing)
{
    Box("Box", Vector3f(0.0f, 0.0f, 0.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(1u, Cast(Vector2f(0, 0), Vector2f(1, 0), 1.0f, ContactFilter2D::NoFilter()).size());
    EXPECT_TRUE(Cast(Vector2f(nan, 0), Vector2f(1, 0), 1.0f, ContactFilter2D::NoFilter()).empty());
    EXPECT_TRUE(Cast(Vector2f(0, 0), Vector2f(inf, 0), 1.0f, ContactFilter2D::NoFilter()).empty());
    EXPECT_TRUE(Cast(Vector2f(0, 0), Vector2f(1, 0), nan, ContactFilter2D::NoFilter()).empty());
    std::vector<Collider2D*> colliders;
    EXPECT_EQ(0, manager().GetQuery().OverlapPoint(Vector2f(nan, nan), ContactFilter2D::NoFilter(), nullptr,
                                                   colliders));
    std::vector<RaycastHit2D> hits;
    EXPECT_EQ(0, manager().GetQuery().GetRayIntersectionAll(Vector3f(0, 0, nan), Vector3f(0, 0, 1), 100.0f,
                                                            -1, hits));
    EXPECT_EQ(
        0, manager().GetQuery().GetRayIntersectionAll(Vector3f(0, 0, -10), Vector3f(0, 0, 1), nan, -1, hits));
    EXPECT_TRUE(Cast(Vector2f(0, 0), Vector2f(1, 0), 1.0f, ContactFilter2D::NoFilter(), 0).empty());
}

TEST_F(Queries2DTests, ThreeDimensionalRaysMeetCollidersInTheOrderOfTheirPlanes)
{
    Box("AtZ5", Vector3f(0.0f, 0.0f, 5.0f));
    Box("AtZ1", Vector3f(0.0f, 0.0f, 1.0f));
    Box("Beside", Vector3f(3.0f, 0.0f, 2.0f));
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(2, manager().GetQuery().GetRayIntersectionAll(Vector3f(0.1f, 0.1f, -10.0f), Vector3f(0, 0, 1),
                                                            100.0f, -1, hits));
    EXPECT_EQ((std::vector<std::string>{"AtZ1", "AtZ5"}), Names(hits));
    EXPECT_NEAR(11.0f, hits[0].distance, 1e-5f);
    EXPECT_NEAR(0.11f, hits[0].fraction, 1e-6f);
    // From the far side the order turns round; a slanted ray meets only what it passes through.
    ASSERT_EQ(2, manager().GetQuery().GetRayIntersectionAll(Vector3f(0.1f, 0.1f, 10.0f), Vector3f(0, 0, -1),
                                                            100.0f, -1, hits));
    EXPECT_EQ((std::vector<std::string>{"AtZ5", "AtZ1"}), Names(hits));
    ASSERT_EQ(1, manager().GetQuery().GetRayIntersectionAll(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.5f, 0, 1),
                                                            100.0f, -1, hits));
    EXPECT_EQ((std::vector<std::string>{"Beside"}), Names(hits));
    RaycastHit2D nearest;
    EXPECT_FALSE(manager().GetRayIntersection(Vector3f(0, 0, -10), Vector3f(1, 0, 0), 100.0f, -1, nearest))
        << "parallel";
    ASSERT_TRUE(
        manager().GetRayIntersection(Vector3f(0.1f, 0.1f, -10.0f), Vector3f(0, 0, 1), 100.0f, -1, nearest));
    EXPECT_EQ(hits.empty() ? nullptr : manager().GetHitGameObject(nearest.collider),
              nearest.collider->GetGameObjectPtr());
}

TEST_F(Queries2DTests, ParticlesCollideWithShapesAndPushDynamicBodies)
{
    Box("Floor", Vector3f(0.0f, -0.5f, 0.0f))->SetSize(Vector2f(10.0f, 1.0f));
    GameObject* crate = NewGameObject("Crate", Vector3f(5.0f, 2.0f, 0.0f));
    Rigidbody2D* crateBody = Add<Rigidbody2D>(*crate);
    crateBody->SetGravityScale(0.0f);
    Add<BoxCollider2D>(*crate);
    crateBody->SetAsleep(true);

    ParticleBlock2D block = {};
    const float lanes[4][5] = {
        // old x, old y, new x, new y, radius
        {0.0f, 1.0f, 0.0f, -1.0f, 0.1f},  // falls onto the floor
        {3.0f, 2.0f, 4.8f, 2.0f, 0.1f},   // flies into the crate
        {-3.0f, 3.0f, -3.0f, 2.0f, 0.1f}, // misses everything
        {0.0f, 1.0f, 0.0f, -1.0f, 0.1f},  // an empty lane
    };
    for (int lane = 0; lane < 4; ++lane)
    {
        block.index[lane] = lane == 3 ? 99 : lane;
        block.oldX[lane] = lanes[lane][0];
        block.oldY[lane] = lanes[lane][1];
        block.oldZ[lane] = 0.5f;
        block.newX[lane] = lanes[lane][2];
        block.newY[lane] = lanes[lane][3];
        block.radius[lane] = lanes[lane][4];
    }
    ParticleCollisionParameters2D parameters;
    parameters.maxCandidates = 16;
    parameters.colliderForce = 2.0f;
    parameters.collideWithDynamic = true;
    std::vector<ParticleCollision2D> collisions;
    std::vector<ParticleForce2D> forces;
    manager().FindParticleCollisions(0.02f, &block, 1, 3, parameters, collisions, forces);
    ASSERT_EQ(2u, collisions.size());
    EXPECT_EQ(0.0f, collisions[0].particleIndex);
    EXPECT_NEAR(1.0f, collisions[0].normal.y, 1e-4f);
    EXPECT_NEAR(0.1f, collisions[0].position.y, 0.02f) << "resting on the floor's surface";
    EXPECT_EQ(0.5f, collisions[0].position.z);
    EXPECT_EQ(Vector3f(0.0f, -1.0f, 0.0f), collisions[0].direction);
    EXPECT_EQ(1.0f, collisions[1].particleIndex);
    EXPECT_NEAR(-1.0f, collisions[1].normal.x, 1e-4f);
    EXPECT_EQ(crateBody->GetInstanceID(), collisions[1].rigidbodyInstanceID);
    ASSERT_EQ(1u, forces.size()) << "only the dynamic crate is pushed";
    EXPECT_EQ(crateBody, forces[0].rigidbody);
    EXPECT_NEAR(2.0f, forces[0].force.x, 1e-5f);

    manager().ApplyParticleForces(forces.data(), static_cast<int>(forces.size()));
    EXPECT_FALSE(crateBody->IsSleeping());
    RunFrame();
    EXPECT_GT(crateBody->GetVelocity().x, 0.0f);

    // Without dynamic bodies and with no candidates allowed.
    collisions.clear();
    forces.clear();
    parameters.collideWithDynamic = false;
    manager().FindParticleCollisions(0.02f, &block, 1, 3, parameters, collisions, forces);
    EXPECT_EQ(1u, collisions.size());
    parameters.maxCandidates = 0;
    collisions.clear();
    manager().FindParticleCollisions(0.02f, &block, 1, 3, parameters, collisions, forces);
    EXPECT_TRUE(collisions.empty());
}

TEST_F(Queries2DTests, ParticleTriggerHitsMarkLanesInsideOrCrossing)
{
    BoxCollider2D* box = Box("Zone", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* sensor = Box("Sensor", Vector3f(10.0f, 0.0f, 0.0f), true);
    ParticleTriggerBlock2D block = {};
    const float lanes[4][4] = {{0.1f, 0.1f, 3.0f, 3.0f},
                               {-3.0f, 0.0f, 3.0f, 0.0f},
                               {-3.0f, 3.0f, 3.0f, 3.0f},
                               {10.0f, 0.0f, 10.0f, 0.0f}};
    for (int lane = 0; lane < 4; ++lane)
    {
        block.index[lane] = lane;
        block.previousX[lane] = lanes[lane][0];
        block.previousY[lane] = lanes[lane][1];
        block.newX[lane] = lanes[lane][2];
        block.newY[lane] = lanes[lane][3];
    }
    manager().FindParticleTriggerHits(&block, 1, {box, sensor});
    EXPECT_EQ(1, block.inside[0]) << "starts inside";
    EXPECT_EQ(1, block.inside[1]) << "crosses";
    EXPECT_EQ(0, block.inside[2]) << "passes by";
    EXPECT_EQ(0, block.inside[3]) << "triggers do not count";
}
} // namespace
