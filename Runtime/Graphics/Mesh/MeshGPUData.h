#pragma once
// A mesh's device buffers: one index buffer, up to four vertex buffers (one per stream) and the channel
// layout they were uploaded with; reference counted, so that render and job threads keep the handles they
// saw while the mesh moves on (the mesh copies the record before changing it). Releasing the last
// reference frees the record, never its buffers: the mesh deletes those.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Graphics/Mesh/VertexLayout.h"

class GfxDevice;
class Mesh;
class MeshVertexFormat;
class SharedMeshData;

class MeshGPUData
{
  public:
    explicit MeshGPUData(MemLabelId label) : m_Label(label) {}
    MeshGPUData(const MeshGPUData&) = delete;
    MeshGPUData& operator=(const MeshGPUData&) = delete;

    // A new record (count 1) holding the same handles.
    MeshGPUData* Clone() const;
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Deletes the buffers through the device they were made on.
    void ReleaseIndexBuffer();
    void ReleaseStream(int stream);
    void ReleaseAll();
    bool HasLayout() const { return m_HasLayout; }

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    GfxDevice* m_Device = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    GfxVertexStream m_Streams[kMaxVertexStreams] = {};
    // The channel layout of the uploaded vertices (the key of their vertex declaration).
    VertexChannelsLayout m_Layout;
    // The interned format of that layout (owned by the format manager).
    MeshVertexFormat* m_Format = nullptr;
    ShaderChannelMask m_Channels = 0;
    bool m_HasLayout = false;
};

// What one draw needs: the index buffer, the streams and the vertex declaration.
struct MeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    uint32_t streamCount = 0;
    GfxVertexStream streams[kMaxVertexStreams] = {};
    VertexDeclaration* declaration = nullptr;
};

// A mesh handed to render and job threads: references to its geometry and its device buffers.
struct MeshRenderingData
{
    SharedMeshData* sharedData = nullptr;
    MeshGPUData* gpuData = nullptr;
    uint32_t instanceID = 0;
    GfxBuffer* stream0Override = nullptr;

    void Init(Mesh& mesh, uint32_t instance, GfxBuffer* overrideStream0);
    void Release();
    // The buffers and declaration for a draw (no upload); false when nothing can be drawn.
    bool GetMeshBuffers(GfxDevice& device, ShaderChannelMask required, MeshBuffers& out) const;
};

// The declaration key of a channel layout: the eight channel entries as four 64-bit words.
VertexChannelsLayout MakeVertexChannelsLayout(const ChannelInfo channels[kShaderChannelCount]);
