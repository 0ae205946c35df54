// The player booted without graphics from writer-made player data whose first scene holds a dynamic
// circle above a static ground box: the player loop steps the 2D world on the virtual clock, the circle
// follows plain Box2D stepped the same number of fixed steps, and it hears "OnCollisionEnter2D" once it
// lands. The shared test start-up makes way for the player's own and comes back afterwards.
#include <gtest/gtest.h>
#include <box2d/box2d.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Runtime/PlayerLoop/PlayerFrameTimings.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/PlayerBootTest.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/Physics2D/Physics2DDataWriter.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"

namespace
{
// The player's own start-up registers the recorder as a module's type.
const bool gRecorderRegistered = []
{
    AddModuleTypeRegistration([] { RegisterPhysics2DTestClasses(GetTypeRegistry()); });
    return true;
}();

// The scene's 2D components, and a recorder on the falling circle.
void AddSceneComponents(GameObject& gameObject, std::vector<Component*>& added)
{
    AddPhysics2DSceneComponents(gameObject, added);
    if (std::string(gameObject.GetName()) == "Root0")
        added.push_back(static_cast<Component*>(
            Object::CreateObjectOfType(TypeOf<ContactRecorder2D>(), TypeOf<ContactRecorder2D>(), 0,
                                       kMemBaseObject, kCreateObjectDefault)));
}

TEST(Physics2DBoot, AWriterMadeSceneStepsThroughThePlayerLoopLikePlainBox2D)
{
    (void)gRecorderRegistered;
    char folder[] = "/tmp/velmo-physics2d-boot-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    GetAsyncReadManager().CloseAllCachedFiles();
    // The module starts and stops with the player's own start-up and shut-down.
    Physics2DModuleCleanup();
    ShutdownDataWriterEngine();
    const bool savedBatchmode = IsBatchmode();
    SetBatchmode(true);

    PlayerDataOptions options;
    options.sceneRootCount = 2;
    options.fixedDeltaTime = kFixedStep2D;
    options.addComponents = &AddSceneComponents;
    InitializeDataWriterEngine(&RegisterPhysics2DTestClasses);
    const bool written = WritePlayerData(folder, options);
    ShutdownDataWriterEngine();

    VirtualClock clock;
    ScopedClock scopedClock(clock);
    const bool booted = written && BootPlayerForTest(folder);
    EXPECT_TRUE(written);
    EXPECT_TRUE(booted);
    if (booted)
    {
        ASSERT_NE(nullptr, GetPhysicsManager2DPtr());
        ASSERT_NE(nullptr, GetPhysicsManager2D().GetWorld());
        ASSERT_TRUE(LoadFirstSceneForTest());
        RecordedMessages2D().clear();

        // The reference from the same literal values: a circle of radius 0.5 at (0, 3), mass 1 (the
        // stored mass), angular drag 0.05; a ground box 20 × 1 at (0, -0.5).
        b2World world(b2Vec2(0.0f, -9.81f));
        b2BodyDef groundDefinition;
        b2Body* ground = world.CreateBody(&groundDefinition);
        b2PolygonShape groundBox;
        groundBox.SetAsBox(10.0f, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
        b2FixtureDef groundFixture;
        groundFixture.shape = &groundBox;
        groundFixture.friction = 0.4f;
        ground->CreateFixture(&groundFixture);
        b2BodyDef circleDefinition;
        circleDefinition.type = b2_dynamicBody;
        circleDefinition.position.Set(0.0f, 3.0f);
        circleDefinition.angularDamping = 0.05f;
        b2Body* circle = world.CreateBody(&circleDefinition);
        b2CircleShape circleShape;
        circleShape.m_radius = 0.5f;
        b2FixtureDef circleFixture;
        circleFixture.shape = &circleShape;
        circleFixture.density = 1.0f / (b2_pi * 0.25f);
        circleFixture.friction = 0.4f;
        circle->CreateFixture(&circleFixture);

        Transform* falling = nullptr;
        for (b2Body* body = GetPhysicsManager2D().GetWorld()->GetBodyList(); body != nullptr;
             body = body->GetNext())
        {
            if (const Component* owner = reinterpret_cast<const Component*>(body->GetUserData().pointer))
                falling = static_cast<Transform*>(owner->GetGameObject().GetTransformComponent());
        }
        ASSERT_NE(nullptr, falling);
        SetRenderingEnabled(false);
        int steps = 0;
        for (int frame = 0; frame < 90 && !::testing::Test::HasFailure(); ++frame)
        {
            if (frame > 0)
                clock.Advance(20000000u);
            PlayerLoop();
            for (int i = GetPlayerFrameTimings().GetFixedUpdateCount(); i > 0; --i, ++steps)
                world.Step(kFixedStep2D, 8, 3);
            EXPECT_NEAR(circle->GetPosition().y, falling->GetPosition().y, 1e-4f) << "step " << steps;
            EXPECT_NEAR(circle->GetPosition().x, falling->GetPosition().x, 1e-4f) << "step " << steps;
        }
        EXPECT_GT(steps, 60);
        EXPECT_NEAR(0.5f, falling->GetPosition().y, 0.02f) << "resting on the ground";
        ASSERT_FALSE(RecordedMessages2D().empty());
        EXPECT_EQ("OnCollisionEnter2D", RecordedMessages2D()[0].message);
        EXPECT_EQ("Root0", RecordedMessages2D()[0].receiver);
        EXPECT_EQ("Root1", RecordedMessages2D()[0].other);
    }

    ShutdownPlayerForTest();
    SetBatchmode(savedBatchmode);
    EXPECT_EQ(nullptr, GetPhysicsManager2DPtr()) << "the player's shut-down stopped the module";
    // The shared start-up comes back.
    Physics2DModuleInitialize();
    InitializeDataWriterEngine(&RegisterPhysics2DTestClasses);
    std::filesystem::remove_all(folder);
}
} // namespace
