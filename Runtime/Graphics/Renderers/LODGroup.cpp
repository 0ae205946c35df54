#include "Runtime/Graphics/Renderers/LODGroup.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Renderers/BillboardRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The element of version 1 data: a fade mode per LOD.
struct LODStruct50
{
    VELMO_DECLARE_SERIALIZE(LODStruct50)
    static constexpr size_t kMinByteSize = 16;
    float screenRelativeHeight = 0.0f;
    int32_t fadeMode = 0;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<LODRenderer> renderers;
};

template <class TransferFunction> void LODStruct50::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(fadeMode, "fadeMode");
    transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
    transfer.Transfer(renderers, "renderers");
    transfer.Align();
}
} // namespace

template <class TransferFunction> void LODRenderer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
}

template <class TransferFunction> void LOD::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
    transfer.Transfer(renderers, "renderers");
    transfer.Align();
}

LODGroup::LODGroup(MemLabelId label, ObjectCreationMode mode) : Velmo::Component(label, mode)
{
}

LODGroup::~LODGroup() = default;

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f::zero;
    m_Size = 1.0f;
    m_LODs.clear();
}

void LODGroup::SetDefaultLODs()
{
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_LODs.size() > size_t(kMaximumLODLevels))
        m_LODs.resize_initialized(kMaximumLODLevels);
}

void LODGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Unregister();
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
        Register();
    RefreshManagerEntry();
}

void LODGroup::Deactivate(DeactivateOperation mode)
{
    Super::Deactivate(mode);
    Unregister();
}

void LODGroup::CleanupBeforeDelete()
{
    Unregister();
    Super::CleanupBeforeDelete();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    Unregister();
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
        Register();
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    RefreshManagerEntry();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    RefreshManagerEntry();
}

void LODGroup::SetFadeMode(int mode)
{
    if (m_FadeMode == mode)
        return;
    m_FadeMode = mode;
    Vector3f point;
    float size;
    if (m_LODGroupIndex != 0 && ComputeWorldPlacement(point, size))
        GetLODGroupManager().UpdateLODGroupParameters(m_LODGroupIndex, Describe(), point, size);
}

void LODGroup::SetAnimateCrossFading(bool animate)
{
    if (m_AnimateCrossFading == animate)
        return;
    m_AnimateCrossFading = animate;
    Vector3f point;
    float size;
    if (m_LODGroupIndex != 0 && ComputeWorldPlacement(point, size))
        GetLODGroupManager().UpdateLODGroupParameters(m_LODGroupIndex, Describe(), point, size);
}

void LODGroup::SetLODs(const LOD* lods, size_t count)
{
    count = std::min(count, size_t(kMaximumLODLevels));
    m_LODs.assign(lods, lods + count);
    RefreshManagerEntry();
}

void LODGroup::ForceLOD(int index)
{
    if (index >= GetLODCount())
    {
        WarningString("SetLODs: Attempting to force a LOD outside the number available LODs");
        return;
    }
    if (m_LODGroupIndex == 0)
    {
        WarningString("SetLODs: Attempting to force a LOD on a disabled LODGroup");
        return;
    }
    GetLODGroupManager().ForceLOD(m_LODGroupIndex, index);
}

uint8_t LODGroup::GetLODMembershipMask(const Renderer* renderer) const
{
    if (renderer == nullptr)
        return 0;
    const int id = renderer->GetInstanceID();
    uint8_t mask = 0;
    for (size_t i = 0; i < m_LODs.size() && i < size_t(kMaximumLODLevels); ++i)
        for (const LODRenderer& r : m_LODs[i].renderers)
            if (r.renderer.GetInstanceID() == id)
                mask |= uint8_t(1u << i);
    return mask;
}

void LODGroup::RemoveRenderer(Renderer* renderer)
{
    if (renderer == nullptr)
        return;
    const auto it =
        std::find(m_RegisteredRenderers.begin(), m_RegisteredRenderers.end(), renderer->GetInstanceID());
    if (it == m_RegisteredRenderers.end())
        return;
    GetLODGroupManager().ClearRendererLOD(*it);
    *it = m_RegisteredRenderers.back();
    m_RegisteredRenderers.pop_back();
}

LODGroupDescription LODGroup::Describe() const
{
    LODGroupDescription d;
    d.fadeMode = m_FadeMode;
    d.animateCrossFading = m_AnimateCrossFading;
    d.instanceID = GetInstanceID();
    for (size_t i = 0; i < m_LODs.size() && i < size_t(kMaximumLODLevels); ++i)
        d.lods.push_back({m_LODs[i].screenRelativeHeight, m_LODs[i].fadeTransitionWidth,
                          static_cast<int>(m_LODs[i].renderers.size())});
    if (!m_LODs.empty() && m_LODs.back().renderers.size() == 1)
    {
        const Renderer* last = m_LODs.back().renderers[0].renderer;
        d.lastLODIsBillboard = last != nullptr && last->Is<BillboardRenderer>();
    }
    return d;
}

bool LODGroup::ComputeWorldPlacement(Vector3f& point, float& size) const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform =
        gameObject != nullptr ? static_cast<const Transform*>(gameObject->GetTransformComponent()) : nullptr;
    if (transform == nullptr)
        return false;
    point = transform->TransformPoint(m_LocalReferencePoint);
    const Vector3f scale = transform->GetLossyScale();
    size = m_Size * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    return true;
}

void LODGroup::Register()
{
    Vector3f point;
    float size;
    if (!m_Enabled || m_LODGroupIndex != 0 || !ComputeWorldPlacement(point, size))
        return;
    m_LODGroupIndex = GetLODGroupManager().AddLODGroup(this, Describe(), point, size);
    if (m_LODGroupIndex != 0)
        RegisterRenderers();
}

void LODGroup::SetLODGroupIndex(uint32_t index)
{
    m_LODGroupIndex = index;
    RegisterRenderers();
}

void LODGroup::ClearRendererRegistrations()
{
    for (int32_t id : m_RegisteredRenderers)
        GetLODGroupManager().ClearRendererLOD(id);
    m_RegisteredRenderers.clear();
}

void LODGroup::Unregister()
{
    if (m_LODGroupIndex == 0)
        return;
    ClearRendererRegistrations();
    GetLODGroupManager().RemoveLODGroup(m_LODGroupIndex);
    m_LODGroupIndex = 0;
}

void LODGroup::RegisterRenderers()
{
    ClearRendererRegistrations();
    for (size_t i = 0; i < m_LODs.size() && i < size_t(kMaximumLODLevels); ++i)
        for (const LODRenderer& r : m_LODs[i].renderers)
        {
            const Renderer* renderer = r.renderer;
            if (renderer == nullptr || std::find(m_RegisteredRenderers.begin(), m_RegisteredRenderers.end(),
                                                 renderer->GetInstanceID()) != m_RegisteredRenderers.end())
                continue;
            m_RegisteredRenderers.push_back(renderer->GetInstanceID());
            GetLODGroupManager().SetRendererLOD(renderer->GetInstanceID(), m_LODGroupIndex,
                                                GetLODMembershipMask(renderer));
        }
}

void LODGroup::RefreshManagerEntry()
{
    Vector3f point;
    float size;
    if (m_LODGroupIndex == 0 || !ComputeWorldPlacement(point, size))
        return;
    GetLODGroupManager().UpdateLODGroupParameters(m_LODGroupIndex, Describe(), point, size);
    RegisterRenderers();
}

template <class TransferFunction> void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_FadeMode, "m_FadeMode");
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Align();
    bool lodsRead = false;
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(1))
        {
            dynamic_array<LODStruct50> old(kMemTempAlloc);
            transfer.Transfer(old, "m_LODs");
            m_LODs.clear();
            for (const LODStruct50& o : old)
            {
                LOD lod;
                lod.screenRelativeHeight = o.screenRelativeHeight;
                lod.fadeTransitionWidth = o.fadeTransitionWidth;
                lod.renderers = o.renderers;
                m_LODs.push_back(lod);
            }
            // The first LOD's fade mode was the group's, with the two fading modes numbered the other way.
            if (!old.empty() && (old[0].fadeMode == 1 || old[0].fadeMode == 2))
                m_FadeMode = old[0].fadeMode == 1 ? kLODFadeSpeedTree : kLODFadeCrossFade;
            lodsRead = true;
        }
    }
    if (!lodsRead)
        transfer.Transfer(m_LODs, "m_LODs");
    transfer.Align();
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(LODGroup)
