#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

Behaviour::Behaviour(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_Enabled(true), m_IsAdded(false)
{
}

Behaviour::~Behaviour()
{
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Component::AwakeFromLoad(mode);
    UpdateAddedState(IsActive());
}

void Behaviour::Deactivate(DeactivateOperation mode)
{
    Component::Deactivate(mode);
    if (!m_IsAdded)
        return;
    m_IsAdded = false;
    RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    UpdateAddedState(IsActive());
}

void Behaviour::UpdateAddedState(bool active)
{
    const bool shouldBeAdded = active && m_Enabled;
    if (shouldBeAdded && !m_IsAdded)
    {
        m_IsAdded = true;
        AddToManager();
    }
    else if (!shouldBeAdded && m_IsAdded)
    {
        m_IsAdded = false;
        RemoveFromManager();
    }
}

// "m_Enabled" as one "UInt8" byte (meta flags 0x101), then padding to 4. Reading neither adds nor
// removes the behaviour; AwakeFromLoad does.
template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    uint8_t enabled = m_Enabled ? 1 : 0;
    transfer.Transfer(enabled, "m_Enabled", kHideInEditorMask | kIsManagedBooleanFlag);
    if (TransferFunction::IsReading() && transfer.DidReadLastField())
        m_Enabled = enabled != 0;
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
