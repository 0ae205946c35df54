#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

namespace Velmo
{
Component::Component(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr)
{
}

Component::~Component()
{
}

void Component::CheckConsistency()
{
    if (m_GameObject == nullptr)
        return;
    if (m_GameObject->GetComponentIndex(this) >= 0)
        return;
    ErrorStringObject(
        FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName()).c_str(),
        m_GameObject->GetInstanceID());
    m_GameObject->AddComponentInternal(this);
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SetEnabled(bool enabled)
{
    WarningString(FormatString("Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on "
                               "this class.",
                               GetClassName())
                      .c_str());
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActiveInHierarchy();
}

void Component::SendMessage(const MessageDescriptor& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageToComponents(message, data);
}

void Component::SendMessage(const MessageDescriptor& message)
{
    MessageData data;
    SendMessage(message, data);
}

// "m_GameObject" (PPtr<GameObject>, meta flags 0x41), left out of clone copies. A read reference that is
// not a game object reads as null.
template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.IsSkippingObjectLinks())
        transfer.Transfer(m_GameObject, "m_GameObject", kHideInEditorMask | kStrongPPtrMask);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Component)
} // namespace Velmo
