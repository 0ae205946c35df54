// The stored forms of transforms, after the component part ("m_GameObject"):
//   "m_LocalRotation" "Quaternionf", "m_LocalPosition" "Vector3f", "m_LocalScale" "Vector3f",
//   "m_Children" vector of PPtr<Transform> (meta flags 0x41, aligned after), "m_Father" PPtr<Transform>
//   (meta flags 0x1) - the last two left out of clone copies (kSkipObjectLinksForClone).
// Rect transforms add five "Vector2f": "m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition" (stored as
// "m_Position" by older data), "m_SizeDelta", "m_Pivot".
//
// The serialized TRS fields are the truth until the first AwakeFromLoad attaches the tree; afterwards the
// hierarchy slot is, so a write of an attached transform copies the slot back first.
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsWriting())
    {
        if (IsAttached())
            SyncSerializedTRS();
    }
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if (!transfer.IsSkippingObjectLinks())
    {
        // References that resolve to something other than a transform read as null.
        transfer.Transfer(m_Children, "m_Children", kHideInEditorMask | kStrongPPtrMask);
        transfer.Align();
        transfer.Transfer(m_Father, "m_Father", kHideInEditorMask);
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Transform)

namespace UI
{
template <class TransferFunction> void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if (TransferFunction::IsReading())
        m_RectDirty = true;
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(RectTransform)
} // namespace UI
