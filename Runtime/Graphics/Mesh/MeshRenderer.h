#pragma once
// Draws the mesh of the game object's mesh filter: material i draws sub-mesh i (the last sub-mesh for
// materials beyond the sub-mesh count).
//
// Stored form: the renderer's, then "m_AdditionalVertexStreams" (a reference).
#include "Runtime/Graphics/Renderer.h"

class Mesh;

class MeshRenderer final : public Renderer
{
    VELMO_DECLARE_OBJECT(MeshRenderer, Renderer)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    // The mesh of the mesh filter beside the renderer, or null.
    Mesh* GetMesh() const;
    bool Draw(GfxDevice& device, int materialIndex, uint32_t channels) override;
    AABB ComputeLocalBounds() const override;

  private:
    PPtr<Mesh> m_AdditionalVertexStreams;
};
