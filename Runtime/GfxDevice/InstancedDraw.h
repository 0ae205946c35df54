#pragma once
// The instanced draws: a run of render nodes drawn with per-instance values from the nodes, and a mesh
// drawn once per matrix of a sheet's "velmo_ObjectToWorldArray". Both cut the instances into chunks of the
// layout's instance limit, fill each chunk's instancing buffers in a job and upload them once the job is
// done (UpdateConstantBuffers waits on its fence), and draw with the chunk's instance range.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/InstancingLayout.h"

class GfxDevice;
class ShaderPropertySheet;
struct JobFence;

// What one sub-mesh of a mesh draws from.
struct GfxMeshDrawBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    GfxVertexStream streams[kGfxMaxVertexStreams] = {};
    int32_t streamCount = 0;
    const void* vertexDeclaration = nullptr;
    GfxDrawRange range;
};

// One node of an instanced run: what the fill reads, which mesh it draws and its transform type.
struct InstancedDrawNode
{
    InstancedNode fill;
    uint64_t meshKey = 0;
    int32_t subMesh = 0;
    uint32_t transformType = 0;
};

// The run's callbacks: the draw data of a node's mesh (false: the node cannot be drawn), and the fence of
// each chunk's fill job, which the node queue must wait for before it lets the nodes go.
struct InstancedDrawCallbacks
{
    bool (*getDrawData)(void* user, uint32_t node, int32_t subMesh, GfxMeshDrawBuffers& out) = nullptr;
    void (*addFence)(void* user, JobFence& fence) = nullptr;
    void* user = nullptr;
};

// Draws nodes[0..count) instanced; an empty layout draws nothing.
void DrawInstancedRenderNodes(GfxDevice& device, const InstancingLayout& layout, const InstancedDrawNode* nodes,
                              uint32_t count, uint32_t channels, const InstancedDrawCallbacks& callbacks);

// Draws the mesh once per element of the source's "velmo_ObjectToWorldArray" (none: nothing). The
// source's ordinary (non-instanced) values of the pass, its textures and buffers are applied first.
void DrawInstancedFromSheet(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& source,
                            const GfxMeshDrawBuffers& buffers, uint32_t channels);
