#include "Runtime/GfxDevice/DynamicVBO.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<uint32_t> gMainThreadChunks{0};
std::atomic<uint32_t> gOffMainThreadChunks{0};
} // namespace

uint32_t GetDynamicVBOChunkCount(bool offMainThread)
{
    return (offMainThread ? gOffMainThreadChunks : gMainThreadChunks).load(std::memory_order_relaxed);
}

bool DynamicVBO::IsChunkRequestValid(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride,
                                     uint32_t indexCount)
{
    // A chunk needs vertices, indices need a stride of 2 or 4, and neither part may pass 1 GiB.
    const uint64_t vertexBytes = static_cast<uint64_t>(vertexStride) * vertexCount;
    const uint64_t indexBytes = static_cast<uint64_t>(indexStride) * indexCount;
    return vertexBytes != 0 && (indexCount == 0 || indexStride == 2 || indexStride == 4) &&
           vertexBytes <= 0x40000000u && indexBytes <= 0x40000000u;
}

DynamicVBOChunkHandle DynamicVBO::NewChunkHandle()
{
    DynamicVBOChunkHandle handle;
    std::atomic<uint32_t>& counter = m_OffMainThread ? gOffMainThreadChunks : gMainThreadChunks;
    handle.chunkID = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    handle.frameFlags = m_FrameToken | (m_OffMainThread ? kOffMainThreadFlag : 0u);
    return handle;
}

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device) : m_Device(device)
{
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    m_Device.DeleteBuffer(m_Chunk.vertexBuffer);
    m_Device.DeleteBuffer(m_Chunk.indexBuffer);
}

bool GenericDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride,
                                 uint32_t indexCount, int32_t topology, DynamicVBOChunkHandle* handle)
{
    *handle = DynamicVBOChunkHandle();
    // One chunk at a time.
    if (m_ChunkOpen || !IsChunkRequestValid(vertexStride, vertexCount, indexStride, indexCount))
        return false;
    const uint64_t vertexBytes = static_cast<uint64_t>(vertexStride) * vertexCount;
    const uint64_t indexBytes = static_cast<uint64_t>(indexStride) * indexCount;
    m_Chunk.vertexStride = vertexStride;
    m_Chunk.indexStride = indexStride;
    m_Chunk.vertexCount = 0;
    m_Chunk.indexCount = 0;
    m_Chunk.topology = topology;
    m_Chunk.drawTopology = topology;
    m_Chunk.vertexBytes.resize(vertexBytes);
    m_Chunk.indexBytes.resize(indexBytes);
    *handle = NewChunkHandle();
    handle->vertices = m_Chunk.vertexBytes.data();
    handle->indices = indexBytes != 0 ? m_Chunk.indexBytes.data() : nullptr;
    m_ChunkOpen = true;
    return true;
}

GfxBuffer* GenericDynamicVBO::EnsureBuffer(GfxBuffer*& buffer, uint64_t size, uint32_t target,
                                           uint32_t stride)
{
    if (buffer != nullptr && buffer->GetDesc().size >= size && buffer->GetDesc().stride == stride)
        return buffer;
    m_Device.DeleteBuffer(buffer);
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.usage = 1;
    desc.stride = stride;
    buffer = m_Device.CreateBuffer(desc, nullptr, 0);
    return buffer;
}

void GenericDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten,
                                     uint32_t indicesWritten)
{
    if (!m_ChunkOpen || handle.vertices != m_Chunk.vertexBytes.data())
    {
        ErrorString("DynamicVBO: releasing a chunk that is not open");
        return;
    }
    m_ChunkOpen = false;
    const uint64_t vertexCapacity = m_Chunk.vertexBytes.size() / m_Chunk.vertexStride;
    const uint64_t indexCapacity =
        m_Chunk.indexStride != 0 ? m_Chunk.indexBytes.size() / m_Chunk.indexStride : 0;
    m_Chunk.vertexCount =
        static_cast<uint32_t>(verticesWritten < vertexCapacity ? verticesWritten : vertexCapacity);
    m_Chunk.indexCount =
        static_cast<uint32_t>(indicesWritten < indexCapacity ? indicesWritten : indexCapacity);
    if (m_Chunk.vertexCount == 0)
        return;
    Upload(m_Chunk.vertexBuffer, m_Chunk.vertexBytes.data(), m_Chunk.vertexCount, m_Chunk.vertexStride,
           kGfxBufferTargetVertex);
    if (m_Chunk.topology == kGfxPrimitiveQuads && m_Chunk.indexStride == 0)
        MakeQuadIndices();
    if (m_Chunk.indexCount != 0)
        Upload(m_Chunk.indexBuffer, m_Chunk.indexBytes.data(), m_Chunk.indexCount, m_Chunk.indexStride,
               kGfxBufferTargetIndex);
}

void GenericDynamicVBO::Upload(GfxBuffer*& buffer, const uint8_t* bytes, uint32_t count, uint32_t stride,
                               uint32_t target)
{
    const uint64_t size = static_cast<uint64_t>(count) * stride;
    GfxBuffer* destinationBuffer = EnsureBuffer(buffer, size, target, stride);
    if (void* destination = m_Device.BeginBufferWrite(destinationBuffer, 0, size))
        memcpy(destination, bytes, size);
    m_Device.EndBufferWrite(destinationBuffer, size);
}

// Quads are drawn as triangles: two per quad, (0, 1, 2) and (0, 2, 3).
void GenericDynamicVBO::MakeQuadIndices()
{
    const uint32_t quads = m_Chunk.vertexCount / 4;
    m_Chunk.indexStride = m_Chunk.vertexCount > 0xffff ? 4 : 2;
    m_Chunk.indexCount = quads * 6;
    m_Chunk.indexBytes.resize(static_cast<size_t>(m_Chunk.indexCount) * m_Chunk.indexStride);
    static const uint32_t kCorners[6] = {0, 1, 2, 0, 2, 3};
    for (uint32_t i = 0; i < m_Chunk.indexCount; ++i)
    {
        const uint32_t index = (i / 6) * 4 + kCorners[i % 6];
        if (m_Chunk.indexStride == 2)
        {
            const uint16_t value = static_cast<uint16_t>(index);
            memcpy(&m_Chunk.indexBytes[i * 2], &value, 2);
        }
        else
            memcpy(&m_Chunk.indexBytes[i * 4], &index, 4);
    }
    m_Chunk.drawTopology = kGfxPrimitiveTriangles;
}

void GenericDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelMask,
                                  const void* vertexDeclaration, const GfxDrawRange* ranges,
                                  int32_t rangeCount)
{
    if (m_ChunkOpen || m_Chunk.vertexCount == 0 || handle.vertices != m_Chunk.vertexBytes.data())
        return;
    GfxVertexStream stream;
    stream.buffer = m_Chunk.vertexBuffer;
    stream.stride = m_Chunk.vertexStride;
    GfxDrawRange whole;
    whole.topology = m_Chunk.drawTopology;
    whole.indexCount = m_Chunk.indexCount;
    whole.vertexCount = m_Chunk.vertexCount;
    GfxBuffer* indexBuffer = m_Chunk.indexCount != 0 ? m_Chunk.indexBuffer : nullptr;
    m_Device.DrawBuffersWithIndexBuffer(indexBuffer, &stream, 1, ranges != nullptr ? ranges : &whole,
                                        ranges != nullptr ? rangeCount : 1, vertexDeclaration, channelMask);
}
