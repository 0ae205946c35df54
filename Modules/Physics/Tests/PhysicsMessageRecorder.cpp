#include "Modules/Physics/Tests/PhysicsMessageRecorder.h"
#include "Modules/Physics/CharacterController.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/Collision.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

VELMO_DEFINE_OBJECT_RECORD(PhysicsMessageRecorder);

namespace
{
const MessageDescriptor* const kRecorded[] = {&kOnCollisionEnter, &kOnCollisionStay,        &kOnCollisionExit,
                                              &kOnTriggerEnter,   &kOnTriggerStay,          &kOnTriggerExit,
                                              &kOnJointBreak,     &kOnControllerColliderHit};

void Record(Component* receiver, int messageIndex, MessageData& data)
{
    PhysicsMessageRecorder& recorder = *static_cast<PhysicsMessageRecorder*>(receiver);
    const MessageDescriptor* message = GetMessageHandler().GetDescriptor(messageIndex);
    std::string entry = message->name;
    if (message == &kOnCollisionEnter || message == &kOnCollisionStay || message == &kOnCollisionExit)
    {
        const Collision* collision = data.GetPointer<Collision>();
        Collider* other = collision->GetOtherCollider();
        entry += std::string(":") + (other != nullptr ? other->GetName() : "?");
    }
    else if (message == &kOnControllerColliderHit)
    {
        const ControllerColliderHit* hit = data.GetPointer<ControllerColliderHit>();
        entry += std::string(":") + (hit->collider != nullptr ? hit->collider->GetName() : "?");
    }
    else if (message != &kOnJointBreak)
    {
        Collider* other = data.GetPointer<Collider>();
        entry += std::string(":") + (other != nullptr ? other->GetName() : "?");
    }
    recorder.journal.push_back(entry);
    if (recorder.onNextMessage != nullptr)
    {
        auto action = recorder.onNextMessage;
        recorder.onNextMessage = nullptr;
        action(recorder);
    }
}
} // namespace

uint32_t PhysicsMessageRecorder::GetHandledMessagesMask() const
{
    uint32_t mask = 0;
    for (const MessageDescriptor* message : kRecorded)
        mask |= message->GetMaskBit();
    return mask;
}

void RegisterPhysicsTestClasses(TypeRegistry& registry)
{
    registry.RegisterRuntimeType(
        MakeObjectTypeDescriptor<PhysicsMessageRecorder>(TypeOf<Velmo::Component>(), "PhysicsMessageRecorder",
                                                         "", kClassIDPhysicsMessageRecorder, false, false));
}

void RegisterPhysicsTestMessages()
{
    for (const MessageDescriptor* message : kRecorded)
        GetMessageHandler().RegisterCallback(TypeOf<PhysicsMessageRecorder>(), *message, &Record,
                                             message->parameterType);
}
