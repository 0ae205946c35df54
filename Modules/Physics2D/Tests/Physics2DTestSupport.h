#pragma once
// Shared pieces of the 2D physics tests: the engine start-up of the binary (module, class registry,
// messages, class initialisers and so the world), a scene fixture with a time manager and 2D settings
// in their slots on a virtual clock, game objects made with components, and a native component that
// records the 2D contact messages its game object receives.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Clock.h"

class TimeManager;
class TypeRegistry;
class Transform;
class GameObject;
class Collider2D;

enum : int32_t
{
    kClassIDContactRecorder2D = 959001,
};

// One received message: its name, the receiving game object's name, the other collider's game object
// name and, for collisions, the number of contact entries.
struct RecordedMessage2D
{
    std::string message;
    std::string receiver;
    std::string other;
    int contacts = 0;
    bool operator==(const RecordedMessage2D& o) const
    {
        return message == o.message && receiver == o.receiver && other == o.other;
    }
};
std::ostream& operator<<(std::ostream& stream, const RecordedMessage2D& message);

// Registers the test classes (the recorder) with a registry: for the data writer's start-up.
void RegisterPhysics2DTestClasses(TypeRegistry& registry);

// Every contact message a recorder received, in order, across all recorders.
std::vector<RecordedMessage2D>& RecordedMessages2D();
// Called by the recorders after recording each message (tests act from inside a handler); empty: none.
std::function<void(const RecordedMessage2D&)>& OnRecordedMessage2D();

class ContactRecorder2D final : public Behaviour
{
    VELMO_DECLARE_OBJECT(ContactRecorder2D, Behaviour)
  public:
    ContactRecorder2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    static void InitializeClass();
};

// A scene on the virtual clock: slot 7 holds a fresh time manager, slot 16 fresh 2D settings (the world
// takes their gravity), the player loop is enabled; everything is put back afterwards.
class Physics2DSceneTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // A new active game object at the position with a z rotation (degrees) and the named components.
    GameObject* NewGameObject(const char* name, const Vector3f& position, float angleDegrees = 0.0f);
    template <class T> T* Add(GameObject& gameObject)
    {
        return static_cast<T*>(AddComponentOfType(gameObject, TypeOf<T>()));
    }
    Component* AddComponentOfType(GameObject& gameObject, const RuntimeTypeRecord* type);
    // One player-loop frame after advancing the clock by the fixed step (the first frame does not advance).
    // Returns the fixed steps the frame ran.
    int RunFrame();

    PhysicsManager2D& manager() { return GetPhysicsManager2D(); }
    Physics2DSettings& settings() { return *m_Settings; }

    VirtualClock clock;
    ScopedClock scopedClock{clock};

  private:
    std::vector<GameObject*> m_GameObjects;
    TimeManager* m_Time = nullptr;
    GameManager* m_PreviousTime = nullptr;
    Physics2DSettings* m_Settings = nullptr;
    bool m_FirstFrame = true;
};

inline constexpr float kFixedStep2D = 0.02f;

Transform& TransformOf(GameObject& gameObject);
