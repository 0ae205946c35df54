#pragma once
// The physics tests' fixture: the stored-object fixture (writer-made files read back through the real
// persistent manager, the clean-up of every object a test leaves) and a physics manager in slot 9.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Clock.h"

class PhysicsManager;
class TimeManager;

inline Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.GetTransformComponent());
}

class PhysicsTest : public StoredObjectTest
{
  protected:
    PhysicsTest() : StoredObjectTest("physics") {}
    void TearDown() override;

    // A reset physics manager, installed in slot 9 for the test.
    PhysicsManager& InstallManager();
};

// The player core driving the physics on a virtual clock: while it lives, a time manager sits in its slot
// and the player loop is enabled.
class PlayerLoopOnVirtualClock
{
  public:
    PlayerLoopOnVirtualClock();
    ~PlayerLoopOnVirtualClock();
    PlayerLoopOnVirtualClock(const PlayerLoopOnVirtualClock&) = delete;
    PlayerLoopOnVirtualClock& operator=(const PlayerLoopOnVirtualClock&) = delete;

    // Advances the clock by a frame, runs the loop and answers the physics steps the frame took.
    int RunFrame(const PhysicsManager& manager, int milliseconds = 20);

  private:
    VirtualClock m_Clock;
    ScopedClock m_ScopedClock{m_Clock};
    TimeManager* m_Time = nullptr;
};
