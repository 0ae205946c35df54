// Game objects with bodies and colliders stepped by the physics manager: poses against a plain Bullet
// world built from the same literal inputs, closed-form motion, and the messages a native component
// records (collisions, triggers, disabling during a stay, a step from inside a callback).
#include <gtest/gtest.h>
#include <btBulletDynamicsCommon.h>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SphereCollider.h"
#include "Modules/Physics/Tests/PhysicsMessageRecorder.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Platform/Kits/Physics/Tests/PlainBulletWorld.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
GameObject& MakeObject(const char* name, const Vector3f& position,
                       std::initializer_list<const char*> components)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    TransformOf(*gameObject).SetPosition(position);
    for (const char* component : components)
        AddComponentByName(*gameObject, component, nullptr);
    return *gameObject;
}

} // namespace

class PhysicsSceneTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        manager = &InstallManager();
    }

    GameObject& Floor()
    {
        GameObject& floor = MakeObject("Floor", Vector3f(0, 0, 0), {"BoxCollider"});
        floor.QueryComponent<BoxCollider>()->SetSize(Vector3f(20, 1, 20));
        return floor;
    }

    PhysicsManager* manager = nullptr;
};

TEST_F(PhysicsSceneTest, BodiesFallOntoTheFloorAsPlainBulletDoes)
{
    Floor();
    GameObject& box =
        MakeObject("Box", Vector3f(0.1f, 3, 0), {"Rigidbody", "BoxCollider", "PhysicsMessageRecorder"});
    GameObject& ball = MakeObject("Ball", Vector3f(1.5f, 5, 0.2f), {"Rigidbody", "SphereCollider"});
    ball.QueryComponent<Rigidbody>()->SetMass(3.0f);
    ball.QueryComponent<SphereCollider>()->SetRadius(0.4f);

    // Kit friction is the average of both materials (0.6); Bullet multiplies, so 1 x 0.6.
    PlainBulletWorld plain(0.05f);
    plain.Add(new btBoxShape(btVector3(10, 0.5f, 10)), 0, btVector3(0, 0, 0), 1.0f);
    btRigidBody* plainBox =
        plain.Add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), 1, btVector3(0.1f, 3, 0), 0.6f);
    btRigidBody* plainBall = plain.Add(new btSphereShape(0.4f), 3, btVector3(1.5f, 5, 0.2f), 0.6f);

    for (int step = 0; step < 120; ++step)
    {
        manager->Simulate(0.02f);
        plain.world.stepSimulation(0.02f, 0, 0.02f);
        const std::pair<GameObject*, btRigidBody*> pairs[] = {{&box, plainBox}, {&ball, plainBall}};
        for (auto [gameObject, body] : pairs)
        {
            Vector3f position = TransformOf(*gameObject).GetPosition();
            const btVector3& expected = body->getWorldTransform().getOrigin();
            ASSERT_NEAR(position.x, expected.x(), 1e-5) << gameObject->GetName() << " step " << step;
            ASSERT_NEAR(position.y, expected.y(), 1e-5) << gameObject->GetName() << " step " << step;
            ASSERT_NEAR(position.z, expected.z(), 1e-5) << gameObject->GetName() << " step " << step;
        }
    }
    EXPECT_NEAR(TransformOf(box).GetPosition().y, 1.0f, 0.02f);

    const std::vector<std::string>& journal = box.QueryComponent<PhysicsMessageRecorder>()->journal;
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0], "OnCollisionEnter:Floor");
    for (size_t i = 1; i < journal.size(); ++i)
        EXPECT_EQ(journal[i], "OnCollisionStay:Floor") << i;
}

TEST_F(PhysicsSceneTest, FreeFallFollowsTheClosedForm)
{
    GameObject& ball = MakeObject("Ball", Vector3f(0, 10, 0), {"Rigidbody", "SphereCollider"});
    ball.QueryComponent<Rigidbody>()->SetAngularDrag(0.0f);
    const float dt = 0.02f;
    for (int n = 1; n <= 40; ++n)
    {
        manager->Simulate(dt);
        double expected = 10.0 - 9.81 * dt * dt * n * (n + 1) / 2.0;
        ASSERT_NEAR(TransformOf(ball).GetPosition().y, expected, 1e-4) << n;
    }
    EXPECT_NEAR(ball.QueryComponent<Rigidbody>()->GetVelocity().y, -9.81 * dt * 40, 1e-4);
}

TEST_F(PhysicsSceneTest, TriggerZoneReportsEnterAndExitToBothSides)
{
    GameObject& zone = MakeObject("Zone", Vector3f(0, 0, 0), {"BoxCollider", "PhysicsMessageRecorder"});
    zone.QueryComponent<BoxCollider>()->SetSize(Vector3f(4, 1, 4));
    zone.QueryComponent<BoxCollider>()->SetIsTrigger(true);
    GameObject& ball =
        MakeObject("Ball", Vector3f(0, 2, 0), {"Rigidbody", "SphereCollider", "PhysicsMessageRecorder"});
    ball.QueryComponent<SphereCollider>()->SetRadius(0.25f);
    for (int step = 0; step < 60; ++step)
        manager->Simulate(0.02f);
    EXPECT_LT(TransformOf(ball).GetPosition().y, -1.0f);
    const std::vector<std::string>& zoneJournal = zone.QueryComponent<PhysicsMessageRecorder>()->journal;
    const std::vector<std::string>& ballJournal = ball.QueryComponent<PhysicsMessageRecorder>()->journal;
    ASSERT_GE(zoneJournal.size(), 3u);
    EXPECT_EQ(zoneJournal.front(), "OnTriggerEnter:Ball");
    EXPECT_EQ(zoneJournal[1], "OnTriggerStay:Ball");
    EXPECT_EQ(zoneJournal.back(), "OnTriggerExit:Ball");
    ASSERT_GE(ballJournal.size(), 3u);
    EXPECT_EQ(ballJournal.front(), "OnTriggerEnter:Zone");
    EXPECT_EQ(ballJournal.back(), "OnTriggerExit:Zone");
}

TEST_F(PhysicsSceneTest, DisablingATriggerDuringItsStaySendsNoExit)
{
    GameObject& zone = MakeObject("Zone", Vector3f(0, 0, 0), {"SphereCollider", "PhysicsMessageRecorder"});
    zone.QueryComponent<SphereCollider>()->SetRadius(3.0f);
    zone.QueryComponent<SphereCollider>()->SetIsTrigger(true);
    GameObject& ball = MakeObject("Ball", Vector3f(0, 0, 0), {"Rigidbody", "SphereCollider"});
    ball.QueryComponent<Rigidbody>()->SetUseGravity(false);
    manager->Simulate(0.02f);
    manager->Simulate(0.02f);
    PhysicsMessageRecorder* recorder = zone.QueryComponent<PhysicsMessageRecorder>();
    // The entering step delivers the first stay too.
    ASSERT_EQ(recorder->journal.size(), 3u);
    recorder->onNextMessage = [](PhysicsMessageRecorder& self)
    { self.GetGameObject().QueryComponent<SphereCollider>()->SetEnabled(false); };
    manager->Simulate(0.02f);
    manager->Simulate(0.02f);
    manager->Simulate(0.02f);
    EXPECT_EQ(recorder->journal, (std::vector<std::string>{"OnTriggerEnter:Ball", "OnTriggerStay:Ball",
                                                           "OnTriggerStay:Ball", "OnTriggerStay:Ball"}));
}

TEST_F(PhysicsSceneTest, SimulateFromACallbackIsRefusedAndTheOuterStepFinishes)
{
    Floor();
    GameObject& box =
        MakeObject("Box", Vector3f(0, 1.0f, 0), {"Rigidbody", "BoxCollider", "PhysicsMessageRecorder"});
    PhysicsMessageRecorder* recorder = box.QueryComponent<PhysicsMessageRecorder>();
    recorder->onNextMessage = [](PhysicsMessageRecorder&) { GetPhysicsManagerIfExists()->Simulate(0.02f); };
    LogCapture log;
    manager->Simulate(0.02f);
    EXPECT_EQ(log.Count("was called from a physics callback"), 1);
    EXPECT_FALSE(manager->IsSimulating());
    manager->Simulate(0.02f);
    EXPECT_EQ(recorder->journal.size(), 2u);
}

TEST_F(PhysicsSceneTest, ChildCollidersJoinTheBodyAndMessagesGoToTheBody)
{
    Floor();
    GameObject& body = MakeObject("Body", Vector3f(0, 3, 0), {"Rigidbody", "PhysicsMessageRecorder"});
    GameObject& child = MakeObject("Child", Vector3f(0, 3, 0), {"BoxCollider", "PhysicsMessageRecorder"});
    TransformOf(child).SetParent(&TransformOf(body));
    TransformOf(child).SetLocalPosition(Vector3f(1, 0, 0));
    // The re-parenting moved the shape onto the body; the move within it reaches the shape with the sync.
    SyncPhysicsTransforms();
    ASSERT_EQ(child.QueryComponent<BoxCollider>()->GetRigidbody(), body.QueryComponent<Rigidbody>());
    // The body's centre of mass is its only shape's centre.
    EXPECT_NEAR(body.QueryComponent<Rigidbody>()->GetCenterOfMass().x, 1.0f, 1e-5);
    for (int step = 0; step < 100; ++step)
        manager->Simulate(0.02f);
    EXPECT_NEAR(TransformOf(child).GetPosition().y, 1.0f, 0.05f);
    const std::vector<std::string>& bodyJournal = body.QueryComponent<PhysicsMessageRecorder>()->journal;
    ASSERT_FALSE(bodyJournal.empty());
    EXPECT_EQ(bodyJournal.front(), "OnCollisionEnter:Floor");
    EXPECT_TRUE(child.QueryComponent<PhysicsMessageRecorder>()->journal.empty());
}

// The player core drives the step: the virtual clock advances one fixed step per frame and the loop's
// 3D physics slots simulate, write back and deliver; a plain Bullet world takes the same steps.
TEST_F(PhysicsSceneTest, PlayerLoopStepsTheSceneOnTheVirtualClock)
{
    PlayerLoopOnVirtualClock loop;
    Floor();
    GameObject& box =
        MakeObject("Box", Vector3f(0.1f, 3, 0), {"Rigidbody", "BoxCollider", "PhysicsMessageRecorder"});
    PlainBulletWorld plain(0.05f);
    plain.Add(new btBoxShape(btVector3(10, 0.5f, 10)), 0, btVector3(0, 0, 0), 1.0f);
    btRigidBody* plainBox =
        plain.Add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), 1, btVector3(0.1f, 3, 0), 0.6f);

    int steps = 0;
    for (int frame = 0; frame < 80; ++frame)
    {
        const int taken = loop.RunFrame(*manager);
        for (int i = 0; i < taken; ++i)
            plain.world.stepSimulation(0.02f, 0, 0.02f);
        steps += taken;
        Vector3f position = TransformOf(box).GetPosition();
        ASSERT_NEAR(position.y, plainBox->getWorldTransform().getOrigin().y(), 1e-5) << "frame " << frame;
    }
    EXPECT_GE(steps, 70);
    EXPECT_NEAR(TransformOf(box).GetPosition().y, 1.0f, 0.02f);
    const std::vector<std::string>& journal = box.QueryComponent<PhysicsMessageRecorder>()->journal;
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "OnCollisionEnter:Floor");
    EXPECT_EQ(journal.back(), "OnCollisionStay:Floor");
}

// With the job system up the kit's step runs as a job (the pair filter on a worker) while the main thread
// helps; the poses are the same as stepping on the main thread.
TEST_F(PhysicsSceneTest, StepOnTheJobSystemMatchesPlainBullet)
{
    bool started = GetJobQueue() == nullptr;
    if (started)
        InitializeJobSystemWithWorkers(2);
    Floor();
    GameObject& box =
        MakeObject("Box", Vector3f(0.1f, 3, 0), {"Rigidbody", "BoxCollider", "PhysicsMessageRecorder"});
    PlainBulletWorld plain(0.05f);
    plain.Add(new btBoxShape(btVector3(10, 0.5f, 10)), 0, btVector3(0, 0, 0), 1.0f);
    btRigidBody* plainBox =
        plain.Add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), 1, btVector3(0.1f, 3, 0), 0.6f);
    for (int step = 0; step < 100; ++step)
    {
        manager->Simulate(0.02f);
        plain.world.stepSimulation(0.02f, 0, 0.02f);
        ASSERT_NEAR(TransformOf(box).GetPosition().y, plainBox->getWorldTransform().getOrigin().y(), 1e-5)
            << step;
    }
    EXPECT_EQ(box.QueryComponent<PhysicsMessageRecorder>()->journal.front(), "OnCollisionEnter:Floor");
    if (started)
    {
        ShutdownJobSystem();
        CleanupJobSystem();
    }
}

TEST_F(PhysicsSceneTest, ReparentingMovesACollidersShapeOntoTheNewBody)
{
    GameObject& body = MakeObject("Body", Vector3f(0, 3, 0), {"Rigidbody"});
    GameObject& child = MakeObject("Child", Vector3f(2, 3, 0), {"BoxCollider"});
    BoxCollider& box = *child.QueryComponent<BoxCollider>();
    EXPECT_EQ(box.GetRigidbody(), nullptr);
    TransformOf(child).SetParent(&TransformOf(body));
    EXPECT_EQ(box.GetRigidbody(), body.QueryComponent<Rigidbody>());
    TransformOf(child).SetParent(nullptr);
    EXPECT_EQ(box.GetRigidbody(), nullptr);
    ASSERT_NE(box.GetShape(), nullptr);
}
