#include "Runtime/GfxDevice/InstancedDraw.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Looked up per draw (the name table may be rebuilt between frames of tests).
FastPropertyName BaseInstanceName()
{
    return FastPropertyName("velmo_BaseInstanceID");
}

// The constant-buffer blocks of one chunk: prepared for n instances, filled by a job, uploaded when it is
// done. The buffer list persists across chunks (dynamically sized buffers are resized in it).
class ChunkBuffers
{
  public:
    ChunkBuffers(GfxDevice& device, const InstancingLayout& layout)
        : m_Device(device), m_Layout(layout), m_Blocks(device), m_Buffers(layout.constantBuffers, kMemTempAlloc),
          m_Data(layout.constantBuffers.size(), kMemTempAlloc), m_Sizes(layout.constantBuffers.size(), kMemTempAlloc),
          m_Sizes64(layout.constantBuffers.size(), kMemTempAlloc)
    {
    }
    // The dynamically sized buffers go back to the layout's sizes.
    ~ChunkBuffers()
    {
        if (m_Layout.dynamicSize == 1)
            m_Device.SetConstantBuffers(m_Buffers.data(), m_Layout.constantBuffers.data(), m_Buffers.size(), 0);
    }
    void* const* Prepare(uint32_t instances)
    {
        m_Layout.PrepareConstantBuffers(m_Blocks, m_Data.data(), m_Buffers, m_Sizes.data(), instances);
        return m_Data.data();
    }
    void Upload(JobFence& fence)
    {
        for (size_t i = 0; i < m_Sizes.size(); ++i)
            m_Sizes64[i] = m_Sizes[i];
        m_Device.UpdateConstantBuffers(fence, m_Buffers.size(), m_Data.data(), m_Buffers.data(), m_Sizes64.data());
    }

  private:
    GfxDevice& m_Device;
    const InstancingLayout& m_Layout;
    InstancingBuffersOnDevice m_Blocks;
    dynamic_array<uint64_t> m_Buffers;
    dynamic_array<void*> m_Data;
    dynamic_array<uint32_t> m_Sizes;
    dynamic_array<uint64_t> m_Sizes64;
};

void DrawInstanceRange(GfxDevice& device, const GfxMeshDrawBuffers& buffers, uint32_t instances,
                       uint32_t firstInstance, uint32_t channels)
{
    GfxDrawRange range = buffers.range;
    range.instanceCount = instances;
    range.firstInstance = firstInstance;
    device.DrawBuffersWithIndexBuffer(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                                      buffers.vertexDeclaration, channels);
}
} // namespace

void DrawInstancedRenderNodes(GfxDevice& device, const InstancingLayout& layout, const InstancedDrawNode* nodes,
                              uint32_t count, uint32_t channels, const InstancedDrawCallbacks& callbacks)
{
    if (count == 0 || layout.IsEmpty() || callbacks.getDrawData == nullptr)
        return;
    device.SetBackfaceMode((nodes[0].transformType & kGfxTransformMirrored) != 0);
    dynamic_array<InstancedBatchNode> keys(count, kMemTempAlloc);
    dynamic_array<InstancedNode> fills(count, kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        keys[i] = InstancedBatchNode{nodes[i].meshKey, nodes[i].subMesh};
        fills[i] = nodes[i].fill;
    }
    dynamic_array<InstancedBatch> batches(kMemTempAlloc);
    CutInstancedBatches(keys.data(), count, layout.maxInstances, batches);

    ChunkBuffers chunk(device, layout);
    ShaderPropertySheet baseInstance(kMemTempAlloc);
    GfxMeshDrawBuffers buffers;
    bool drawable = false;
    for (const InstancedBatch& batch : batches)
    {
        if (batch.chunkOffset == 0)
        {
            const uint32_t instances = std::min(layout.maxInstances, count - batch.firstNode);
            void* const* data = chunk.Prepare(instances);
            JobFence fence;
            ScheduleNodeFill(layout, fence, data, batch.firstNode, instances, fills.data());
            if (callbacks.addFence != nullptr)
                callbacks.addFence(callbacks.user, fence);
            chunk.Upload(fence);
        }
        if (batch.needsDrawData)
        {
            buffers = GfxMeshDrawBuffers();
            drawable = callbacks.getDrawData(callbacks.user, batch.firstNode, nodes[batch.firstNode].subMesh,
                                             buffers);
        }
        if (!drawable)
            continue;
        baseInstance.SetFloat(BaseInstanceName(), InstancedBaseInstanceValue(batch.chunkOffset));
        device.SetShaderProperties(baseInstance);
        DrawInstanceRange(device, buffers, batch.nodeCount, batch.chunkOffset, channels);
    }
}

void DrawInstancedFromSheet(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& source,
                            const GfxMeshDrawBuffers& buffers, uint32_t channels)
{
    if (layout.IsEmpty())
        return;
    device.SetBackfaceMode(false);
    const FastPropertyName matricesName(kInstancedBuiltinNames[kInstancedObjectToWorld]);
    const int matrices = source.FindProperty(matricesName, kShaderPropMatrix);
    const uint32_t instances = matrices >= 0 ? static_cast<uint32_t>(source.GetElementCount(matrices)) : 0;

    // The values the pass reads as ordinary ones, the textures and the buffers, with a base instance of 0.
    ShaderPropertySheet values(kMemTempAlloc);
    values.SetFloat(BaseInstanceName(), 0.0f);
    for (int kind = kShaderPropFloat; kind <= kShaderPropMatrix; ++kind)
        for (int i = source.GetKindStart(static_cast<ShaderPropertyKind>(kind)),
                 end = i + source.GetKindCount(static_cast<ShaderPropertyKind>(kind));
             i < end; ++i)
            if (layout.FindKind(source.GetName(i).index) == 3)
                values.SetArrayProperty(source.GetName(i), static_cast<ShaderPropertyKind>(kind),
                                        source.GetValueData(i), source.GetElementCount(i));
    for (int i = source.GetKindStart(kShaderPropTexture), end = i + source.GetKindCount(kShaderPropTexture);
         i < end; ++i)
        if (const ShaderTextureValue* texture = source.GetTextureValue(source.GetName(i)))
            values.SetTextureWithDimension(source.GetName(i), texture->textureId, texture->dimension,
                                           texture->extra);
    for (int i = source.GetKindStart(kShaderPropBuffer), end = i + source.GetKindCount(kShaderPropBuffer);
         i < end; ++i)
    {
        int32_t bufferId = 0;
        memcpy(&bufferId, source.GetValueData(i), sizeof(bufferId));
        values.SetBuffer(source.GetName(i), bufferId);
    }
    device.SetShaderProperties(values);
    if (instances == 0)
        return;

    const Matrix4x4f* matrixData = reinterpret_cast<const Matrix4x4f*>(source.GetValueData(matrices));
    ChunkBuffers chunk(device, layout);
    const uint32_t chunkSize = std::max(layout.maxInstances, 1u);
    for (uint32_t first = 0; first < instances; first += chunkSize)
    {
        const uint32_t n = std::min(chunkSize, instances - first);
        void* const* data = chunk.Prepare(n);
        JobFence fence;
        ScheduleSheetFill(layout, fence, data, first, n, matrixData, source);
        chunk.Upload(fence);
        DrawInstanceRange(device, buffers, n, 0, channels);
    }
}
