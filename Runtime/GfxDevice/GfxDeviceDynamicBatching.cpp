// The base device's single-threaded dynamic batching: the vertices of several small meshes are
// transformed into one dynamic vertex buffer chunk and drawn with one call.
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
void TransformDirection(const Matrix4x4f& m, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z;
    out[1] = m[1] * x + m[5] * y + m[9] * z;
    out[2] = m[2] * x + m[6] * y + m[10] * z;
}

void TransformPoint(const Matrix4x4f& m, const float* in, float* out)
{
    TransformDirection(m, in, out);
    out[0] += m[12];
    out[1] += m[13];
    out[2] += m[14];
}

// Copies each vertex and transforms its position, and its normal and tangent when the flags ask for them
// (bits 1 and 7) and the layout has them.
void TransformBatchVertices(uint8_t* destination, const Matrix4x4f& matrix,
                            const GfxVertexDataDescription& mesh, uint32_t firstVertex, uint32_t vertexCount,
                            uint32_t channelFlags)
{
    const uint8_t* source =
        static_cast<const uint8_t*>(mesh.vertices) + static_cast<size_t>(firstVertex) * mesh.stride;
    for (uint32_t v = 0; v < vertexCount; ++v, source += mesh.stride, destination += mesh.stride)
    {
        memcpy(destination, source, mesh.stride);
        float in[3], out[3];
        memcpy(in, source, sizeof(in));
        TransformPoint(matrix, in, out);
        memcpy(destination, out, sizeof(out));
        const int32_t offsets[2] = {(channelFlags & 2) != 0 ? mesh.normalOffset : -1,
                                    (channelFlags & 0x80) != 0 ? mesh.tangentOffset : -1};
        for (int32_t offset : offsets)
        {
            if (offset < 0 || static_cast<uint32_t>(offset) + sizeof(in) > mesh.stride)
                continue;
            memcpy(in, source + offset, sizeof(in));
            TransformDirection(matrix, in, out);
            memcpy(destination + offset, out, sizeof(out));
        }
    }
}

// Appends the mesh's indices moved to the batch's vertex base; a strip after the first is joined by two
// degenerate indices, and an odd strip repeats its last index to keep the winding. Returns the count.
uint32_t CopyIndicesWithOffset(uint16_t* destination, const uint16_t* indices, uint32_t count,
                               uint32_t firstVertex, uint32_t vertexBase, bool strip, bool firstMesh,
                               uint16_t previousLast)
{
    const int32_t offset = static_cast<int32_t>(vertexBase) - static_cast<int32_t>(firstVertex);
    uint32_t written = 0;
    if (strip && !firstMesh && count != 0)
    {
        destination[written++] = previousLast;
        destination[written++] = static_cast<uint16_t>(indices[0] + offset);
    }
    for (uint32_t i = 0; i < count; ++i)
        destination[written++] = static_cast<uint16_t>(indices[i] + offset);
    if (strip && (count & 1) != 0)
    {
        destination[written] = destination[written - 1];
        ++written;
    }
    return written;
}
} // namespace

void GfxDevice::BeginDynamicBatching(uint32_t channels, uint32_t format, uint32_t stride,
                                     const void* vertexDeclaration, uint64_t vertexCount, uint64_t indexCount,
                                     int32_t topology)
{
    m_Batch = DynamicBatch();
    m_Batch.startTicks = GetClock().GetTicks();
    const bool quads = topology == kGfxPrimitiveQuads;
    const uint64_t indices = quads ? (indexCount / 4) * 6 : indexCount;
    if (vertexCount == 0 || vertexCount > 0xffff || indices > 0xffffffu || stride < 12)
        return;
    m_Batch.channels = channels;
    m_Batch.stride = stride;
    m_Batch.vertexDeclaration = vertexDeclaration;
    m_Batch.topology = quads ? kGfxPrimitiveTriangles : topology;
    m_Batch.quads = quads;
    m_Batch.vertexCapacity = static_cast<uint32_t>(vertexCount);
    m_Batch.indexCapacity = static_cast<uint32_t>(indices);
    DynamicVBO& vbo = GetDynamicVBO();
    if (!vbo.GetChunk(stride, m_Batch.vertexCapacity, 2, m_Batch.indexCapacity, m_Batch.topology,
                      &m_Batch.chunk))
        return;
    m_Batch.vertexWrite = static_cast<uint8_t*>(m_Batch.chunk.vertices);
    m_Batch.indexWrite = static_cast<uint16_t*>(m_Batch.chunk.indices);
    m_Batch.valid = true;
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const GfxVertexDataDescription& mesh,
                                 uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                 uint32_t indexCount, uint32_t channelFlags, uint32_t)
{
    if (!m_Batch.valid || mesh.vertices == nullptr || mesh.stride != m_Batch.stride ||
        (static_cast<uint64_t>(firstVertex) + vertexCount) * mesh.stride > mesh.dataSize ||
        (indices == nullptr && indexCount != 0))
        return;
    const bool strip = m_Batch.topology == kGfxPrimitiveTriangleStrip;
    // Quads (a, b, c, d) become the triangles (a, b, c) and (a, c, d).
    std::vector<uint16_t> expanded;
    const uint16_t* source = indices;
    uint32_t count = indexCount;
    if (m_Batch.quads)
    {
        count = (indexCount / 4) * 6;
        expanded.resize(count);
        for (uint32_t q = 0; q < indexCount / 4; ++q)
        {
            const uint16_t* quad = indices + q * 4;
            const uint16_t triangles[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
            memcpy(&expanded[q * 6], triangles, sizeof(triangles));
        }
        source = expanded.data();
    }
    // Room for this mesh: its vertices, and its indices with a strip's joins.
    const uint32_t neededIndices = count + (strip ? 3 : 0);
    if (m_Batch.vertices + vertexCount > m_Batch.vertexCapacity ||
        m_Batch.indices + neededIndices > m_Batch.indexCapacity)
        return;
    const uint16_t previousLast = m_Batch.indices != 0 ? m_Batch.indexWrite[-1] : 0;
    const uint32_t written =
        CopyIndicesWithOffset(m_Batch.indexWrite, source, count, firstVertex, m_Batch.vertices, strip,
                              m_Batch.meshes == 0, previousLast);
    TransformBatchVertices(m_Batch.vertexWrite, matrix, mesh, firstVertex, vertexCount, channelFlags);
    m_Batch.indexWrite += written;
    m_Batch.indices += written;
    m_Batch.vertexWrite += static_cast<size_t>(vertexCount) * m_Batch.stride;
    m_Batch.vertices += vertexCount;
    ++m_Batch.meshes;
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    if (!m_Batch.valid)
        return;
    m_Batch.valid = false;
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(m_Batch.chunk, m_Batch.vertices, m_Batch.indices);
    Matrix4x4f identity;
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    vbo.DrawChunk(m_Batch.chunk, m_Batch.channels, m_Batch.vertexDeclaration, nullptr, 0);
    ++m_Stats.dynamicBatches;
    m_Stats.dynamicBatchedMeshes += m_Batch.meshes;
    m_Stats.dynamicBatchedTriangles += GetPrimitiveCount(m_Batch.indices, m_Batch.topology);
    m_Stats.dynamicBatchedVertices += m_Batch.vertices;
    m_Stats.dynamicBatchTicks += GetClock().GetTicks() - m_Batch.startTicks;
}
