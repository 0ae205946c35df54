// The stored form of game objects (class version 5):
//   "m_Component"  vector of "ComponentPair" {"component" PPtr<Component>}, meta flags 0x41, aligned after
//                  (left out of clone copies);
//   "m_Layer"      "unsigned int";
//   "m_Name"       "string";
//   "m_Tag"        "UInt16";
//   "m_IsActive"   "bool".
// Older layouts still read: version 4 and below store "m_Component" as "vector" of "pair" {"first" "int"
// (the component's ClassID, ignored), "second" PPtr<Component>}; version 3 and below also mark a
// persistent game object active.
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferFunctions.h"

template <class TransferFunction> void ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(component, "component");
    if (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        typeIndex = component != nullptr ? component->GetCachedTypeIndex() : kNullTypeIndex;
}

template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    if (!transfer.IsSkippingObjectLinks())
    {
        const uint32_t componentFlags = kHideInEditorMask | kStrongPPtrMask;
        if (TransferFunction::IsSafeReadTransfer() && transfer.IsVersionAtMost(4))
        {
            std::vector<std::pair<int32_t, Component*>> stored;
            transfer.Transfer(stored, "m_Component", componentFlags);
            if (transfer.DidReadLastField())
            {
                m_Component.clear();
                for (const std::pair<int32_t, Component*>& entry : stored)
                    m_Component.push_back(ComponentPair::FromComponent(entry.second));
            }
        }
        else
        {
            transfer.Transfer(m_Component, "m_Component", componentFlags);
        }
        transfer.Align();
    }
    transfer.Transfer(m_Layer, "m_Layer");
    core::string name(kMemTempAlloc);
    if (TransferStringField(transfer, "m_Name", m_Name.c_str(), name))
        m_Name.Create(name.c_str(), kMemString);
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    if (TransferFunction::IsSafeReadTransfer() && transfer.IsVersionAtMost(3) && IsPersistent())
        m_IsActive = true;
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(GameObject)
