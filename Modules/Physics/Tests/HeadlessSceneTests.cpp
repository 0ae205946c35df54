// A writer-made scene loaded through the persistent manager and stepped by the player loop on the virtual
// clock: free bodies against plain Bullet
// built from the same literal inputs, the messages a native component records, the joints holding, a
// character controller falling onto the floor and walking on it; and the old stored layouts the writer
// makes, read back.
#include <gtest/gtest.h>
#include <btBulletDynamicsCommon.h>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/CharacterController.h"
#include "Modules/Physics/PhysicMaterial.h"
#include "Modules/Physics/Joint.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/Tests/PhysicsMessageRecorder.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Platform/Kits/Physics/Tests/PlainBulletWorld.h"
#include "Tools/DataWriter/Physics/PhysicsDataWriter.h"

namespace
{
GameObject* Find(const std::vector<GameObject*>& objects, const char* name)
{
    for (GameObject* gameObject : objects)
        if (std::string(gameObject->GetName()) == name)
            return gameObject;
    return nullptr;
}

void CollectSceneObjects(Transform& transform, std::vector<Object*>& out)
{
    GameObject& gameObject = transform.GetGameObject();
    out.push_back(&gameObject);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        out.push_back(gameObject.GetComponentAtIndex(i));
    for (int i = 0; i < transform.GetChildCount(); ++i)
        CollectSceneObjects(*transform.GetChild(i), out);
}

} // namespace

class HeadlessSceneTest : public PhysicsTest
{
};

TEST_F(HeadlessSceneTest, WrittenSceneStepsLikePlainBulletAndReportsItsMessages)
{
    PhysicsManager& manager = InstallManager();
    PhysicsSceneOptions options;
    options.addComponents = [](GameObject& gameObject, std::vector<Component*>& added)
    {
        auto* recorder = static_cast<PhysicsMessageRecorder*>(
            Object::CreateObjectOfType(TypeOf<PhysicsMessageRecorder>(), TypeOf<PhysicsMessageRecorder>(), 0,
                                       kMemBaseObject, kCreateObjectDefault));
        added.push_back(recorder);
        (void)gameObject;
    };
    const std::string path = m_Folder + "/physics-scene.level";
    std::vector<int64_t> rootIDs;
    ASSERT_TRUE(WritePhysicsScene(path, options, rootIDs));
    std::vector<GameObject*> roots;
    for (int64_t id : rootIDs)
    {
        Object* object = Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), id));
        ASSERT_NE(object, nullptr);
        roots.push_back(static_cast<GameObject*>(object));
    }
    // As a scene's integration does: the loaded objects become scene objects (no longer bound to the
    // file), then the roots activate and their components wake.
    std::vector<Object*> loaded;
    for (GameObject* root : roots)
        CollectSceneObjects(TransformOf(*root), loaded);
    for (Object* object : loaded)
        m_Persistent.ForgetPersistentObject(object->GetInstanceID(), kForgetPersistentObject);
    for (Object* object : loaded)
        if (object->Is<GameObject>())
            static_cast<GameObject*>(object)->InvalidateActiveCache();
    for (GameObject* root : roots)
    {
        root->Deactivate();
        root->Activate();
    }
    const PhysicsSceneLayout& layout = options.layout;

    PlainBulletWorld plain(0.05f);
    plain.Add(new btBoxShape(
                  btVector3(layout.floorHalfExtents.x, layout.floorHalfExtents.y, layout.floorHalfExtents.z)),
              0, btVector3(0, 0, 0), 1.0f);
    std::vector<std::pair<GameObject*, btRigidBody*>> pairs;
    for (size_t i = 0; i < layout.boxes.size(); ++i)
    {
        const Vector3f& p = layout.boxes[i];
        pairs.emplace_back(
            Find(roots, ("Box" + std::to_string(i)).c_str()),
            plain.Add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), 1, btVector3(p.x, p.y, p.z), 0.6f));
    }
    for (size_t i = 0; i < layout.spheres.size(); ++i)
    {
        const Vector3f& p = layout.spheres[i];
        pairs.emplace_back(Find(roots, ("Sphere" + std::to_string(i)).c_str()),
                           plain.Add(new btSphereShape(layout.sphereRadius), layout.sphereMass,
                                     btVector3(p.x, p.y, p.z), 0.6f));
    }
    for (auto& [gameObject, body] : pairs)
        ASSERT_NE(gameObject, nullptr);
    GameObject* controllerObject = Find(roots, "Controller");
    ASSERT_NE(controllerObject, nullptr);
    CharacterController* controller = controllerObject->QueryComponent<CharacterController>();
    ASSERT_TRUE(controller != nullptr && controller->HasController());
    // Standing: the capsule's bottom a skin (0.08) above the floor's top, its centre 1 above its bottom.
    const float standingY = layout.floorHalfExtents.y + 0.08f + 1.0f;
    int groundedSteps = 0;

    PlayerLoopOnVirtualClock loop;
    int steps = 0;
    for (int step = 0; step < 100; ++step)
    {
        // The controller is moved as a script would each frame: 0.04 along -x and 0.3 down. It falls
        // freely until it stands on the floor, then walks the whole 0.04 each step.
        const Vector3f before = TransformOf(*controllerObject).GetPosition();
        controller->Move(Vector3f(-0.04f, -0.3f, 0.0f));
        const Vector3f after = TransformOf(*controllerObject).GetPosition();
        ASSERT_NEAR(after.x, before.x - 0.04f, 1e-4) << "step " << step;
        ASSERT_NEAR(after.z, layout.controller.z, 1e-4) << "step " << step;
        if (controller->IsGrounded())
        {
            ++groundedSteps;
            ASSERT_NEAR(after.y, standingY, 0.02f) << "step " << step;
        }
        else
            ASSERT_NEAR(after.y, before.y - 0.3f, 1e-4) << "falling, step " << step;
        const int taken = loop.RunFrame(manager);
        for (int i = 0; i < taken; ++i)
            plain.world.stepSimulation(0.02f, 0, 0.02f);
        steps += taken;
        for (auto& [gameObject, body] : pairs)
        {
            Vector3f position = TransformOf(*gameObject).GetPosition();
            const btVector3& expected = body->getWorldTransform().getOrigin();
            ASSERT_NEAR(position.x, expected.x(), 1e-5) << gameObject->GetName() << " step " << step;
            ASSERT_NEAR(position.y, expected.y(), 1e-5) << gameObject->GetName() << " step " << step;
            ASSERT_NEAR(position.z, expected.z(), 1e-5) << gameObject->GetName() << " step " << step;
        }
    }

    EXPECT_GE(steps, 90);
    // From 2.5 it takes three steps of 0.3 to reach the floor; it stays there for the rest.
    EXPECT_EQ(groundedSteps, 97);
    EXPECT_NEAR(TransformOf(*controllerObject).GetPosition().x, layout.controller.x - 4.0f, 1e-3);
    const std::vector<std::string>& controllerHits =
        controllerObject->QueryComponent<PhysicsMessageRecorder>()->journal;
    ASSERT_FALSE(controllerHits.empty());
    EXPECT_EQ(controllerHits.front(), "OnControllerColliderHit:Floor");

    const std::vector<std::string>& sphere =
        Find(roots, "Sphere0")->QueryComponent<PhysicsMessageRecorder>()->journal;
    ASSERT_GE(sphere.size(), 4u);
    EXPECT_EQ(sphere[0], "OnTriggerEnter:Trigger");
    EXPECT_NE(std::find(sphere.begin(), sphere.end(), "OnCollisionEnter:Floor"), sphere.end());
    const std::vector<std::string>& trigger =
        Find(roots, "Trigger")->QueryComponent<PhysicsMessageRecorder>()->journal;
    ASSERT_FALSE(trigger.empty());
    EXPECT_EQ(trigger[0], "OnTriggerEnter:Sphere0");
    // The joints hold: the fixed body stays, the chain hangs from its top, the spring stays near its anchor.
    EXPECT_NEAR(TransformOf(*Find(roots, "Fixed")).GetPosition().y, layout.fixedBody.y, 1e-2);
    EXPECT_LT(Distance(TransformOf(*Find(roots, "Link2")).GetPosition(), layout.chainTop), 1.2f * 3 + 0.1f);
    // Spring 10, mass 1, range 0.5: the swing stays below range + twice the static stretch (0.5 + 2 x 0.981).
    float springDistance =
        Distance(TransformOf(*Find(roots, "Spring")).GetPosition(), layout.springBody + Vector3f(0, 2, 0));
    EXPECT_GT(springDistance, 0.5f);
    EXPECT_LT(springDistance, 2.5f);
}

TEST_F(HeadlessSceneTest, OldLayoutsTheWriterMakesReadBack)
{
    InstallManager();
    std::vector<std::string> paths;
    ASSERT_TRUE(WriteOldPhysicsLayouts(m_Folder, paths));
    ASSERT_EQ(paths.size(), 8u);
    auto load = [&](size_t index)
    { return Object::IDToPointer(m_Persistent.InstanceIDForFileObject(paths[index].c_str(), 1)); };
    auto* v1 = dynamic_cast<PhysicsManager*>(load(0));
    ASSERT_NE(v1, nullptr);
    EXPECT_TRUE(v1->GetQueriesHitTriggers());
    EXPECT_EQ(v1->GetBounceThreshold(), 2.0f);
    auto* v3 = dynamic_cast<PhysicsManager*>(load(1));
    ASSERT_NE(v3, nullptr);
    EXPECT_EQ(v3->GetContactsGeneration(), 1);
    auto* material = dynamic_cast<PhysicMaterial*>(load(2));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetBounciness(), 0.75f);
    auto* body = dynamic_cast<Rigidbody*>(load(3));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetConstraints(), kFreezeRotation);
    auto* box = dynamic_cast<BoxCollider*>(load(4));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetSize().z, 4.0f);
    auto* character = dynamic_cast<Velmo::CharacterJoint*>(load(5));
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->m_TwistLimitSpring.spring, 20.0f);
    EXPECT_EQ(character->m_TwistLimitSpring.damper, 3.0f);
    auto* configurable = dynamic_cast<Velmo::ConfigurableJoint*>(load(6));
    ASSERT_NE(configurable, nullptr);
    EXPECT_EQ(configurable->m_LinearLimitSpring.spring, 7.0f);
    EXPECT_EQ(configurable->m_XDrive.maximumForce, 3.4028235e38f);
    auto* hinge = dynamic_cast<Velmo::HingeJoint*>(load(7));
    ASSERT_NE(hinge, nullptr);
    EXPECT_FLOAT_EQ(hinge->m_Limits.bounciness, 0.6f);
}
