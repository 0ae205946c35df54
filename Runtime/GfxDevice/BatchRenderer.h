#pragma once
// The batch renderer: a run of render nodes sharing a shader pass is drawn instanced when the pass has an
// instancing layout; otherwise neighbouring sub-meshes of one static batch are drawn with as few ranges as
// possible, small meshes are transformed into one dynamic batch, and the rest is drawn node by node
// through each node's own callback.
#include <cstdint>
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderableMesh.h"
#include "Runtime/GfxDevice/InstancedDraw.h"

// Limits of dynamic batching: per mesh, per batch; and the indices one static-batch draw merges.
inline constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
inline constexpr uint32_t kDynamicBatchMaxMeshAttributes = 900;
inline constexpr uint32_t kDynamicBatchMaxVertices = 65535;
inline constexpr uint32_t kDynamicBatchMaxIndices = 32000;
inline constexpr uint32_t kStaticBatchMaxIndices = 0x60000;

struct BatchPassSettings
{
    const InstancingLayout* instancing = nullptr; // the pass's layout, or null
    bool dynamicBatching = true;
};

// Every bit between the lowest and the highest set bit among channels 2 to 6 (colour and texture
// coordinates) is set too.
uint32_t FillChannelMaskGaps(uint32_t channels);
// At most 300 vertices and 900 attributes (vertices x channels drawn), vertices in memory, a batchable
// layout, base vertex 0, and not excluded by the mesh.
bool CanDynamicBatchMesh(const RenderableMesh& mesh, uint32_t channels, uint32_t vertexCount, int32_t baseVertex);
// Whether the mesh's formats of channels 2 to 6 in the mask equal the reference mesh's.
bool HasSameChannelFormats(const RenderableMesh& mesh, uint32_t channels, const RenderableMesh& reference);

// One draw of a static batch's items, ranges back to back in the index buffer merged.
void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& world, const MeshSubMesh* subMeshes, int32_t subMeshCount,
                     const GfxMeshDrawBuffers& buffers, const BatchItem* items, uint32_t count, uint32_t channels);

void RenderMeshNodesBatched(RenderNodeQueue& queue, const BatchItem* items, uint32_t count, uint32_t channels,
                            const BatchPassSettings& pass);
