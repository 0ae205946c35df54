// Scenes stepped by the player loop on the virtual clock, compared step by step with plain Box2D worlds
// built in the test from the same literal inputs.
#include <box2d/box2d.h>
#include <cmath>
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The reference: the same bodies as plain Box2D with the engine's defaults written out (friction 0.4,
// restitution 0, restitution threshold 1, angular damping 0.05, polygon skin 0.01, 8 and 3 iterations).
struct ReferenceWorld
{
    b2World world{b2Vec2(0.0f, -9.81f)};

    b2Body* AddBody(b2BodyType type, b2Vec2 position, float angleRadians)
    {
        b2BodyDef definition;
        definition.type = type;
        definition.position = position;
        definition.angle = angleRadians;
        definition.angularDamping = 0.05f;
        definition.awake = type != b2_staticBody;
        return world.CreateBody(&definition);
    }
    void AddFixture(b2Body* body, const b2Shape& shape)
    {
        b2FixtureDef definition;
        definition.shape = &shape;
        definition.density = 1.0f;
        definition.friction = 0.4f;
        definition.restitution = 0.0f;
        definition.restitutionThreshold = 1.0f;
        body->CreateFixture(&definition);
    }
    void Step() { world.Step(kFixedStep2D, 8, 3); }
};

void ExpectSamePose(GameObject& gameObject, const b2Body& body, int step)
{
    const Vector3f position = TransformOf(gameObject).GetPosition();
    const float angle = ZAngleOfRotation(TransformOf(gameObject).GetRotation());
    EXPECT_NEAR(body.GetPosition().x, position.x, 1e-5f) << gameObject.GetName() << " step " << step;
    EXPECT_NEAR(body.GetPosition().y, position.y, 1e-5f) << gameObject.GetName() << " step " << step;
    EXPECT_NEAR(std::remainder(body.GetAngle() - angle, 2.0f * b2_pi), 0.0f, 1e-5f)
        << gameObject.GetName() << " step " << step;
}

using Physics2DSceneTests = Physics2DSceneTest;

TEST_F(Physics2DSceneTests, BodiesOfEachShapeFallOntoGroundLikePlainBox2D)
{
    // Ground: a static box collider without rigid body (ground body), wide and thin.
    GameObject* ground = NewGameObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
    Add<BoxCollider2D>(*ground)->SetSize(Vector2f(40.0f, 1.0f));
    // A tilted box, a circle, a capsule and a slope edge, each on a dynamic rigid body.
    GameObject* box = NewGameObject("Box", Vector3f(-4.0f, 3.0f, 0.0f), 20.0f);
    Add<Rigidbody2D>(*box);
    Add<BoxCollider2D>(*box)->SetSize(Vector2f(1.0f, 0.5f));
    GameObject* circle = NewGameObject("Circle", Vector3f(0.0f, 2.0f, 0.0f));
    Add<Rigidbody2D>(*circle);
    Add<CircleCollider2D>(*circle)->SetRadius(0.25f);
    GameObject* capsule = NewGameObject("Capsule", Vector3f(4.0f, 4.0f, 0.0f), -35.0f);
    Add<Rigidbody2D>(*capsule);
    Add<CapsuleCollider2D>(*capsule)->SetSize(Vector2f(0.5f, 1.5f));
    GameObject* slope = NewGameObject("Slope", Vector3f(8.0f, 0.0f, 0.0f));
    EdgeCollider2D* edge = Add<EdgeCollider2D>(*slope);
    const Vector2f slopePoints[] = {Vector2f(-1.0f, 2.0f), Vector2f(1.0f, 0.0f)};
    ASSERT_TRUE(edge->SetPoints(slopePoints, 2));
    GameObject* slider = NewGameObject("Slider", Vector3f(7.5f, 2.5f, 0.0f));
    Add<Rigidbody2D>(*slider);
    Add<CircleCollider2D>(*slider)->SetRadius(0.2f);

    ReferenceWorld reference;
    b2Body* refGround = reference.AddBody(b2_staticBody, b2Vec2(0.0f, 0.0f), 0.0f);
    b2PolygonShape groundShape;
    groundShape.SetAsBox(20.0f, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
    reference.AddFixture(refGround, groundShape);
    b2Vec2 chainPoints[] = {b2Vec2(7.0f, 2.0f), b2Vec2(9.0f, 0.0f)};
    for (int direction = 0; direction < 2; ++direction)
    {
        b2ChainShape chain;
        const b2Vec2 a = chainPoints[direction == 0 ? 0 : 1];
        const b2Vec2 b = chainPoints[direction == 0 ? 1 : 0];
        const b2Vec2 points[] = {a, b};
        chain.CreateChain(points, 2, a + (a - b), b + (b - a));
        reference.AddFixture(refGround, chain);
    }
    b2Body* refBox = reference.AddBody(b2_dynamicBody, b2Vec2(-4.0f, 3.0f), 20.0f * 0.017453292f);
    b2PolygonShape boxShape;
    boxShape.SetAsBox(0.5f, 0.25f);
    reference.AddFixture(refBox, boxShape);
    b2Body* refCircle = reference.AddBody(b2_dynamicBody, b2Vec2(0.0f, 2.0f), 0.0f);
    b2CircleShape circleShape;
    circleShape.m_radius = 0.25f;
    reference.AddFixture(refCircle, circleShape);
    b2Body* refSlider = reference.AddBody(b2_dynamicBody, b2Vec2(7.5f, 2.5f), 0.0f);
    b2CircleShape sliderShape;
    sliderShape.m_radius = 0.2f;
    reference.AddFixture(refSlider, sliderShape);
    // The engine's masses: 1 (the stored mass) with the inertia scaled from the shape's.
    for (b2Body* body : {refBox, refCircle, refSlider})
    {
        b2MassData data;
        body->GetMassData(&data);
        const float inertiaAboutCentre = data.I - data.mass * b2Dot(data.center, data.center);
        data.I = inertiaAboutCentre / data.mass;
        data.mass = 1.0f;
        body->SetMassData(&data);
    }

    const float capsuleAngle = -35.0f * 0.017453292f;
    b2Body* refCapsule = reference.AddBody(b2_dynamicBody, b2Vec2(4.0f, 4.0f), capsuleAngle);
    b2PolygonShape capsuleShape; // a segment of half length 0.5 swept by radius 0.25
    const b2Vec2 ends[] = {b2Vec2(0.0f, -0.5f), b2Vec2(0.0f, 0.5f)};
    capsuleShape.m_count = 2;
    capsuleShape.m_vertices[0] = ends[0];
    capsuleShape.m_vertices[1] = ends[1];
    capsuleShape.m_normals[0] = b2Vec2(1.0f, 0.0f);
    capsuleShape.m_normals[1] = b2Vec2(-1.0f, 0.0f);
    capsuleShape.m_centroid = b2Vec2(0.0f, 0.0f);
    capsuleShape.m_radius = 0.25f;
    b2FixtureDef capsuleFixture;
    capsuleFixture.shape = &capsuleShape;
    capsuleFixture.density = 0.0f; // the library cannot weigh a two-vertex polygon
    capsuleFixture.friction = 0.4f;
    capsuleFixture.restitutionThreshold = 1.0f;
    refCapsule->CreateFixture(&capsuleFixture);
    {
        // Capsule mass from its formula: rectangle 2·L·r with inertia A·(L² + r²)/12, discs π·r² with
        // A·(L²/4 + r²/2); scaled to the stored mass 1.
        const float L = 1.0f, r = 0.25f;
        const float rectangle = 2.0f * L * r, disc = b2_pi * r * r;
        const float area = rectangle + disc;
        const float inertia = rectangle * (L * L + r * r) / 12.0f + disc * (L * L / 4.0f + r * r / 2.0f);
        b2MassData data;
        data.mass = 1.0f;
        data.center.SetZero();
        data.I = inertia / area;
        refCapsule->SetMassData(&data);
    }

    int steps = 0;
    for (int frame = 0; frame < 150; ++frame)
    {
        const int frameSteps = RunFrame();
        for (int i = 0; i < frameSteps; ++i, ++steps)
            reference.Step();
        ExpectSamePose(*box, *refBox, steps);
        ExpectSamePose(*circle, *refCircle, steps);
        ExpectSamePose(*capsule, *refCapsule, steps);
        ExpectSamePose(*slider, *refSlider, steps);
        if (HasFailure())
            break;
    }
    EXPECT_GE(steps, 150);
    // Everything came to rest on the ground or slid down the slope.
    EXPECT_LT(TransformOf(*circle).GetPosition().y, 0.3f);
    EXPECT_GT(TransformOf(*slider).GetPosition().x, 8.0f);
}
} // namespace
