#pragma once
// A native test component (ClassID 960000) that records the physics messages its game object receives,
// in order, as "<message>:<other game object>" (collisions and triggers) or "OnJointBreak".
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Component.h"

inline constexpr int32_t kClassIDPhysicsMessageRecorder = 960000;

class PhysicsMessageRecorder : public Velmo::Component
{
    VELMO_DECLARE_OBJECT(PhysicsMessageRecorder, Velmo::Component)
  public:
    PhysicsMessageRecorder(MemLabelId label, ObjectCreationMode mode) : Velmo::Component(label, mode) {}
    uint32_t GetHandledMessagesMask() const override;

    std::vector<std::string> journal;
    // Runs inside the next message received (then cleared).
    void (*onNextMessage)(PhysicsMessageRecorder& recorder) = nullptr;
};

// The start-up hooks of the physics test binary.
void RegisterPhysicsTestClasses(class TypeRegistry& registry);
void RegisterPhysicsTestMessages();
