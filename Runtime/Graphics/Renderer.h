#pragma once
// The renderer component: what makes a game object visible. It keeps its materials, its shadow flags and
// its sorting values, and while it is enabled and its game object active in the hierarchy it is a member
// of the renderer culling scene, which the cameras cull. Each frame the render manager refreshes the
// scene's renderers (world matrix and bounds from the transform) before the cameras cull them. The draw
// itself is the derived renderer's (a mesh renderer draws the sub-mesh of a material index).
//
// Stored form after the component part: "m_Enabled", "m_CastShadows", "m_ReceiveShadows" (bytes, aligned),
// "m_Materials" (references), "m_SortingLayerID", "m_SortingOrder".
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/IntermediateRenderer.h"

class GfxDevice;
class Material;

inline constexpr int kRendererMesh = 1;

class Renderer : public Velmo::Component, public BaseRenderer
{
    VELMO_DECLARE_OBJECT(Renderer, Velmo::Component)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Renderer(MemLabelId label, ObjectCreationMode mode, int rendererType);
    ~Renderer() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation mode) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    // The material at an index; null for a missing material and for an index out of range.
    Material* GetMaterial(int index) const;
    // The material's instance id; 0 for an index out of range.
    int32_t GetMaterialID(int index) const;
    // Out of range: an error and no change.
    void SetMaterial(Material* material, int index);
    void SetMaterialCount(int count);
    void SetMaterials(const std::vector<Material*>& materials);

    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order) { m_SortingOrder = order; }
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetCastShadows(int mode) { m_CastShadows = static_cast<uint8_t>(mode); }
    void SetReceiveShadows(bool receive) { m_ReceiveShadowsStored = receive; }

    // Index in the culling scene, -1 when not a member.
    int GetSceneIndex() const { return m_SceneIndex; }
    void SetSceneIndex(int index) { m_SceneIndex = index; }
    // World matrix, bounds and layer from the transform and the game object (the per-frame update).
    void UpdateTransformInfo();
    // Draws the geometry of a material index with the pass already applied (the channels it reads); false
    // when there was nothing to draw.
    virtual bool Draw(GfxDevice& device, int materialIndex, uint32_t channels) = 0;
    // Whether Draw sets per-draw shader properties over the applied pass: a render loop then applies the
    // pass again for the next object instead of reusing it, so the values do not carry over.
    virtual bool SetsPerDrawProperties() const { return false; }
    // The local bounds from the renderer's geometry.
    virtual AABB ComputeLocalBounds() const = 0;
    int AddAsRenderNode(RenderNodeQueue& queue) override { return -1; }

  protected:
    // Joins or leaves the culling scene as enabled and active say.
    void UpdateSceneMembership();

    bool m_Enabled = true;
    uint8_t m_CastShadows = 1;
    bool m_ReceiveShadowsStored = true;
    std::vector<PPtr<Material>> m_Materials;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int m_SceneIndex = -1;
};
