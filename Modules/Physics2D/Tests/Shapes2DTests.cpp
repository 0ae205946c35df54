// The capsule shape against its formulas, and the shapes each collider kind builds from its fields, the
// transform's scale and the offset.
#include <box2d/box2d.h>
#include <cmath>
#include "Modules/Physics2D/Box2D/CapsuleShape2D.h"
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Public/Polygon2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
CapsuleShape2D MakeCapsule(b2Vec2 a, b2Vec2 b, float r)
{
    CapsuleShape2D capsule;
    capsule.Set(a, b, r);
    return capsule;
}

TEST(CapsuleShape2D, PointTestIsTheDistanceToTheSegment)
{
    const CapsuleShape2D capsule = MakeCapsule(b2Vec2(0, -1), b2Vec2(0, 1), 0.5f);
    b2Transform moved(b2Vec2(10.0f, 0.0f), b2Rot(0.5f * b2_pi)); // lying along x around (10, 0)
    struct Row
    {
        b2Vec2 point;
        bool inside;
    } const rows[] = {
        {b2Vec2(10.0f, 0.0f), true},  {b2Vec2(11.0f, 0.49f), true},  {b2Vec2(11.0f, 0.51f), false},
        {b2Vec2(11.49f, 0.0f), true}, {b2Vec2(11.51f, 0.0f), false}, {b2Vec2(8.6f, 0.3f), true},
        {b2Vec2(8.6f, 0.4f), false},  {b2Vec2(10.0f, -0.5f), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.inside, capsule.TestPoint(moved, row.point)) << row.point.x << ", " << row.point.y;
    // Equal ends: a disc.
    const CapsuleShape2D disc = MakeCapsule(b2Vec2(1, 1), b2Vec2(1, 1), 0.5f);
    EXPECT_TRUE(disc.TestPoint(b2Transform(b2Vec2_zero, b2Rot(0)), b2Vec2(1.3f, 1.3f)));
    EXPECT_FALSE(disc.TestPoint(b2Transform(b2Vec2_zero, b2Rot(0)), b2Vec2(1.4f, 1.4f)));
    b2AABB box;
    disc.ComputeAABB(&box, b2Transform(b2Vec2_zero, b2Rot(0)), 0);
    EXPECT_FLOAT_EQ(0.5f, box.lowerBound.x);
    EXPECT_FLOAT_EQ(1.5f, box.upperBound.y);
}

TEST(CapsuleShape2D, RayCastHitsTheSidesAndTheCaps)
{
    const CapsuleShape2D capsule = MakeCapsule(b2Vec2(0, -1), b2Vec2(0, 1), 0.5f);
    const b2Transform identity(b2Vec2_zero, b2Rot(0));
    struct Row
    {
        const char* name;
        b2Vec2 p1, p2;
        bool hit;
        float fraction;
        b2Vec2 normal;
    } const rows[] = {
        {"side from the right", b2Vec2(2, 0), b2Vec2(-2, 0), true, 0.375f, b2Vec2(1, 0)},
        {"side from the left", b2Vec2(-2, 0.5f), b2Vec2(2, 0.5f), true, 0.375f, b2Vec2(-1, 0)},
        {"top cap", b2Vec2(0, 3), b2Vec2(0, -3), true, (3.0f - 1.5f) / 6.0f, b2Vec2(0, 1)},
        {"bottom cap", b2Vec2(0, -3), b2Vec2(0, 0), true, 0.5f, b2Vec2(0, -1)},
        {"misses beside", b2Vec2(2, 0), b2Vec2(2, 5), false, 0, b2Vec2_zero},
        {"too short", b2Vec2(2, 0), b2Vec2(1, 0), false, 0, b2Vec2_zero},
        {"starts inside", b2Vec2(0, 0), b2Vec2(5, 0), false, 0, b2Vec2_zero},
        // Starting exactly r from the segment's line: no side test, and the caps are not in the way.
        {"along the side line", b2Vec2(0.5f, -3), b2Vec2(0.5f, 3), true, (3.0f - 1.0f) / 6.0f, b2Vec2(1, 0)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        b2RayCastInput input{row.p1, row.p2, 1.0f};
        b2RayCastOutput output{};
        ASSERT_EQ(row.hit, capsule.RayCast(&output, input, identity, 0));
        if (!row.hit)
            continue;
        EXPECT_NEAR(row.fraction, output.fraction, 1e-5f);
        EXPECT_NEAR(row.normal.x, output.normal.x, 1e-4f);
        EXPECT_NEAR(row.normal.y, output.normal.y, 1e-4f);
    }
}

TEST(CapsuleShape2D, MassFollowsTheRectangleAndDiscFormulas)
{
    struct Row
    {
        b2Vec2 a, b;
        float r, density;
    } const rows[] = {{b2Vec2(0, -1), b2Vec2(0, 1), 0.5f, 1.0f},
                      {b2Vec2(1, 1), b2Vec2(3, 2), 0.25f, 3.0f},
                      {b2Vec2(2, 2), b2Vec2(2, 2), 1.0f, 2.0f}};
    for (const Row& row : rows)
    {
        const CapsuleShape2D capsule = MakeCapsule(row.a, row.b, row.r);
        b2MassData data;
        capsule.ComputeMass(&data, row.density);
        const double L = std::hypot(double(row.b.x - row.a.x), double(row.b.y - row.a.y));
        const double r = row.r, d = row.density;
        const double rectangle = 2 * L * r, disc = 3.14159265358979 * r * r;
        const double mass = d * (rectangle + disc);
        const double cx = 0.5 * (row.a.x + row.b.x), cy = 0.5 * (row.a.y + row.b.y);
        const double inertia = d * rectangle * (L * L + r * r) / 12 + d * disc * (L * L / 4 + r * r / 2) +
                               mass * (cx * cx + cy * cy);
        EXPECT_NEAR(mass, data.mass, 1e-5 * mass);
        EXPECT_NEAR(cx, data.center.x, 1e-6);
        EXPECT_NEAR(cy, data.center.y, 1e-6);
        EXPECT_NEAR(inertia, data.I, 1e-5 * inertia);
        EXPECT_NEAR(rectangle + disc, ComputeShapeArea(capsule), 1e-5);
    }
}

TEST(CapsuleShape2D, ParallelCapsulesTouchWhenTheirSkinsOverlap)
{
    for (auto [distance, touching] : {std::pair{0.9f, true}, std::pair{1.1f, false}})
    {
        const CapsuleShape2D a = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
        const CapsuleShape2D b = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
        b2Manifold manifold;
        b2CollidePolygons(&manifold, &a, b2Transform(b2Vec2_zero, b2Rot(0)), &b,
                          b2Transform(b2Vec2(0, distance), b2Rot(0)));
        EXPECT_EQ(touching, manifold.pointCount > 0) << distance;
    }
}

TEST(ValidConvexPolygon2D, WeldedHullsOfThreeToEightPoints)
{
    const b2Vec2 square[] = {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(1, 1), b2Vec2(0, 1)};
    const b2Vec2 tiny[] = {b2Vec2(0, 0), b2Vec2(0.001f, 0), b2Vec2(0.001f, 0.001f), b2Vec2(0, 0.001f)};
    const b2Vec2 line[] = {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(2, 0), b2Vec2(3, 0)};
    const b2Vec2 nan[] = {b2Vec2(0, 0), b2Vec2(NAN, 0), b2Vec2(1, 1)};
    EXPECT_TRUE(IsValidConvexPolygon(square, 4, 6.25e-6f));
    EXPECT_FALSE(IsValidConvexPolygon(tiny, 4, 6.25e-6f));
    EXPECT_FALSE(IsValidConvexPolygon(line, 4, 6.25e-6f));
    EXPECT_FALSE(IsValidConvexPolygon(nan, 3, 6.25e-6f));
    EXPECT_FALSE(IsValidConvexPolygon(square, 2, 6.25e-6f));
}

using ColliderShapes2DTests = Physics2DSceneTest;

b2Vec2 WorldPoint(const b2Fixture* fixture, b2Vec2 local)
{
    return b2Mul(fixture->GetBody()->GetTransform(), local);
}

TEST_F(ColliderShapes2DTests, ShapesFollowScaleOffsetAndBody)
{
    // A box scaled (2, 1) with an offset, on its own rigid body rotated 90°.
    GameObject* boxObject = NewGameObject("Box", Vector3f(1.0f, 2.0f, 0.0f), 90.0f);
    TransformOf(*boxObject).SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    Add<Rigidbody2D>(*boxObject);
    BoxCollider2D* box = Add<BoxCollider2D>(*boxObject);
    box->SetOffset(Vector2f(0.5f, 0.0f));
    ASSERT_EQ(1u, box->GetFixtures().size());
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(box->GetFixtures()[0]->GetShape());
    ASSERT_EQ(4, polygon->m_count);
    b2AABB bounds;
    polygon->ComputeAABB(&bounds, b2Transform(b2Vec2_zero, b2Rot(0)), 0);
    // In the body frame: x from (0.5 - 0.5)·2 = 0 to (0.5 + 0.5)·2 = 2, y from -0.5 to 0.5 (plus the skin).
    EXPECT_NEAR(0.0f - 0.01f, bounds.lowerBound.x, 1e-5f);
    EXPECT_NEAR(2.0f + 0.01f, bounds.upperBound.x, 1e-5f);
    EXPECT_NEAR(-0.5f - 0.01f, bounds.lowerBound.y, 1e-5f);
    // In the world the box points up from the body.
    const b2Vec2 far = WorldPoint(box->GetFixtures()[0], b2Vec2(2.0f, 0.0f));
    EXPECT_NEAR(1.0f, far.x, 1e-5f);
    EXPECT_NEAR(4.0f, far.y, 1e-5f);

    // A circle on the same scale gets twice its radius; on a child of the rigid body it sits where the
    // child is, inside the parent's body.
    GameObject* childObject = NewGameObject("Child", Vector3f(1.0f, 5.0f, 0.0f));
    TransformOf(*childObject).SetParent(&TransformOf(*boxObject));
    TransformOf(*childObject).SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    CircleCollider2D* circle = Add<CircleCollider2D>(*childObject);
    ASSERT_EQ(1u, circle->GetFixtures().size());
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), circle->GetFixtures()[0]->GetBody());
    const b2CircleShape* disc = static_cast<const b2CircleShape*>(circle->GetFixtures()[0]->GetShape());
    EXPECT_NEAR(0.5f * 2.0f, disc->m_radius, 1e-5f) << "lossy scale (2, 1) from the parent";
    const b2Vec2 centre = WorldPoint(circle->GetFixtures()[0], disc->m_p);
    EXPECT_NEAR(1.0f, centre.x, 1e-4f);
    EXPECT_NEAR(5.0f, centre.y, 1e-4f);

    // Without rigid bodies anywhere: the ground body, world coordinates.
    GameObject* loose = NewGameObject("Loose", Vector3f(-3.0f, 0.0f, 0.0f));
    CircleCollider2D* looseCircle = Add<CircleCollider2D>(*loose);
    EXPECT_EQ(manager().GetGroundBody(), looseCircle->GetFixtures()[0]->GetBody());
    EXPECT_NEAR(-3.0f, static_cast<const b2CircleShape*>(looseCircle->GetFixtures()[0]->GetShape())->m_p.x,
                1e-6f);
}

TEST_F(ColliderShapes2DTests, DegenerateGeometryBuildsNoFixtures)
{
    GameObject* object = NewGameObject("Degenerate", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* box = Add<BoxCollider2D>(*object);
    box->SetSize(Vector2f(0.0f, 0.0f));
    EXPECT_EQ(Vector2f(0.0001f, 0.0001f), box->GetSize());
    EXPECT_TRUE(box->GetFixtures().empty());
    EXPECT_TRUE(box->IsShapeInvalid());

    CapsuleCollider2D* thin = Add<CapsuleCollider2D>(*object);
    thin->SetSize(Vector2f(0.004f, 1.0f));
    EXPECT_TRUE(thin->GetFixtures().empty()) << "radius 0.002 is refused";

    EdgeCollider2D* edge = Add<EdgeCollider2D>(*object);
    const Vector2f one[] = {Vector2f(0, 0)};
    EXPECT_FALSE(edge->SetPoints(one, 1));
    EXPECT_EQ(2u, edge->GetPoints().size());
    const Vector2f close[] = {Vector2f(0, 0), Vector2f(0.005f, 0), Vector2f(1, 0)};
    ASSERT_TRUE(edge->SetPoints(close, 3));
    ASSERT_EQ(2u, edge->GetFixtures().size()) << "one chain each way";
    const b2ChainShape* chain = static_cast<const b2ChainShape*>(edge->GetFixtures()[0]->GetShape());
    EXPECT_EQ(2, chain->m_count) << "the point within the weld distance is dropped";
}

TEST_F(ColliderShapes2DTests, CapsulesShorterThanWideBecomeTwoCloseCircles)
{
    GameObject* object = NewGameObject("Capsule", Vector3f(0.0f, 0.0f, 0.0f));
    CapsuleCollider2D* capsule = Add<CapsuleCollider2D>(*object);
    capsule->SetDirection(kCapsuleHorizontal2D);
    capsule->SetSize(Vector2f(1.0f, 2.0f));
    ASSERT_EQ(1u, capsule->GetFixtures().size());
    const CapsuleShape2D* shape = static_cast<const CapsuleShape2D*>(capsule->GetFixtures()[0]->GetShape());
    EXPECT_FLOAT_EQ(1.0f, shape->m_radius);
    EXPECT_NEAR(0.0001f, b2Distance(shape->GetVertex1(), shape->GetVertex2()), 1e-6f);
    EXPECT_NEAR(0.0f, shape->GetVertex1().x + shape->GetVertex2().x, 1e-6f);
}
} // namespace

namespace
{
// A capsule lying on an edge rests on the edge's skin plus its radius; each segment of a chain meets it
// as a two-vertex polygon.
TEST_F(ColliderShapes2DTests, CapsulesRestOnEdgesAtTheSumOfTheSkins)
{
    GameObject* floor = NewGameObject("Floor", Vector3f(0.0f, 0.0f, 0.0f));
    const Vector2f points[] = {Vector2f(-5.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(5.0f, 0.0f)};
    Add<EdgeCollider2D>(*floor)->SetPoints(points, 3);
    GameObject* capsuleObject = NewGameObject("Capsule", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody2D* body = Add<Rigidbody2D>(*capsuleObject);
    CapsuleCollider2D* capsule = Add<CapsuleCollider2D>(*capsuleObject);
    capsule->SetDirection(kCapsuleHorizontal2D);
    capsule->SetSize(Vector2f(2.0f, 0.5f));
    for (int frame = 0; frame < 100; ++frame)
        RunFrame();
    EXPECT_NEAR(0.25f + 0.01f, body->GetPosition().y, 0.01f);
    EXPECT_NEAR(0.0f, body->GetRotation(), 0.5f) << "lies flat across the middle vertex";
}
} // namespace

namespace
{
// "OnSetPolygon2D": a box takes the polygon's bounds, an edge its first path.
TEST_F(ColliderShapes2DTests, BoxesAndEdgesTakeAPolygonSentToThem)
{
    GameObject* object = NewGameObject("Shaped", Vector3f(0, 0, 0));
    BoxCollider2D* box = Add<BoxCollider2D>(*object);
    EdgeCollider2D* edge = Add<EdgeCollider2D>(*object);
    Polygon2D polygon;
    polygon.m_Paths = {{Vector2f(1, 1), Vector2f(3, 1), Vector2f(2, 4)},
                       {Vector2f(-1, 0), Vector2f(0, 0), Vector2f(0, 1)}};
    MessageData data;
    data.SetPointer(&polygon, kOnSetPolygon2D.parameterType);
    object->SendMessageToComponents(kOnSetPolygon2D, data);
    EXPECT_EQ(Vector2f(4.0f, 4.0f), box->GetSize());
    EXPECT_EQ(Vector2f(1.0f, 2.0f), box->GetOffset());
    EXPECT_EQ(polygon.m_Paths[0], edge->GetPoints());
}

// An ignored pair of colliders passes through each other.
TEST_F(ColliderShapes2DTests, IgnoredPairsDoNotCollide)
{
    GameObject* ground = NewGameObject("Ground", Vector3f(0, -0.5f, 0));
    BoxCollider2D* floor = Add<BoxCollider2D>(*ground);
    floor->SetSize(Vector2f(10, 1));
    GameObject* falling = NewGameObject("Falling", Vector3f(0, 1, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*falling);
    CircleCollider2D* circle = Add<CircleCollider2D>(*falling);
    manager().IgnoreColliderPair(floor, circle, true);
    EXPECT_TRUE(manager().IsColliderPairIgnored(circle, floor));
    for (int frame = 0; frame < 60; ++frame)
        RunFrame();
    EXPECT_LT(body->GetPosition().y, -1.0f) << "fell through the floor";
}
} // namespace
