#pragma once
// Meshes drawn by a script without renderer objects: once per matrix of a list (instanced), or with draw
// arguments a compute buffer holds (indirect). Each call makes an intermediate renderer for the frame; its
// render node draws through the pass's instancing layout or with an indirect draw. A mesh deleted before
// the frame is drawn leaves its renderers without a mesh, and they add no node.
#include <cstdint>
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderableMesh.h"

class ShaderPropertySheet;

// Where a renderer goes: the camera's own list (instance id, and the scene mask of its scene data), or,
// with camera id 0, every camera's (scene mask with only the top bit).
struct IntermediateDrawTarget
{
    int32_t cameraInstanceID = 0;
    uint64_t sceneMask = uint64_t(1) << 63;
};

struct IntermediateDrawSettings
{
    const void* material = nullptr;
    int32_t shadowCasting = 0;
    bool receiveShadows = false;
    int32_t layer = 0;
    IntermediateDrawTarget target;
};

class InstancedMeshIntermediateRenderer : public IntermediateRenderer, private AssetUser
{
  public:
    InstancedMeshIntermediateRenderer(RenderableMesh& mesh, int32_t subMesh);
    ~InstancedMeshIntermediateRenderer() override;
    int AddAsRenderNode(RenderNodeQueue& queue) override;
    int GetSubMeshIndex() const override { return m_SubMesh; }
    RenderableMesh* GetMesh() const { return m_Mesh; }
    // Holds one reference; the renderer's nodes take their own.
    void SetInstanceSheet(ShaderPropertySheet* sheet) { m_InstanceSheet = sheet; }
    const ShaderPropertySheet* GetInstanceSheet() const { return m_InstanceSheet; }

  private:
    void OnAssetDeleted() override { m_Mesh = nullptr; }
    RenderableMesh* m_Mesh;
    int32_t m_SubMesh;
    AssetUserNode m_UserNode;
    ShaderPropertySheet* m_InstanceSheet = nullptr;
};

class IndirectMeshIntermediateRenderer : public IntermediateRenderer, private AssetUser
{
  public:
    IndirectMeshIntermediateRenderer(RenderableMesh& mesh, int32_t subMesh, int32_t argumentBuffer,
                                     int32_t argumentOffset);
    ~IndirectMeshIntermediateRenderer() override;
    int AddAsRenderNode(RenderNodeQueue& queue) override;
    int GetSubMeshIndex() const override { return m_SubMesh; }
    RenderableMesh* GetMesh() const { return m_Mesh; }

  private:
    void OnAssetDeleted() override { m_Mesh = nullptr; }
    RenderableMesh* m_Mesh;
    int32_t m_SubMesh;
    int32_t m_ArgumentBuffer;
    int32_t m_ArgumentOffset;
    AssetUserNode m_UserNode;
};

// Fills a sheet with the source's properties (when given) and "velmo_ObjectToWorldArray" from the
// matrices (at most 1023 kept).
void SetInstanceMatrices(ShaderPropertySheet& sheet, const Matrix4x4f* matrices, int count,
                         const ShaderPropertySheet* source);

// A renderer for the frame drawing the mesh once per matrix; bounded by the union of the mesh's bounds
// under every matrix. Null (nothing made) without matrices.
InstancedMeshIntermediateRenderer* DrawMeshInstancedNow(RenderableMesh& mesh, int32_t subMesh,
                                                        const Matrix4x4f* matrices, int count,
                                                        const ShaderPropertySheet* properties,
                                                        const IntermediateDrawSettings& settings);
// A renderer for the frame drawing with the arguments of a compute buffer; null (nothing made) for buffer
// handle 0.
IndirectMeshIntermediateRenderer* DrawMeshInstancedIndirectNow(RenderableMesh& mesh, int32_t subMesh,
                                                               const AABB& bounds, int32_t argumentBuffer,
                                                               int32_t argumentOffset,
                                                               ShaderPropertySheet* properties,
                                                               const IntermediateDrawSettings& settings);
