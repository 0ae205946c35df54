#pragma once
// The renderer of a mesh deformed by bones and blend shapes. Each bind pose of the mesh has a bone
// transform; the skinning matrices (bone world matrix times bind pose, carried into the space of the root
// bone, or of the renderer's own transform without one) blend 1, 2 or 4 bones per vertex after the blend
// shapes' weighted deltas are added. SkinNow deforms on the calling thread into a vertex block laid out like
// the mesh's first vertex stream; BakeMesh writes the result into another mesh.
//
// Stored form (version 2) after the renderer part: "m_Quality" (int), "m_UpdateWhenOffscreen",
// "m_SkinnedMotionVectors" (bools, aligned), "m_Mesh" (PPtr<Mesh>), "m_Bones" (vector of PPtr<Transform>),
// "m_BlendShapeWeights" (vector of float), "m_RootBone" (PPtr<Transform>), "m_AABB", "m_DirtyAABB" (bool,
// aligned).
#include <cstdint>
#include <vector>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/AABB.h"

class Mesh;
class Transform;

inline constexpr int kRendererSkinnedMesh = 2;

class SkinnedMeshRenderer : public Renderer
{
    VELMO_DECLARE_OBJECT(SkinnedMeshRenderer, Renderer)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation mode) override;
    void CleanupBeforeDelete() override;
    void SetEnabled(bool enabled) override;

    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const std::vector<Transform*>& bones);
    Transform* GetRootBone() const;
    void SetRootBone(Transform* root);
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update) { m_UpdateWhenOffscreen = update; }
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors; }
    void SetSkinnedMotionVectors(bool on) { m_SkinnedMotionVectors = on; }
    const AABB& GetLocalAABB() const { return m_AABB; }
    void SetLocalAABB(const AABB& bounds);
    bool IsAABBDirty() const { return m_DirtyAABB; }

    // Weights per blend-shape channel; reading past them or the mesh's channels gives 0, writing past the
    // mesh's channels is an error.
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float weight);

    // 1, 2 or 4: the quality when set, else 4.
    int GetBonesPerVertex() const;
    int GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }

    // Deforms the mesh for the current bones and weights into `output` (the mesh's stream-0 records); false
    // without a mesh or vertex data.
    bool SkinNow(dynamic_array<uint8_t>& output, uint32_t& stride);
    // The deformed mesh into target, in the renderer's own space; nothing for a null target, the renderer's
    // own mesh or a renderer without a mesh.
    void BakeMesh(Mesh* target);

    bool Draw(GfxDevice& device, int materialIndex, uint32_t channels) override;
    AABB ComputeLocalBounds() const override { return m_AABB; }

  private:
    void UpdateCachedMesh();
    void UpdateManagerMembership();
    const Transform* GetActualRootBone() const;

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    uint32_t m_BlendShapeChannelCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB = AABB(Vector3f::zero, Vector3f::zero);
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    bool m_DirtyAABB = true;
    int m_ManagerIndex = -1;
};
