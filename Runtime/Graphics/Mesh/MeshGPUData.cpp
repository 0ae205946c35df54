#include "Runtime/Graphics/Mesh/MeshGPUData.h"

#include <cstddef>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

MeshGPUData* MeshGPUData::Clone() const
{
    MeshGPUData* copy = VELMO_NEW_ALIGNED(MeshGPUData, m_Label, 16)(m_Label);
    copy->m_Device = m_Device;
    copy->m_IndexBuffer = m_IndexBuffer;
    std::memcpy(copy->m_Streams, m_Streams, sizeof(m_Streams));
    copy->m_Layout = m_Layout;
    copy->m_Format = m_Format;
    copy->m_Channels = m_Channels;
    copy->m_HasLayout = m_HasLayout;
    return copy;
}

void MeshGPUData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelId label = m_Label;
        this->~MeshGPUData();
        VELMO_FREE(label, this);
    }
}

void MeshGPUData::ReleaseIndexBuffer()
{
    if (m_IndexBuffer && m_Device)
        m_Device->DeleteBuffer(m_IndexBuffer);
    m_IndexBuffer = nullptr;
}

void MeshGPUData::ReleaseStream(int stream)
{
    if (m_Streams[stream].buffer && m_Device)
        m_Device->DeleteBuffer(m_Streams[stream].buffer);
    m_Streams[stream] = GfxVertexStream();
}

void MeshGPUData::ReleaseAll()
{
    ReleaseIndexBuffer();
    for (int s = 0; s < kMaxVertexStreams; ++s)
        ReleaseStream(s);
    m_HasLayout = false;
    m_Channels = 0;
}

VertexChannelsLayout MakeVertexChannelsLayout(const ChannelInfo channels[kShaderChannelCount])
{
    VertexChannelsLayout layout;
    static_assert(sizeof(layout.words) == sizeof(ChannelInfo) * kShaderChannelCount);
    static_assert(offsetof(ChannelInfo, stream) == kVertexLayoutStreamByte &&
                  offsetof(ChannelInfo, offset) == kVertexLayoutOffsetByte &&
                  offsetof(ChannelInfo, format) == kVertexLayoutFormatByte &&
                  offsetof(ChannelInfo, dimension) == kVertexLayoutDimensionByte);
    std::memcpy(layout.words, channels, sizeof(layout.words));
    return layout;
}

void MeshRenderingData::Init(Mesh& mesh, uint32_t instance, GfxBuffer* overrideStream0)
{
    sharedData = mesh.AcquireSharedMeshData();
    gpuData = mesh.AcquireGPUData();
    instanceID = instance;
    stream0Override = overrideStream0;
}

void MeshRenderingData::Release()
{
    if (sharedData)
        sharedData->Release();
    if (gpuData)
        gpuData->Release();
    sharedData = nullptr;
    gpuData = nullptr;
}

bool CollectMeshBuffers(GfxDevice& device, const MeshGPUData& gpu, uint32_t vertexCount,
                        ShaderChannelMask required, GfxBuffer* stream0Override, MeshBuffers& out)
{
    out = MeshBuffers();
    if (!gpu.HasLayout() || vertexCount == 0)
        return false;
    out.indexBuffer = gpu.m_IndexBuffer;
    for (int s = 0; s < kMaxVertexStreams && gpu.m_Streams[s].buffer; ++s)
        out.streams[out.streamCount++] = gpu.m_Streams[s];
    if (stream0Override)
    {
        out.streams[0].buffer = stream0Override;
        out.streamCount = out.streamCount < 1 ? 1 : out.streamCount;
    }
    // Channels the draw needs that the mesh lacks come from the device's default stream, once.
    const ShaderChannelMask missing = required & ~gpu.m_Channels & GetGraphicsCaps().defaultVertexChannels;
    if (missing != 0 && out.streamCount < kMaxVertexStreams)
    {
        uint32_t stride = 0;
        if (GfxBuffer* defaults = device.GetDefaultVertexBuffer(0, vertexCount, &stride))
        {
            out.streams[out.streamCount].buffer = defaults;
            out.streams[out.streamCount].stride = stride;
            ++out.streamCount;
        }
    }
    out.declaration = gpu.m_Format ? gpu.m_Format->GetVertexDeclaration(device, required, nullptr, false)
                                   : device.GetVertexDeclaration(gpu.m_Layout);
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

bool MeshRenderingData::GetMeshBuffers(GfxDevice& device, ShaderChannelMask required, MeshBuffers& out) const
{
    if (!sharedData || !gpuData)
    {
        out = MeshBuffers();
        return false;
    }
    return CollectMeshBuffers(device, *gpuData, sharedData->m_VertexData.GetVertexCount(), required,
                              stream0Override, out);
}
