// A controller's move gives its kinematic actor the velocity of the move for the next step, so bodies its
// capsule runs into (those its filter lets it pass) are pushed with that velocity.
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Platform/Kits/Physics/PhysicsKitController.h"

using namespace PhysicsKit;

TEST(KitControllerPush, MovesGiveTheActorTheirVelocityAndPushBodies)
{
    SceneDesc sceneDesc;
    sceneDesc.gravity = Vec3{0, 0, 0};
    Scene* scene = Scene::Create(sceneDesc);
    Material* material = CreateMaterial(0.0f, 0.0f, 0.0f);
    ControllerDesc desc;
    desc.position = Vec3{0, 0, 0};
    desc.radius = 0.3f;
    desc.height = 1.4f;
    desc.material = material;
    Controller* controller = Controller::Create(*scene, desc);
    ASSERT_NE(controller, nullptr);
    // A ball just ahead of the capsule; the move's filter lets the capsule pass it.
    Actor* ball = scene->CreateDynamicActor(Pose{Vec3{0.55f, 0, 0}, Quat{}});
    ball->CreateShape(Geometry::Sphere(0.2f), material, Pose{});
    ball->UpdateMassAndInertia(0.1f);
    QueryFilter passBall = [&](const Shape& shape) { return shape.GetActor() != ball; };
    std::vector<ControllerHit> hits;
    const float dt = 0.02f, speed = 2.0f;
    for (int step = 0; step < 5; ++step)
    {
        controller->Move(Vec3{speed * dt, 0, 0}, 0.0f, passBall, hits);
        // Queries see the new pose at once.
        EXPECT_NEAR(controller->GetActor()->GetGlobalPose().p.x, speed * dt * (step + 1), 1e-5f);
        ASSERT_TRUE(scene->Simulate(dt));
        EXPECT_NEAR(controller->GetActor()->GetLinearVelocity().x, speed, 1e-3f) << step;
        EXPECT_NEAR(controller->GetActor()->GetGlobalPose().p.x, speed * dt * (step + 1), 1e-5f);
    }
    // Pushed along, not just moved out of the way: the ball keeps at least the capsule's speed.
    EXPECT_GE(ball->GetLinearVelocity().x, 0.9f * speed);
    // A step without a move leaves the actor at rest.
    ASSERT_TRUE(scene->Simulate(dt));
    EXPECT_NEAR(controller->GetActor()->GetLinearVelocity().x, 0.0f, 1e-5f);
    controller->Release();
    scene->Release();
    ReleaseMaterial(material);
}
