// Contact and trigger messages: order of the recipients, the life of a pair (enter, stay, exit), sleeping
// pairs, child colliders of a parent rigid body, one record for several fixtures, disabling with the
// exit callbacks on and off, and a handler's change stopping the remaining recipients.
#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <vector>
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
RecordedMessage2D Message(const char* message, const char* receiver, const char* other)
{
    RecordedMessage2D recorded;
    recorded.message = message;
    recorded.receiver = receiver;
    recorded.other = other;
    return recorded;
}

class Contacts2DTests : public Physics2DSceneTest
{
  protected:
    // A dynamic unit box above a static ground box (top at y = 0), each with a recorder. Objects made at
    // run time get ever lower instance ids, so the ground, made last, is collider A of the pair.
    void MakeGroundAndBox(float boxHeight = 1.0f)
    {
        box = NewGameObject("Box", Vector3f(0.0f, boxHeight, 0.0f));
        boxBody = Add<Rigidbody2D>(*box);
        boxCollider = Add<BoxCollider2D>(*box);
        Add<ContactRecorder2D>(*box);
        ground = NewGameObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
        groundCollider = Add<BoxCollider2D>(*ground);
        groundCollider->SetSize(Vector2f(20.0f, 1.0f));
        Add<ContactRecorder2D>(*ground);
        ASSERT_LT(groundCollider->GetInstanceID(), boxCollider->GetInstanceID());
    }

    // Frames until the messages include `message` (at most `frames`); the index of its first record.
    int RunUntil(const char* message, int frames = 200)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            const size_t before = RecordedMessages2D().size();
            RunFrame();
            for (size_t i = before; i < RecordedMessages2D().size(); ++i)
            {
                if (RecordedMessages2D()[i].message == message)
                    return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::vector<RecordedMessage2D> Since(size_t first) const
    {
        return std::vector<RecordedMessage2D>(RecordedMessages2D().begin() + first,
                                              RecordedMessages2D().end());
    }

    GameObject* ground = nullptr;
    GameObject* box = nullptr;
    BoxCollider2D* groundCollider = nullptr;
    BoxCollider2D* boxCollider = nullptr;
    Rigidbody2D* boxBody = nullptr;
};

TEST_F(Contacts2DTests, APairEntersStaysFallsSilentAsleepAndExits)
{
    MakeGroundAndBox();
    const int enter = RunUntil("OnCollisionEnter2D");
    ASSERT_GE(enter, 0);
    const std::vector<RecordedMessage2D> first = Since(enter);
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ(Message("OnCollisionEnter2D", "Ground", "Box"), first[0]);
    EXPECT_EQ(Message("OnCollisionEnter2D", "Box", "Ground"), first[1]);
    EXPECT_GE(first[0].contacts, 1);

    // Two seconds: Stay while the box settles, nothing once it sleeps.
    for (int frame = 0; frame < 100; ++frame)
        RunFrame();
    ASSERT_TRUE(boxBody->IsSleeping());
    for (size_t i = enter + 2; i < RecordedMessages2D().size(); ++i)
        EXPECT_EQ("OnCollisionStay2D", RecordedMessages2D()[i].message) << i;
    const size_t asleep = RecordedMessages2D().size();
    RunFrame();
    EXPECT_EQ(asleep, RecordedMessages2D().size()) << "a sleeping pair gets no Stay";

    // Moving the transform away wakes the body; the pair exits at the next step, without contacts.
    TransformOf(*box).SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    RunFrame();
    const std::vector<RecordedMessage2D> exit = Since(asleep);
    ASSERT_EQ(2u, exit.size());
    EXPECT_EQ(Message("OnCollisionExit2D", "Ground", "Box"), exit[0]);
    EXPECT_EQ(Message("OnCollisionExit2D", "Box", "Ground"), exit[1]);
    EXPECT_EQ(0, exit[0].contacts);
    EXPECT_TRUE(manager().GetContactMap().empty());
}

TEST_F(Contacts2DTests, AParentRigidbodyHearsAfterItsChildCollider)
{
    ground = NewGameObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
    Add<BoxCollider2D>(*ground)->SetSize(Vector2f(20.0f, 1.0f));
    Add<ContactRecorder2D>(*ground);
    GameObject* parent = NewGameObject("Parent", Vector3f(0.0f, 1.0f, 0.0f));
    Add<Rigidbody2D>(*parent);
    Add<ContactRecorder2D>(*parent);
    GameObject* child = NewGameObject("Child", Vector3f(0.0f, 1.0f, 0.0f));
    TransformOf(*child).SetParent(&TransformOf(*parent));
    BoxCollider2D* childCollider = Add<BoxCollider2D>(*child);
    Add<ContactRecorder2D>(*child);
    ASSERT_FALSE(childCollider->GetFixtures().empty());
    EXPECT_EQ(parent->QueryComponent<Rigidbody2D>(), childCollider->GetAttachedRigidbody(false));

    // The child's collider, made after the ground's, is collider A: it hears first, then its rigid body.
    ASSERT_LT(childCollider->GetInstanceID(), ground->QueryComponent<BoxCollider2D>()->GetInstanceID());
    const int enter = RunUntil("OnCollisionEnter2D");
    ASSERT_GE(enter, 0);
    const std::vector<RecordedMessage2D> expected = {Message("OnCollisionEnter2D", "Child", "Ground"),
                                                     Message("OnCollisionEnter2D", "Parent", "Ground"),
                                                     Message("OnCollisionEnter2D", "Ground", "Child")};
    EXPECT_EQ(expected, Since(enter));
}

TEST_F(Contacts2DTests, SeveralFixtureContactsOfOnePairMakeOneRecord)
{
    // A box landing across the middle vertex of an edge touches both of its segments.
    ground = NewGameObject("Ground", Vector3f(0.0f, 0.0f, 0.0f));
    EdgeCollider2D* edge = Add<EdgeCollider2D>(*ground);
    const Vector2f points[] = {Vector2f(-3.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(3.0f, 0.0f)};
    ASSERT_TRUE(edge->SetPoints(points, 3));
    Add<ContactRecorder2D>(*ground);
    box = NewGameObject("Box", Vector3f(0.0f, 1.0f, 0.0f));
    Add<Rigidbody2D>(*box);
    Add<BoxCollider2D>(*box);
    Add<ContactRecorder2D>(*box);

    const int enter = RunUntil("OnCollisionEnter2D");
    ASSERT_GE(enter, 0);
    EXPECT_EQ(2u, Since(enter).size()) << "one Enter per receiver";
    for (int frame = 0; frame < 10; ++frame)
        RunFrame();
    ASSERT_EQ(1u, manager().GetContactMap().size());
    EXPECT_EQ(2, manager().GetContactMap().begin()->second.touchingCount);
}

TEST_F(Contacts2DTests, DisablingAColliderSendsItsExitsAtOnceOnlyWithCallbacksOnDisable)
{
    for (bool callbacksOnDisable : {true, false})
    {
        SCOPED_TRACE(callbacksOnDisable);
        settings().SetCallbacksOnDisable(callbacksOnDisable);
        RecordedMessages2D().clear();
        MakeGroundAndBox(0.6f);
        ASSERT_GE(RunUntil("OnCollisionStay2D"), 0);
        const size_t before = RecordedMessages2D().size();
        boxCollider->SetEnabled(false);
        const std::vector<RecordedMessage2D> exit = {Message("OnCollisionExit2D", "Ground", "Box"),
                                                     Message("OnCollisionExit2D", "Box", "Ground")};
        if (callbacksOnDisable)
        {
            EXPECT_EQ(exit, Since(before));
            RunFrame();
            EXPECT_EQ(before + 2, RecordedMessages2D().size()) << "nothing more";
        }
        else
        {
            EXPECT_EQ(before, RecordedMessages2D().size());
            RunFrame();
            EXPECT_EQ(exit, Since(before));
        }
        EXPECT_TRUE(manager().GetContactMap().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(Contacts2DTests, AHandlersChangeStopsTheRemainingRecipientsOnlyWhenAsked)
{
    for (bool changeStops : {false, true})
    {
        SCOPED_TRACE(changeStops);
        settings().SetChangeStopsCallbacks(changeStops);
        RecordedMessages2D().clear();
        MakeGroundAndBox(0.6f);
        OnRecordedMessage2D() = [this](const RecordedMessage2D& message)
        {
            if (message.message == "OnCollisionEnter2D" && message.receiver == "Ground")
                boxCollider->SetEnabled(false);
        };
        const int enter = RunUntil("OnCollisionEnter2D");
        ASSERT_GE(enter, 0);
        std::vector<RecordedMessage2D> expected = {Message("OnCollisionEnter2D", "Ground", "Box")};
        if (!changeStops)
            expected.push_back(Message("OnCollisionEnter2D", "Box", "Ground"));
        EXPECT_EQ(expected, Since(enter));
        OnRecordedMessage2D() = nullptr;
        TearDown();
        SetUp();
    }
}

TEST_F(Contacts2DTests, ATriggerHearsStayOnlyWhileItsBodyIsAwake)
{
    // A floating sensor overlapping the ground (gravity scale 0, so it comes to rest and sleeps).
    GameObject* sensor = NewGameObject("Sensor", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = Add<Rigidbody2D>(*sensor);
    body->SetGravityScale(0.0f);
    CircleCollider2D* circle = Add<CircleCollider2D>(*sensor);
    circle->SetIsTrigger(true);
    Add<ContactRecorder2D>(*sensor);
    ground = NewGameObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
    Add<BoxCollider2D>(*ground)->SetSize(Vector2f(20.0f, 1.0f));
    Add<ContactRecorder2D>(*ground);

    const int enter = RunUntil("OnTriggerEnter2D");
    ASSERT_GE(enter, 0);
    const std::vector<RecordedMessage2D> expected = {Message("OnTriggerEnter2D", "Ground", "Sensor"),
                                                     Message("OnTriggerEnter2D", "Sensor", "Ground")};
    EXPECT_EQ(expected, Since(enter));
    EXPECT_GE(RunUntil("OnTriggerStay2D", 5), 0);
    body->SetAsleep(true);
    const size_t asleep = RecordedMessages2D().size();
    RunFrame();
    RunFrame();
    EXPECT_EQ(asleep, RecordedMessages2D().size());
    TransformOf(*sensor).SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    RunFrame();
    const std::vector<RecordedMessage2D> exit = {Message("OnTriggerExit2D", "Ground", "Sensor"),
                                                 Message("OnTriggerExit2D", "Sensor", "Ground")};
    EXPECT_EQ(exit, Since(asleep));
}
} // namespace

TEST_F(Contacts2DTests, RecordEntriesFollowTheWorldsTouchingContactsThroughChurn)
{
    // Circles poured into a narrow well over a bumpy edge floor of short segments: a ball rolling along
    // the floor keeps its pair's record while its contacts with single segments begin, end and are freed
    // every few steps, and new contacts reuse freed addresses. After every frame each touching contact of
    // the world has exactly one live entry in its pair's record, written from that contact, and no live
    // entry is left without a touching contact.
    ground = NewGameObject("Ground", Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<Vector2f> floor;
    for (int i = 0; i <= 30; ++i)
        floor.push_back(Vector2f(-3.0f + 0.2f * i, (i % 2) * 0.05f));
    ASSERT_TRUE(Add<EdgeCollider2D>(*ground)->SetPoints(floor.data(), static_cast<int>(floor.size())));
    for (float x : {-3.5f, 3.5f})
        Add<BoxCollider2D>(*NewGameObject("Wall", Vector3f(x, 5.0f, 0.0f)))->SetSize(Vector2f(1.0f, 11.0f));
    for (int i = 0; i < 60; ++i)
    {
        GameObject* ball = NewGameObject(
            "Ball", Vector3f(-2.5f + 0.9f * (i % 6) + 0.1f * (i % 3), 1.0f + 0.9f * (i / 6), 0.0f));
        Add<Rigidbody2D>(*ball)->SetVelocity(Vector2f(i % 2 == 0 ? 4.0f : -4.0f, 0.0f));
        Add<CircleCollider2D>(*ball)->SetRadius(0.3f + 0.05f * (i % 3));
    }
    b2World* world = manager().GetWorld();
    ASSERT_NE(nullptr, world);
    int checked = 0;
    for (int frame = 0; frame < 200; ++frame)
    {
        RunFrame();
        size_t touching = 0;
        for (b2Contact* contact = world->GetContactList(); contact != nullptr; contact = contact->GetNext())
        {
            if (!contact->IsTouching())
                continue;
            ++touching;
            Collider2D* a = static_cast<Collider2D*>(
                reinterpret_cast<void*>(contact->GetFixtureA()->GetUserData().pointer));
            Collider2D* b = static_cast<Collider2D*>(
                reinterpret_cast<void*>(contact->GetFixtureB()->GetUserData().pointer));
            auto found = manager().GetContactMap().find(MakeColliderPair2D(a, b));
            ASSERT_NE(manager().GetContactMap().end(), found) << "frame " << frame;
            int matching = 0;
            for (const ContactPoint2D& entry : found->second.contacts)
            {
                if (entry.removed || entry.fixtureA != contact->GetFixtureA() ||
                    entry.fixtureB != contact->GetFixtureB() || entry.childA != contact->GetChildIndexA() ||
                    entry.childB != contact->GetChildIndexB())
                    continue;
                ++matching;
                EXPECT_EQ(contact->GetManifold()->pointCount, entry.pointCount) << "frame " << frame;
                EXPECT_GT(entry.normalImpulses[0], -1e-6f) << "frame " << frame;
                ++checked;
            }
            EXPECT_EQ(1, matching) << "frame " << frame;
        }
        size_t live = 0;
        for (const auto& [pair, record] : manager().GetContactMap())
        {
            for (const ContactPoint2D& entry : record.contacts)
                live += entry.removed ? 0 : 1;
        }
        EXPECT_EQ(touching, live) << "frame " << frame;
    }
    EXPECT_GT(checked, 1000);
}
