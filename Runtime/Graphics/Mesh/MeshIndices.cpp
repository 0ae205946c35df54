// The index side of Mesh: setting and reading a submesh's indices, submesh count and index format,
// vertex ranges and submesh bounds, triangles from strips and quadrilaterals, and the counting and
// lookup operations of physics and drawing.
#include <algorithm>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshIndexRoutines.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Graphics/TriangleStrips.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

bool SubMeshIndicesPresent(const SharedMeshData& data, const SubMesh& submesh)
{
    const uint64_t end = uint64_t(submesh.firstByte) + uint64_t(submesh.indexCount) * data.GetIndexSize();
    return submesh.firstByte < data.m_IndexBuffer.size() && end <= data.m_IndexBuffer.size();
}

void AppendStripTriangles(const SharedMeshData& data, const SubMesh& submesh, uint32_t add, dynamic_array<uint32_t>& out)
{
    if (!SubMeshIndicesPresent(data, submesh) || submesh.indexCount < 3)
        return;
    const size_t old = out.size();
    const uint8_t* run = data.m_IndexBuffer.data() + submesh.firstByte;
    if (data.m_IndexFormat == kMeshIndexFormat32)
    {
        dynamic_array<uint32_t> strip(submesh.indexCount, kMemTempAlloc);
        std::memcpy(strip.data(), run, size_t(submesh.indexCount) * 4);
        AppendStripAsTriangles32(strip.data(), strip.size(), out);
    }
    else
    {
        dynamic_array<uint16_t> strip(submesh.indexCount, kMemTempAlloc);
        std::memcpy(strip.data(), run, size_t(submesh.indexCount) * 2);
        AppendStripAsTriangles16To32(strip.data(), strip.size(), out);
    }
    for (size_t i = old; i < out.size(); ++i)
        out[i] += add;
}

void AppendQuadTriangles(const SharedMeshData& data, const SubMesh& submesh, uint32_t add, dynamic_array<uint32_t>& out)
{
    if (!SubMeshIndicesPresent(data, submesh))
        return;
    const uint32_t size = data.GetIndexSize();
    for (uint32_t q = 0; q + 4 <= submesh.indexCount; q += 4)
    {
        uint32_t v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = data.GetIndex(submesh.firstByte + size_t(q + i) * size) + add;
        { const uint32_t t[] = {v[0], v[1], v[2], v[0], v[2], v[3]}; out.append(t, 6); }
    }
}

void AppendSubMeshIndices(const SharedMeshData& data, const SubMesh& submesh, uint32_t add, dynamic_array<uint32_t>& out)
{
    if (!SubMeshIndicesPresent(data, submesh))
        return;
    const uint32_t size = data.GetIndexSize();
    for (uint32_t i = 0; i < submesh.indexCount; ++i)
        out.push_back(data.GetIndex(submesh.firstByte + size_t(i) * size) + add);
}

uint32_t CountPrimitives(uint32_t indexCount, int32_t topology)
{
    switch (topology)
    {
    case kMeshTopologyTriangles:
        return indexCount / 3;
    case kMeshTopologyTriangleStrip:
        return indexCount - 2; // unsigned: the caller's data has at least 2 indices per strip
    case kMeshTopologyQuads:
        return (indexCount / 2) & ~1u;
    case kMeshTopologyLines:
        return indexCount / 2;
    case kMeshTopologyLineStrip:
        return indexCount - 1;
    case kMeshTopologyPoints:
        return indexCount;
    default:
        return 0;
    }
}

bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t submesh, int32_t topology, uint32_t flags,
                      uint32_t baseVertex)
{
    UnshareMeshData();
    const bool noData = (flags & kIndicesNoData) != 0;
    if (indices == nullptr && count != 0 && !noData)
    {
        ErrorStringObject(kMsgTrianglesNull, GetInstanceID());
        return false;
    }
    if (submesh >= GetSubMeshCount())
    {
        ErrorStringObject(kMsgSetTrianglesSubmeshOutOfBounds, GetInstanceID());
        return false;
    }
    if (topology == kMeshTopologyTriangles && count % 3 != 0)
    {
        ErrorStringObject(kMsgTrianglesNotMultipleOf3, GetInstanceID());
        return false;
    }
    const bool input16 = (flags & kIndices16Bit) != 0;
    const auto inputIndex = [&](uint32_t i) -> uint32_t {
        return input16 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
    };
    if (!noData && !(flags & kIndicesDontCheckRange))
    {
        const uint32_t vertexCount = GetVertexCount();
        for (uint32_t i = 0; i < count; ++i)
            if (inputIndex(i) + baseVertex >= vertexCount)
            {
                ErrorStringObject(FormatString(kMsgIndicesOutOfRange, int(count), int(vertexCount)).c_str(), GetInstanceID());
                return false;
            }
    }
    if (!noData && !input16 && GetIndexFormat() == kMeshIndexFormat16)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (inputIndex(i) > 0xFFFF)
            {
                ErrorStringObject(FormatString(kMsgIndicesDoNotFit16Bit, inputIndex(i)).c_str(), GetInstanceID());
                return false;
            }
    }
    SetIndexData(submesh, count, indices, topology, flags);
    SubMesh& sm = m_SharedData->m_SubMeshes[submesh];
    if (!(flags & kIndicesWholeMesh))
    {
        sm.baseVertex = baseVertex;
        UpdateSubMeshVertexRange(submesh);
        if (!(flags & kIndicesDontRecalculateBounds))
        {
            RecalculateSubMeshBounds(submesh);
            NotifyBoundsChanged();
        }
    }
    else
    {
        sm.baseVertex = baseVertex;
        sm.firstVertex = 0;
        sm.vertexCount = GetVertexCount();
        sm.localAABB = m_LocalAABB;
    }
    m_StateFlags |= kIndicesDirty;
    MarkPositionsOrIndicesChanged();
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

void Mesh::SetIndexData(uint32_t submesh, uint32_t count, const void* indices, int32_t topology, uint32_t flags)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const uint32_t size = data.GetIndexSize();
    SubMesh& sm = data.m_SubMeshes[submesh];
    const size_t start = std::min<size_t>(sm.firstByte, data.m_IndexBuffer.size());
    const size_t oldBytes = std::min<size_t>(size_t(size) * sm.indexCount, data.m_IndexBuffer.size() - start);
    const size_t newBytes = size_t(size) * count;
    if (newBytes <= oldBytes)
        data.m_IndexBuffer.erase(data.m_IndexBuffer.begin() + start, data.m_IndexBuffer.begin() + start + (oldBytes - newBytes));
    else
    {
        const size_t grow = newBytes - oldBytes;
        const size_t oldSize = data.m_IndexBuffer.size();
        data.m_IndexBuffer.resize_initialized(oldSize + grow);
        uint8_t* buffer = data.m_IndexBuffer.data();
        std::memmove(buffer + start + newBytes, buffer + start + oldBytes, oldSize - start - oldBytes);
        std::memset(buffer + start + oldBytes, 0, grow);
    }
    sm.indexCount = count;
    sm.topology = topology;
    for (size_t k = 1; k < data.m_SubMeshes.size(); ++k)
        data.m_SubMeshes[k].firstByte = data.m_SubMeshes[k - 1].firstByte + size * data.m_SubMeshes[k - 1].indexCount;
    if (flags & kIndicesNoData)
        return;
    uint8_t* out = data.m_IndexBuffer.data() + sm.firstByte;
    const bool input16 = (flags & kIndices16Bit) != 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t value = input16 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
        if (size == 2)
        {
            const uint16_t narrow = static_cast<uint16_t>(value);
            std::memcpy(out + i * 2, &narrow, 2);
        }
        else
            std::memcpy(out + i * 4, &value, 4);
    }
}

void Mesh::UpdateSubMeshVertexRange(uint32_t submesh)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    SubMesh& sm = data.m_SubMeshes[submesh];
    if (sm.indexCount == 0 || !SubMeshIndicesPresent(data, sm))
    {
        sm.baseVertex = sm.firstVertex = sm.vertexCount = 0;
        return;
    }
    uint32_t mn = data.m_IndexFormat == kMeshIndexFormat32 ? 2147483647u : 65535u, mx = 0;
    for (uint32_t i = 0; i < sm.indexCount; ++i)
    {
        const uint32_t v = data.GetIndex(sm.firstByte + size_t(i) * data.GetIndexSize());
        mn = std::min(mn, v);
        mx = std::max(mx, v);
    }
    sm.firstVertex = mn;
    sm.vertexCount = mx - mn + 1;
}

void Mesh::RecalculateSubMeshBounds(uint32_t submesh)
{
    SharedMeshData& data = *m_SharedData;
    SubMesh& sm = data.m_SubMeshes[submesh];
    if (sm.indexCount == 0 || !SubMeshIndicesPresent(data, sm))
    {
        sm.localAABB = AABB();
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f mn(inf, inf, inf), mx(-inf, -inf, -inf);
    StrideView<Vector3f> positions = GetChannelView<Vector3f>(0, VertexChannelFormat::Float, 3);
    const uint32_t vertexCount = GetVertexCount();
    for (uint32_t i = 0; positions && i < sm.indexCount; ++i)
    {
        const uint32_t v = data.GetIndex(sm.firstByte + size_t(i) * data.GetIndexSize()) + sm.baseVertex;
        if (v >= vertexCount)
            continue; // loaded data is range-checked; never read past the vertices
        const Vector3f p = positions.Get(v);
        for (int k = 0; k < 3; ++k)
        {
            if (p[k] < mn[k])
                mn[k] = p[k];
            if (p[k] > mx[k])
                mx[k] = p[k];
        }
    }
    sm.localAABB.FromMinMax(mn, mx);
}

bool Mesh::AreIndicesInRange(uint32_t vertexCount) const
{
    const SharedMeshData& data = *m_SharedData;
    if (data.m_IndexBuffer.empty())
        return true;
    for (const SubMesh& sm : data.m_SubMeshes)
    {
        if (!SubMeshIndicesPresent(data, sm))
            continue;
        for (uint32_t i = 0; i < sm.indexCount; ++i)
            if (data.GetIndex(sm.firstByte + size_t(i) * data.GetIndexSize()) + sm.baseVertex >= vertexCount)
                return false;
    }
    return true;
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out, uint32_t submesh, bool applyBaseVertex) const
{
    if (submesh >= GetSubMeshCount())
    {
        ErrorStringObject(kMsgGetTrianglesSubmeshOutOfBounds, GetInstanceID());
        return;
    }
    const SubMesh& sm = m_SharedData->m_SubMeshes[submesh];
    const uint32_t add = applyBaseVertex ? sm.baseVertex : 0;
    switch (sm.topology)
    {
    case kMeshTopologyTriangles:
        AppendSubMeshIndices(*m_SharedData, sm, add, out);
        break;
    case kMeshTopologyQuads:
        AppendQuadTriangles(*m_SharedData, sm, add, out);
        break;
    case kMeshTopologyTriangleStrip:
        AppendStripTriangles(*m_SharedData, sm, add, out);
        break;
    default:
        ErrorStringObject(kMsgGetTrianglesLinesOrPoints, GetInstanceID());
        break;
    }
}

void Mesh::GetIndices(dynamic_array<uint32_t>& out, uint32_t submesh, bool applyBaseVertex) const
{
    out.clear();
    if (submesh >= GetSubMeshCount())
    {
        ErrorStringObject(kMsgGetIndicesSubmeshOutOfBounds, GetInstanceID());
        return;
    }
    const SubMesh& sm = m_SharedData->m_SubMeshes[submesh];
    AppendSubMeshIndices(*m_SharedData, sm, applyBaseVertex ? sm.baseVertex : 0, out);
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const uint32_t current = GetSubMeshCount();
    if (count == 0)
    {
        data.m_IndexBuffer.clear_dealloc();
        data.m_SubMeshes.clear_dealloc();
    }
    else if (count < current)
    {
        data.m_IndexBuffer.resize_uninitialized(std::min<size_t>(data.m_SubMeshes[count].firstByte, data.m_IndexBuffer.size()));
        data.m_SubMeshes.resize_initialized(count);
    }
    else if (count > current)
    {
        SubMesh fresh;
        fresh.firstByte = static_cast<uint32_t>(data.m_IndexBuffer.size());
        data.m_SubMeshes.resize_initialized(count, fresh);
        if (recalculateBounds)
            RecalculateBounds();
    }
}

void Mesh::SetIndexFormat(uint32_t format)
{
    if (format == GetIndexFormat() || format > kMeshIndexFormat32)
        return;
    UnshareMeshData();
    m_SharedData->m_SubMeshes.resize_initialized(1);
    m_SharedData->m_SubMeshes[0] = SubMesh();
    m_SharedData->m_IndexBuffer.clear_dealloc();
    m_SharedData->m_IndexFormat = format;
}

uint32_t Mesh::GetTotalIndexCount() const
{
    return static_cast<uint32_t>(m_SharedData->m_IndexBuffer.size() / m_SharedData->GetIndexSize());
}

const uint8_t* Mesh::GetSubMeshIndexData(uint32_t submesh) const
{
    const SharedMeshData& data = *m_SharedData;
    if (submesh >= GetSubMeshCount() || data.m_IndexBuffer.empty() || data.m_SubMeshes[submesh].firstByte >= data.m_IndexBuffer.size())
        return nullptr;
    return data.m_IndexBuffer.data() + data.m_SubMeshes[submesh].firstByte;
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t total = 0;
    for (const SubMesh& sm : m_SharedData->m_SubMeshes)
        total += CountPrimitives(sm.indexCount, sm.topology);
    return total;
}

bool Mesh::GetTriangleVertexIndices(uint32_t face, uint32_t out[3]) const
{
    const SharedMeshData& data = *m_SharedData;
    uint32_t before = 0;
    for (const SubMesh& sm : data.m_SubMeshes)
    {
        if (!SubMeshIndicesPresent(data, sm) || sm.indexCount == 0)
            continue;
        dynamic_array<uint32_t> strip(kMemTempAlloc);
        uint32_t faces = 0;
        if (sm.topology == kMeshTopologyTriangles)
            faces = sm.indexCount / 3;
        else if (sm.topology == kMeshTopologyQuads)
            faces = (sm.indexCount / 4) * 2;
        else if (sm.topology == kMeshTopologyTriangleStrip)
        {
            AppendStripTriangles(data, sm, 0, strip);
            faces = static_cast<uint32_t>(strip.size() / 3);
        }
        else
            continue;
        if (face >= before + faces)
        {
            before += faces;
            continue;
        }
        const uint32_t q = face - before;
        const auto at = [&](uint32_t i) { return data.GetIndex(sm.firstByte + size_t(i) * data.GetIndexSize()); };
        if (sm.topology == kMeshTopologyTriangles)
            out[0] = at(3 * q), out[1] = at(3 * q + 1), out[2] = at(3 * q + 2);
        else if (sm.topology == kMeshTopologyQuads)
        {
            const uint32_t a = 4 * (q / 2);
            if (q % 2 == 0)
                out[0] = at(a), out[1] = at(a + 1), out[2] = at(a + 2);
            else
                out[0] = at(a), out[1] = at(a + 2), out[2] = at(a + 3);
        }
        else
            out[0] = strip[3 * q], out[1] = strip[3 * q + 1], out[2] = strip[3 * q + 2];
        for (int i = 0; i < 3; ++i)
            out[i] += sm.baseVertex;
        return true;
    }
    return false;
}

void Mesh::SwapIndexByteOrder()
{
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    const uint32_t size = m_SharedData->GetIndexSize();
    for (size_t i = 0; i + size <= buffer.size(); i += size)
        std::reverse(buffer.data() + i, buffer.data() + i + size);
}

GfxDrawRange Mesh::GetSubMeshDrawRange(uint32_t submesh, bool substituteStrips) const
{
    const SubMesh& sm = m_SharedData->m_SubMeshes[submesh];
    GfxDrawRange range;
    range.topology = sm.topology;
    range.firstIndexByte = sm.firstByte;
    range.indexCount = sm.indexCount;
    range.baseVertex = static_cast<int32_t>(sm.baseVertex);
    range.firstVertex = sm.firstVertex;
    range.vertexCount = sm.vertexCount;
    if ((!substituteStrips && sm.topology == kMeshTopologyQuads) || (substituteStrips && sm.topology == kMeshTopologyTriangleStrip))
    {
        range.topology = kMeshTopologyTriangles;
        range.firstIndexByte = sm.triangulatedFirstByte;
        range.indexCount = sm.triangulatedIndexCount;
    }
    return range;
}
