#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

bool ThreadedDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride,
                                  uint32_t indexCount, int32_t topology, DynamicVBOChunkHandle* handle)
{
    *handle = DynamicVBOChunkHandle();
    if (m_Open || !IsChunkRequestValid(vertexStride, vertexCount, indexStride, indexCount))
        return false;
    const uint64_t vertexBytes = static_cast<uint64_t>(vertexStride) * vertexCount;
    const uint64_t indexBytes = static_cast<uint64_t>(indexStride) * indexCount;
    m_Vertices.resize(vertexBytes);
    m_Indices.resize(indexBytes);
    m_VertexStride = vertexStride;
    m_IndexStride = indexStride;
    m_VertexCapacity = vertexCount;
    m_IndexCapacity = indexCount;
    m_Topology = topology;
    m_Open = true;
    *handle = NewChunkHandle();
    handle->vertices = m_Vertices.data();
    handle->indices = indexBytes != 0 ? m_Indices.data() : nullptr;
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten,
                                      uint32_t indicesWritten)
{
    if (!m_Open || handle.vertices != m_Vertices.data())
        return;
    m_Open = false;
    const uint32_t vertices = verticesWritten < m_VertexCapacity ? verticesWritten : m_VertexCapacity;
    const uint32_t indices = indicesWritten < m_IndexCapacity ? indicesWritten : m_IndexCapacity;
    m_Client.FillDynamicVBOChunk(handle, m_VertexStride, m_IndexStride, vertices, indices, m_Topology,
                                 m_Vertices.data(), m_Indices.data());
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelMask,
                                   const void* vertexDeclaration, const GfxDrawRange* ranges,
                                   int32_t rangeCount)
{
    if (m_Open || handle.vertices != m_Vertices.data())
        return;
    m_Client.DrawDynamicVBOChunk(handle, channelMask, vertexDeclaration, ranges,
                                 ranges != nullptr ? rangeCount : 0);
}

DynamicVBOChunkHandle FillRealDynamicVBOChunk(GfxDevice& real, uint32_t vertexStride, uint32_t indexStride,
                                              uint32_t vertexCount, uint32_t indexCount, int32_t topology,
                                              const void* vertices, const void* indices)
{
    DynamicVBOChunkHandle chunk;
    DynamicVBO& vbo = real.GetDynamicVBO();
    if (vertexCount == 0 ||
        !vbo.GetChunk(vertexStride, vertexCount, indexStride, indexCount, topology, &chunk))
        return DynamicVBOChunkHandle();
    memcpy(chunk.vertices, vertices, static_cast<size_t>(vertexStride) * vertexCount);
    if (indexCount != 0)
        memcpy(chunk.indices, indices, static_cast<size_t>(indexStride) * indexCount);
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    return chunk;
}
