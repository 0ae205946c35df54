// The device side of Mesh: buffers created or updated lazily from the dirty bits, triangle-list copies of
// quadrilateral and strip submeshes, the guard against abnormal bounds, and the buffers of a draw.
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshIndexRoutines.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

bool CollectMeshBuffers(GfxDevice& device, const MeshGPUData& gpu, uint32_t vertexCount,
                        ShaderChannelMask required, GfxBuffer* stream0Override, MeshBuffers& out);

namespace
{
constexpr uint32_t kTargetVertex = 1;
constexpr uint32_t kTargetIndex = 2;
constexpr uint32_t kTargetCompute = 4;

// Appends triangle lists of the quadrilateral and strip submeshes to copy (indices of the mesh's size)
// and records their ranges in the submeshes.
void BuildTriangulatedIndexCopy(SharedMeshData& data, dynamic_array<uint8_t>& copy)
{
    const uint32_t size = data.GetIndexSize();
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    for (SubMesh& sm : data.m_SubMeshes)
    {
        triangles.clear();
        if (sm.topology == kMeshTopologyQuads && sm.indexCount >= 4)
            AppendQuadTriangles(data, sm, 0, triangles);
        else if (sm.topology == kMeshTopologyTriangleStrip && sm.indexCount >= 3)
            AppendStripTriangles(data, sm, 0, triangles);
        else
            continue;
        sm.triangulatedFirstByte = static_cast<uint32_t>(copy.size());
        sm.triangulatedIndexCount = static_cast<uint32_t>(triangles.size());
        const size_t at = copy.size();
        copy.resize_uninitialized(at + triangles.size() * size);
        for (size_t i = 0; i < triangles.size(); ++i)
        {
            if (size == 2)
            {
                const uint16_t narrow = static_cast<uint16_t>(triangles[i]);
                std::memcpy(copy.data() + at + i * 2, &narrow, 2);
            }
            else
                std::memcpy(copy.data() + at + i * 4, &triangles[i], 4);
        }
    }
}

// Updates the buffer in place when its description is unchanged and it is dynamic or streaming, else
// makes it anew.
GfxBuffer* CreateOrUpdate(GfxDevice& device, GfxBuffer* buffer, const GfxBufferDesc& desc, const void* data,
                          bool staysValid)
{
    const uint32_t flags = staysValid ? 1 : 0;
    if (buffer && std::memcmp(&buffer->GetDesc(), &desc, sizeof(desc)) == 0 &&
        (desc.usage == 1 || desc.usage == 2))
    {
        device.UpdateBuffer(buffer, data, flags);
        return buffer;
    }
    if (buffer)
        device.DeleteBuffer(buffer);
    return device.CreateBuffer(desc, data, flags);
}
} // namespace

MeshGPUData* Mesh::AcquireGPUData() const
{
    m_GPUData->AddRef();
    return m_GPUData;
}

void Mesh::MakeGPUDataExclusive()
{
    if (m_GPUData->GetRefCount() == 1)
        return;
    MeshGPUData* copy = m_GPUData->Clone();
    m_GPUData->Release();
    m_GPUData = copy;
}

void Mesh::UnloadGPUBuffers()
{
    MakeGPUDataExclusive();
    m_GPUData->ReleaseAll();
    ReleaseSkinBuffers();
    m_StateFlags |= kVerticesDirty | kIndicesDirty;
}

void Mesh::ReleaseSkinBuffers()
{
    for (GfxBuffer*& buffer : m_SkinBuffers)
    {
        if (buffer != nullptr && m_SkinBufferDevice != nullptr)
            m_SkinBufferDevice->DeleteBuffer(buffer);
        buffer = nullptr;
    }
    m_SkinBufferDevice = nullptr;
}

GfxBuffer* Mesh::GetSkinBuffer(int bonesPerVertex)
{
    return IsGfxDevice() ? GetSkinBuffer(GetGfxDevice(), bonesPerVertex) : nullptr;
}

GfxBuffer* Mesh::GetSkinBuffer(GfxDevice& device, int bonesPerVertex)
{
    const void* influences = GetSkinInfluence(bonesPerVertex);
    if (influences == nullptr)
        return nullptr;
    MeshBuffers buffers;
    if (!GetMeshBuffers(device, GetAvailableChannels(), buffers) ||
        (buffers.indexBuffer == nullptr && !m_SharedData->m_IndexBuffer.empty()))
        return nullptr;
    const int slot = bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : 2;
    if (m_SkinBuffers[slot] != nullptr && m_SkinBufferDevice == &device)
        return m_SkinBuffers[slot];
    if (m_SkinBufferDevice != &device)
        ReleaseSkinBuffers(); // made on another device
    const uint32_t elementSize = slot == 0 ? sizeof(BoneWeights4) : slot == 1 ? sizeof(BoneWeights2) : 4;
    const GraphicsCaps& caps = GetGraphicsCaps();
    GfxBufferDesc desc;
    desc.size = uint64_t(GetVertexCount()) * elementSize;
    desc.target = kTargetVertex;
    if (caps.hasGPUSkinning && caps.hasComputeSkinning)
    {
        desc.target = kTargetCompute;
        desc.computeBufferID = GetRealGfxDevice().CreateComputeBufferID();
    }
    desc.stride = elementSize;
    m_SkinBuffers[slot] = device.CreateBuffer(desc, influences, 0);
    m_SkinBufferDevice = &device;
    return m_SkinBuffers[slot];
}

void Mesh::PrepareGPUBuffers()
{
    if (IsGfxDevice())
        PrepareGPUBuffers(GetGfxDevice());
}

void Mesh::PrepareGPUBuffers(GfxDevice& device)
{
    const Vector3f& center = m_LocalAABB.GetCenter();
    const float lengthSquared = center.x * center.x + center.y * center.y + center.z * center.z;
    if (!std::isfinite(lengthSquared))
    {
        const Vector3f mn = m_LocalAABB.GetMin(), mx = m_LocalAABB.GetMax();
        ErrorString(
            FormatString(kMsgAbnormalMeshBounds, GetName(), mn.x, mn.y, mn.z, mx.x, mx.y, mx.z).c_str());
        m_LocalAABB = AABB();
        Clear(true);
        return;
    }
    dynamic_array<uint8_t> triangulated(kMemTempAlloc);
    bool useCopy = false;
    if ((m_StateFlags & kIndicesDirty) && !m_SharedData->m_IndexBuffer.empty())
    {
        bool needs = false;
        for (const SubMesh& sm : m_SharedData->m_SubMeshes)
            needs = needs || sm.topology == kMeshTopologyQuads || sm.topology == kMeshTopologyTriangleStrip;
        if (needs)
        {
            UnshareMeshData();
            triangulated = m_SharedData->m_IndexBuffer;
            BuildTriangulatedIndexCopy(*m_SharedData, triangulated);
            useCopy = true;
        }
    }
    SharedMeshData* held = AcquireSharedMeshData(); // kept until the device has the data
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool computeSkinning = caps.hasGPUSkinning && caps.hasComputeSkinning;
    MakeGPUDataExclusive();
    MeshGPUData& gpu = *m_GPUData;
    if (gpu.m_Device != nullptr && gpu.m_Device != &device)
        gpu.ReleaseAll(); // made on another device: start over
    gpu.m_Device = &device;
    const uint32_t usage = (m_StateFlags & kDynamic) ? 1 : 0;
    const uint32_t extra = (m_StateFlags & kSecondaryBufferUsage) ? 1 : 0;

    if (m_StateFlags & kVerticesDirty)
    {
        ReleaseSkinBuffers();
        const VertexData& data = held->m_VertexData;
        const uint32_t count = data.GetVertexCount();
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const VertexStreamDesc& stream = data.GetStream(s);
            if (stream.channelMask == 0 || count == 0 || !data.GetDataPtr())
            {
                gpu.ReleaseStream(s);
                continue;
            }
            GfxBufferDesc desc;
            desc.size = uint64_t(stream.stride) * count;
            desc.target = kTargetVertex;
            if ((stream.channelMask & 0x83) && computeSkinning && !held->m_Skin.empty())
            {
                desc.target = kTargetVertex | kTargetCompute;
                desc.computeBufferID = GetRealGfxDevice().CreateComputeBufferID();
            }
            desc.usage = usage;
            desc.extra = extra;
            desc.stride = stream.stride;
            gpu.m_Streams[s].buffer = CreateOrUpdate(device, gpu.m_Streams[s].buffer, desc,
                                                     data.GetDataPtr() + stream.offset, true);
            gpu.m_Streams[s].stride = stream.stride;
        }
        gpu.m_Layout = MakeVertexChannelsLayout(data.GetChannels());
        gpu.m_Format = GetMeshVertexFormatManager().GetMeshVertexFormat(data.GetChannels());
        gpu.m_Channels = data.GetChannelMask();
        gpu.m_HasLayout = count != 0 && data.GetDataPtr() != nullptr;
    }
    if (m_StateFlags & kIndicesDirty)
    {
        const uint32_t size = held->GetIndexSize();
        const dynamic_array<uint8_t>& source = useCopy ? triangulated : held->m_IndexBuffer;
        const size_t n = source.size() / size;
        if (n == 0)
            gpu.ReleaseIndexBuffer();
        else
        {
            GfxBufferDesc desc;
            desc.size = uint64_t(n) * size;
            desc.target = kTargetIndex;
            desc.usage = usage;
            desc.extra = extra;
            desc.stride = size;
            gpu.m_IndexBuffer = CreateOrUpdate(device, gpu.m_IndexBuffer, desc, source.data(), !useCopy);
        }
    }
    // A direct device has taken the data by now.
    held->Release();
    m_StateFlags &= static_cast<uint8_t>(~(kVerticesDirty | kIndicesDirty));
    ReleaseSkinBuffers();
}

bool Mesh::GetMeshBuffers(GfxDevice& device, ShaderChannelMask required, MeshBuffers& out)
{
    if ((m_IsReadable || m_KeepVertices) && (m_StateFlags & (kVerticesDirty | kIndicesDirty)))
        PrepareGPUBuffers(device);
    return CollectMeshBuffers(device, *m_GPUData, GetVertexCount(), required, nullptr, out);
}
