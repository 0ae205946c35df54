// The character controller component: moving on the floor with its hit messages, scaled sizes, refused
// settings leaving no controller, and the old slope limit.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/CharacterController.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Tests/PhysicsMessageRecorder.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/Testing/LogCapture.h"

class CharacterControllerTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        InstallManager();
        GameObject* floor = CreateGameObjectWithComponents("Floor", "Transform", "BoxCollider", nullptr);
        floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(20, 1, 20));
    }

    CharacterController& Walker(const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Walker", "Transform", nullptr);
        TransformOf(*gameObject).SetPosition(position);
        AddComponentByName(*gameObject, "CharacterController", nullptr);
        AddComponentByName(*gameObject, "PhysicsMessageRecorder", nullptr);
        return *gameObject->QueryComponent<CharacterController>();
    }
};

TEST_F(CharacterControllerTest, MovesOnTheFloorAndReportsWhatItTouches)
{
    CharacterController& controller = Walker(Vector3f(0, 3, 0));
    ASSERT_TRUE(controller.HasController());
    int flags = controller.Move(Vector3f(0, -5, 0));
    EXPECT_EQ(flags, 4);
    EXPECT_TRUE(controller.IsGrounded());
    // Standing: the capsule's bottom a skin above the floor's top (0.5), centre 1 above the bottom.
    EXPECT_NEAR(TransformOf(controller.GetGameObject()).GetPosition().y, 0.5f + 0.08f + 1.0f, 0.02f);
    controller.Move(Vector3f(1, -0.1f, 0));
    EXPECT_NEAR(TransformOf(controller.GetGameObject()).GetPosition().x, 1.0f, 1e-4);
    const std::vector<std::string>& journal =
        controller.GetGameObject().QueryComponent<PhysicsMessageRecorder>()->journal;
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0], "OnControllerColliderHit:Floor");
}

TEST_F(CharacterControllerTest, RefusedSettingsLeaveNoController)
{
    CharacterController& controller = Walker(Vector3f(0, 3, 0));
    ASSERT_TRUE(controller.HasController());
    LogCapture log;
    controller.SetSkinWidth(0.0f);
    controller.Create(nullptr);
    EXPECT_FALSE(controller.HasController());
    EXPECT_EQ(controller.GetShape(), nullptr);
    EXPECT_TRUE(log.Has("the controller's settings are invalid"));
    EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0);
}

TEST_F(CharacterControllerTest, SizesFollowTheScaleAndOldSlopesAreLimited)
{
    CharacterController& controller = Walker(Vector3f(0, 3, 0));
    TransformOf(controller.GetGameObject()).SetLocalScale(Vector3f(2, 1, 1));
    float radius = 0, height = 0;
    controller.GetScaledRadiusAndHeight(radius, height);
    EXPECT_FLOAT_EQ(radius, 0.6f);
    EXPECT_FLOAT_EQ(height, 2.0f - 1.2f);
    controller.SetSlopeLimit(80.0f);
    CharacterController* loaded =
        RoundTripAs(&controller, [](TypeTreeDocument& d) { d.GetRoot().version = 1; });
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetSlopeLimit(), 45.0f);
}

namespace
{
float PositionX(const CharacterController& controller)
{
    return TransformOf(controller.GetGameObject()).GetPosition().x;
}
} // namespace

TEST_F(CharacterControllerTest, ControllersBlockEachOtherUnlessTheirLayersOrPairAreIgnored)
{
    CharacterController& mover = Walker(Vector3f(0, 1.6f, 0));
    CharacterController& other = Walker(Vector3f(2, 1.6f, 0));
    other.GetGameObject().SetName("Other");
    other.GetGameObject().SetLayer(9);
    mover.Move(Vector3f(0, -0.1f, 0));
    mover.GetGameObject().QueryComponent<PhysicsMessageRecorder>()->journal.clear();
    // Stopped a skin before the other capsule: 2 - 2 x 0.3 - 0.08.
    mover.Move(Vector3f(3, 0, 0));
    EXPECT_NEAR(PositionX(mover), 2.0f - 0.6f - 0.08f, 0.02f);
    const std::vector<std::string>& journal =
        mover.GetGameObject().QueryComponent<PhysicsMessageRecorder>()->journal;
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal[0], "OnControllerColliderHit:Other");
    // Layer 9 ignored by the mover's layer: it walks through.
    GetPhysicsManagerIfExists()->IgnoreLayerCollision(0, 9, true);
    mover.Move(Vector3f(3, 0, 0));
    EXPECT_NEAR(PositionX(mover), 1.32f + 3.0f, 0.02f);
    GetPhysicsManagerIfExists()->IgnoreLayerCollision(0, 9, false);
}

TEST_F(CharacterControllerTest, CollidersBelowTheControllerNeverBlockIt)
{
    CharacterController& mover = Walker(Vector3f(0, 1.6f, 0));
    GameObject* child = CreateGameObjectWithComponents("Shield", "Transform", "BoxCollider", nullptr);
    TransformOf(*child).SetParent(&TransformOf(mover.GetGameObject()));
    TransformOf(*child).SetLocalPosition(Vector3f(1, 0, 0));
    mover.Move(Vector3f(0.5f, 0, 0));
    EXPECT_NEAR(PositionX(mover), 0.5f, 1e-4f);
    // The same box outside the hierarchy stops it.
    GameObject* wall = CreateGameObjectWithComponents("Wall", "Transform", "BoxCollider", nullptr);
    TransformOf(*wall).SetPosition(Vector3f(-1.5f, 1.6f, 0));
    mover.Move(Vector3f(-2, 0, 0));
    EXPECT_NEAR(PositionX(mover), -1.0f + 0.3f + 0.08f, 0.02f);
}

TEST_F(CharacterControllerTest, AHandlerThatDisablesTheControllerEndsTheMove)
{
    CharacterController& mover = Walker(Vector3f(0, 3, 0));
    PhysicsMessageRecorder& recorder = *mover.GetGameObject().QueryComponent<PhysicsMessageRecorder>();
    recorder.onNextMessage = [](PhysicsMessageRecorder& self)
    { self.GetGameObject().QueryComponent<CharacterController>()->SetEnabled(false); };
    const int flags = mover.Move(Vector3f(0, -5, 0));
    EXPECT_EQ(flags, 4);
    // The move's flags and position were never written.
    EXPECT_FALSE(mover.IsGrounded());
    EXPECT_EQ(TransformOf(mover.GetGameObject()).GetPosition().y, 3.0f);
    EXPECT_EQ(recorder.journal.size(), 1u);
}
