#pragma once
// A component that lists up to eight levels of detail of a set of renderers, most detailed first: each LOD
// names its renderers and the fraction of the screen height below which the group switches to the next
// coarser LOD; past the last one the group is culled. While it is enabled and its game object is active it
// has an entry in the global LOD group manager, which selects the LODs per camera.
//
// Stored form (version 2) after the component part: "m_LocalReferencePoint" (Vector3f), "m_Size" (float),
// "m_FadeMode" (int), "m_AnimateCrossFading" (bool, aligned), "m_LODs" (vector of "LOD":
// "screenRelativeHeight", "fadeTransitionWidth", "renderers" (vector of "LODRenderer": "renderer"
// PPtr<Renderer>), aligned), "m_Enabled" (bool, aligned). Version 1 stored "LODStruct50" elements with a
// per-LOD "fadeMode" after the height; the first one's value 1 now reads as fade mode 2 and 2 as 1.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

class Renderer;

struct LODRenderer
{
    VELMO_DECLARE_SERIALIZE(LODRenderer)
    static constexpr size_t kMinByteSize = 12;
    PPtr<Renderer> renderer;
};

struct LOD
{
    VELMO_DECLARE_SERIALIZE(LOD)
    static constexpr size_t kMinByteSize = 12;
    float screenRelativeHeight = 0.0f;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<LODRenderer> renderers;
};

class LODGroup : public Velmo::Component, public LODGroupEntryOwner
{
    VELMO_DECLARE_OBJECT(LODGroup, Velmo::Component)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    LODGroup(MemLabelId label, ObjectCreationMode mode);
    ~LODGroup() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation mode) override;
    void CleanupBeforeDelete() override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    int GetFadeMode() const { return m_FadeMode; }
    void SetFadeMode(int mode);
    bool GetAnimateCrossFading() const { return m_AnimateCrossFading; }
    void SetAnimateCrossFading(bool animate);
    int GetLODCount() const { return static_cast<int>(m_LODs.size()); }
    const LOD& GetLOD(int index) const { return m_LODs[index]; }
    // At most eight are kept.
    void SetLODs(const LOD* lods, size_t count);
    // Three LODs ending at 0.6, 0.3 and 0.1 of the screen height, without renderers.
    void SetDefaultLODs();

    // index >= 0 forces that LOD for every camera, a negative index removes forcing; a warning (and
    // nothing forced) for an index past the LODs or a group that is not registered.
    void ForceLOD(int index);

    // The group's index in the manager (0 = not registered) and the renderer's LODs as bits.
    uint32_t GetLODGroupIndex() const { return m_LODGroupIndex; }
    uint8_t GetLODMembershipMask(const Renderer* renderer) const;
    // Instance ids of the live renderers the group registered (ids, so that a renderer destroyed first leaves
    // nothing dangling behind).
    const std::vector<int32_t>& GetRegisteredRenderers() const { return m_RegisteredRenderers; }
    void RemoveRenderer(Renderer* renderer);

    // The world reference point and size from the transform, pushed to the manager (when registered).
    void RefreshManagerEntry();

    // The entry moved (another group was removed): the renderers' registrations follow.
    void SetLODGroupIndex(uint32_t index) override;

  private:
    LODGroupDescription Describe() const;
    bool ComputeWorldPlacement(Vector3f& point, float& size) const;
    void Register();
    void Unregister();
    void RegisterRenderers();
    void ClearRendererRegistrations();

    Vector3f m_LocalReferencePoint = Vector3f::zero;
    float m_Size = 1.0f;
    int32_t m_FadeMode = kLODFadeNone;
    bool m_AnimateCrossFading = false;
    dynamic_array<LOD> m_LODs;
    bool m_Enabled = true;
    uint32_t m_LODGroupIndex = 0;
    std::vector<int32_t> m_RegisteredRenderers;
};
