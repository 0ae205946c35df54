#pragma once
// The physics tests' fixture: the stored-object fixture (writer-made files read back through the real
// persistent manager, the clean-up of every object a test leaves) and a physics manager in slot 9.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Transform/Transform.h"

class PhysicsManager;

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
