#include "Runtime/Graphics/Sprites/SpriteRenderData.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/MeshGPUData.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SubMeshTransfer.h"
#include "Runtime/Graphics/Sprites/SpriteGeometry.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

bool CollectMeshBuffers(GfxDevice& device, const MeshGPUData& gpu, uint32_t vertexCount,
                        ShaderChannelMask required, GfxBuffer* stream0Override, MeshBuffers& out);

namespace
{
constexpr uint32_t kTargetVertex = 1;
constexpr uint32_t kTargetIndex = 2;

// A vertex as sprites stored it before their geometry became vertex data.
struct SpriteVertex
{
    static const char* GetTypeString() { return "SpriteVertex"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinByteSize = 12;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        if constexpr (TransferFunction::IsSafeReadTransfer())
        {
            if (transfer.IsVersionAtMost(1))
                transfer.Transfer(uv, "uv");
        }
    }
    Vector3f pos{0.0f, 0.0f, 0.0f};
    Vector2f uv{0.0f, 0.0f};
};

void SwapIndexBytes16(dynamic_array<uint8_t>& bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

SharedMeshData* NewMeshData(MemLabelId label)
{
    return VELMO_NEW_ALIGNED(SharedMeshData, label, 16)(label);
}

// Empty when the geometry holds together, else what is wrong with it.
core::string FindSpriteGeometryProblem(const SharedMeshData& data)
{
    switch (data.m_VertexData.GetReadError())
    {
    case VertexDataReadError::None:
        break;
    case VertexDataReadError::BadChannel:
        return FormatString("vertex channel %d is invalid", data.m_VertexData.GetReadErrorDetail());
    case VertexDataReadError::DataTooSmall:
        return "the vertex data does not cover its layout";
    case VertexDataReadError::DataTooLarge:
        return "the vertex data layout is too large";
    }
    const VertexData& vertices = data.m_VertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    if (vertexCount > 0xFFFF)
        return FormatString("%u vertices (at most 65535)", vertexCount);
    if (vertexCount > 0)
    {
        const ChannelInfo& position = vertices.GetChannel(static_cast<int>(ShaderChannel::Vertex));
        const ChannelInfo& uv = vertices.GetChannel(static_cast<int>(ShaderChannel::TexCoord0));
        if (position.format != static_cast<uint8_t>(VertexChannelFormat::Float) || position.dimension < 2)
            return "positions are not stored as floats";
        if (uv.IsValid() &&
            (uv.format != static_cast<uint8_t>(VertexChannelFormat::Float) || uv.dimension < 2))
            return "texture coordinates are not stored as floats";
        if (vertices.GetDataPtr() == nullptr)
            return "the vertex data has no bytes";
    }
    if (data.m_IndexBuffer.size() % 2 != 0)
        return "the index buffer is not a whole number of 16-bit indices";
    const uint32_t indexCount = static_cast<uint32_t>(data.m_IndexBuffer.size() / 2);
    for (size_t s = 0; s < data.m_SubMeshes.size(); ++s)
    {
        const SubMesh& sm = data.m_SubMeshes[s];
        if (sm.firstByte % 2 != 0 || sm.firstByte / 2 > indexCount ||
            sm.indexCount > indexCount - sm.firstByte / 2)
            return FormatString("submesh %d lies outside the index buffer", static_cast<int>(s));
        if (sm.topology != kMeshTopologyTriangles)
            return FormatString("submesh %d is not a triangle list", static_cast<int>(s));
    }
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        uint16_t index;
        std::memcpy(&index, data.m_IndexBuffer.data() + i * 2, 2);
        if (index >= vertexCount)
            return FormatString("index %u names vertex %u of %u", i, index, vertexCount);
    }
    return core::string();
}

void SetSingleSubMesh(SharedMeshData& data, uint32_t indexCount, uint32_t vertexCount)
{
    SubMesh sm;
    sm.topology = kMeshTopologyTriangles;
    sm.indexCount = indexCount;
    sm.vertexCount = vertexCount;
    data.m_SubMeshes.resize_initialized(1);
    data.m_SubMeshes[0] = sm;
}
} // namespace

SpriteRenderData::SpriteRenderData(MemLabelId label)
    : m_Label(label), m_Mesh(NewMeshData(label)), m_GPU(VELMO_NEW_ALIGNED(MeshGPUData, label, 16)(label))
{
}

SpriteRenderData::~SpriteRenderData()
{
    // Buffers of a record still held by a render node stay with that node's holder.
    if (m_GPU->GetRefCount() == 1)
        m_GPU->ReleaseAll();
    m_Mesh->Release();
    m_GPU->Release();
}

SharedMeshData* SpriteRenderData::AcquireReadOnlyData() const
{
    m_Mesh->AddRef();
    return m_Mesh;
}

void SpriteRenderData::UnshareData()
{
    if (m_Mesh->GetRefCount() == 1)
        return;
    SharedMeshData* copy = m_Mesh->Clone(kMemSprites);
    m_Mesh->Release();
    m_Mesh = copy;
}

SharedMeshData* SpriteRenderData::AcquireWritableData()
{
    UnshareData();
    return AcquireReadOnlyData();
}

uint32_t SpriteRenderData::GetVertexCount() const
{
    return m_Mesh->m_VertexData.GetVertexCount();
}

uint32_t SpriteRenderData::GetIndexCount() const
{
    return static_cast<uint32_t>(m_Mesh->m_IndexBuffer.size() / 2);
}

bool SpriteRenderData::HasCompleteGeometry() const
{
    return m_Mesh->m_SubMeshes.size() == 1 && GetIndexCount() > 0 && GetVertexCount() > 0 &&
           m_Mesh->m_VertexData.GetDataPtr() != nullptr;
}

Texture2D* SpriteRenderData::GetTexture() const
{
    return texture;
}

void SpriteRenderData::GenerateQuadMesh(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit)
{
    UnshareData();
    SharedMeshData& data = *m_Mesh;
    const float w = rect.width, h = rect.height, px = pivotOffset.x, py = pivotOffset.y;
    const float ppu = pixelsPerUnit;
    uvTransform = Vector4f(ppu, rect.x + w / 2 + px, ppu, rect.y + h / 2 + py);
    ResizeSpriteMeshVertices(data, 4);
    ResizeSpriteMeshIndices(data, 6);
    const Vector3f corners[4] = {
        Vector3f((-w / 2 - px) / ppu, (h / 2 - py) / ppu, 0.0f),
        Vector3f((w / 2 - px) / ppu, (h / 2 - py) / ppu, 0.0f),
        Vector3f((-w / 2 - px) / ppu, (-h / 2 - py) / ppu, 0.0f),
        Vector3f((w / 2 - px) / ppu, (-h / 2 - py) / ppu, 0.0f),
    };
    VertexData& vertices = data.m_VertexData;
    const int position = static_cast<int>(ShaderChannel::Vertex),
              uv = static_cast<int>(ShaderChannel::TexCoord0);
    for (int i = 0; i < 4; ++i)
    {
        std::memcpy(vertices.GetChannelPointer(position) + i * vertices.GetChannelStride(position),
                    &corners[i], 12);
        std::memset(vertices.GetChannelPointer(uv) + i * vertices.GetChannelStride(uv), 0, 8);
    }
    static const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data.m_IndexBuffer.data(), kQuadIndices, sizeof(kQuadIndices));
    SetSingleSubMesh(data, 6, 4);
    SetDirty();
}

void SpriteRenderData::GenerateMesh(const Rectf& rect, const Vector2f& pivotOffset, uint32_t extrude,
                                    Rectf& tightRect, bool isPolygon,
                                    const std::vector<std::vector<Vector2f>>* customOutline,
                                    float pixelsPerUnit, float detail)
{
    UnshareData();
    SpriteOutlineRequest request;
    request.texture = texture;
    request.rect = rect;
    request.pivotOffset = pivotOffset;
    request.alphaThreshold = 0;
    request.detectHoles = true;
    request.extrude = extrude;
    request.simplifyMode = 1;
    request.polygon = isPolygon;
    request.pixelsPerUnit = pixelsPerUnit;
    request.detail = detail;
    std::vector<std::vector<Vector2f>> outlines;
    if (customOutline != nullptr)
        outlines = *customOutline;
    SpriteMeshGeometry mesh;
    float transform[4] = {uvTransform.x, uvTransform.y, uvTransform.z, uvTransform.w};
    tightRect = Rectf(0.0f, 0.0f, rect.width, rect.height);
    GenerateSpriteOutline(request, &outlines, &mesh, &tightRect, transform);
    if (mesh.indices.empty() || mesh.positions.size() > 0xFFFF)
    {
        m_Mesh->m_SubMeshes.clear();
        GenerateQuadMesh(rect, pivotOffset, pixelsPerUnit);
        return;
    }
    uvTransform = Vector4f(transform[0], transform[1], transform[2], transform[3]);
    SharedMeshData& data = *m_Mesh;
    const uint32_t vertexCount = static_cast<uint32_t>(mesh.positions.size());
    const uint32_t indexCount = static_cast<uint32_t>(mesh.indices.size());
    ResizeSpriteMeshVertices(data, vertexCount);
    ResizeSpriteMeshIndices(data, indexCount);
    VertexData& vertices = data.m_VertexData;
    const int position = static_cast<int>(ShaderChannel::Vertex),
              uv = static_cast<int>(ShaderChannel::TexCoord0);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        std::memcpy(vertices.GetChannelPointer(position) + i * vertices.GetChannelStride(position),
                    &mesh.positions[i], 12);
        std::memset(vertices.GetChannelPointer(uv) + i * vertices.GetChannelStride(uv), 0, 8);
    }
    std::memcpy(data.m_IndexBuffer.data(), mesh.indices.data(), indexCount * 2);
    SetSingleSubMesh(data, indexCount, vertexCount);
    SetDirty();
}

void SpriteRenderData::SetVertices(const Vector2f* points, uint32_t count, const Rectf& rect,
                                   const Vector2f& pivot, float pixelsPerUnit)
{
    UnshareData();
    SharedMeshData& data = *m_Mesh;
    ResizeSpriteMeshVertices(data, count);
    VertexData& vertices = data.m_VertexData;
    const int position = static_cast<int>(ShaderChannel::Vertex),
              uv = static_cast<int>(ShaderChannel::TexCoord0);
    const float scale = 1.0f / pixelsPerUnit;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vector3f p((points[i].x - rect.width * pivot.x) * scale,
                         (points[i].y - rect.height * pivot.y) * scale, 0.0f);
        std::memcpy(vertices.GetChannelPointer(position) + i * vertices.GetChannelStride(position), &p, 12);
        std::memset(vertices.GetChannelPointer(uv) + i * vertices.GetChannelStride(uv), 0, 8);
    }
    if (!data.m_SubMeshes.empty())
        data.m_SubMeshes[0].vertexCount = count;
    SetDirty();
}

void SpriteRenderData::SetIndices(const uint16_t* indices, uint32_t count)
{
    UnshareData();
    SharedMeshData& data = *m_Mesh;
    ResizeSpriteMeshIndices(data, count);
    if (count > 0)
        std::memcpy(data.m_IndexBuffer.data(), indices, static_cast<size_t>(count) * 2);
    if (!data.m_SubMeshes.empty())
        data.m_SubMeshes[0].indexCount = count;
    m_UploadDirty = 1;
}

void ComputeSpriteRenderDataUVs(const SpriteRenderData& data, const Texture2D& texture, const Vector2f& pivot,
                                const Rectf& rect, const float* positions, size_t positionStride,
                                size_t count, float* output, size_t outputStride)
{
    const float transform[4] = {data.uvTransform.x, data.uvTransform.y, data.uvTransform.z,
                                data.uvTransform.w};
    ComputeSpriteTexCoords(
        output, outputStride, positions, positionStride, count, static_cast<float>(texture.GetGLWidth()),
        static_cast<float>(texture.GetGLHeight()), pivot, rect, transform, data.textureRect,
        data.textureRectOffset, static_cast<int>(data.GetPackingRotation()), data.downscaleMultiplier);
}

bool SpriteRenderData::UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    Texture2D* resolved = GetTexture();
    if (resolved == nullptr)
        return false;
    if (!m_UVDirty && !force)
        return true;
    UnshareData();
    VertexData& vertices = m_Mesh->m_VertexData;
    const int position = static_cast<int>(ShaderChannel::Vertex),
              uv = static_cast<int>(ShaderChannel::TexCoord0);
    if (vertices.GetVertexCount() > 0 && vertices.HasChannel(uv) && vertices.GetDataPtr() != nullptr)
        ComputeSpriteRenderDataUVs(*this, *resolved, pivot, rect,
                                   reinterpret_cast<const float*>(vertices.GetChannelPointer(position)),
                                   vertices.GetChannelStride(position), vertices.GetVertexCount(),
                                   reinterpret_cast<float*>(vertices.GetChannelPointer(uv)),
                                   vertices.GetChannelStride(uv));
    m_UVDirty = 0;
    m_UploadDirty = 1;
    return true;
}

void SpriteRenderData::UnshareGPUBuffers()
{
    if (m_GPU->GetRefCount() == 1)
        return;
    // Holders of the old record keep drawing from its buffers; they are the device's to reclaim with it.
    m_GPU->Release();
    m_GPU = VELMO_NEW_ALIGNED(MeshGPUData, kMemVertexData, 16)(kMemVertexData);
}

void SpriteRenderData::InvalidateGPUBuffers()
{
    UnshareGPUBuffers();
    m_GPU->ReleaseAll();
    m_GPU->m_Format = nullptr;
    SetDirty();
}

void SpriteRenderData::UpdateGPUBuffers()
{
    if (!m_UploadDirty || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    UnshareGPUBuffers();
    MeshGPUData& gpu = *m_GPU;
    gpu.ReleaseAll();
    gpu.m_Format = nullptr;
    gpu.m_Device = &device;
    SharedMeshData* held = AcquireReadOnlyData();
    const VertexData& vertices = held->m_VertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamDesc& stream = vertices.GetStream(s);
        if (vertexCount == 0 || stream.channelMask == 0 || vertices.GetDataPtr() == nullptr)
            continue;
        GfxBufferDesc desc;
        desc.size = uint64_t(stream.stride) * vertexCount;
        desc.target = kTargetVertex;
        desc.stride = stream.stride;
        gpu.m_Streams[s].buffer = device.CreateBuffer(desc, vertices.GetDataPtr() + stream.offset, 1);
        gpu.m_Streams[s].stride = stream.stride;
    }
    gpu.m_Layout = MakeVertexChannelsLayout(vertices.GetChannels());
    gpu.m_Format = GetMeshVertexFormatManager().GetMeshVertexFormat(vertices.GetChannels());
    gpu.m_Channels = vertices.GetChannelMask();
    gpu.m_HasLayout = vertexCount != 0 && vertices.GetDataPtr() != nullptr;
    const size_t indexCount = held->m_IndexBuffer.size() / 2;
    if (indexCount > 0)
    {
        GfxBufferDesc desc;
        desc.size = uint64_t(indexCount) * 2;
        desc.target = kTargetIndex;
        desc.stride = 2;
        gpu.m_IndexBuffer = device.CreateBuffer(desc, held->m_IndexBuffer.data(), 1);
    }
    held->Release();
    m_UploadDirty = 0;
}

bool SpriteRenderData::GetMeshBuffers(GfxDevice& device, uint32_t channels, MeshBuffers& out) const
{
    return CollectMeshBuffers(device, *m_GPU, GetVertexCount(), static_cast<ShaderChannelMask>(channels),
                              nullptr, out);
}

MeshGPUData* SpriteRenderData::AcquireGPUData() const
{
    m_GPU->AddRef();
    return m_GPU;
}

bool SpriteRenderData::HasGPUBuffers() const
{
    return m_GPU->HasLayout() && m_GPU->m_IndexBuffer != nullptr;
}

void SpriteRenderData::CopyTextureFields(const SpriteRenderData& other)
{
    texture = other.texture;
    alphaTexture = other.alphaTexture;
    textureRect = other.textureRect;
    textureRectOffset = other.textureRectOffset;
    atlasRectOffset = other.atlasRectOffset;
    settingsRaw = other.settingsRaw;
    uvTransform = other.uvTransform;
    downscaleMultiplier = other.downscaleMultiplier;
    SetDirty();
}

void SpriteRenderData::CheckStoredGeometry()
{
    const core::string problem = FindSpriteGeometryProblem(*m_Mesh);
    if (problem.empty())
        return;
    ErrorString(FormatString("Sprite geometry read from a file is invalid (%s); the sprite loads without it.",
                             problem.c_str())
                    .c_str());
    m_Mesh->Release();
    m_Mesh = NewMeshData(m_Label);
    SetDirty();
}

template <class TransferFunction> void SpriteRenderData::ReadLegacyGeometry(TransferFunction& transfer)
{
    dynamic_array<SpriteVertex> legacyVertices(kMemTempAlloc);
    dynamic_array<uint16_t> legacyIndices(kMemTempAlloc);
    transfer.Transfer(legacyVertices, "vertices");
    transfer.Transfer(legacyIndices, "indices");
    if (legacyVertices.empty() || legacyIndices.empty() || legacyVertices.size() > 0xFFFF)
        return;
    SharedMeshData& data = *m_Mesh;
    const uint32_t vertexCount = static_cast<uint32_t>(legacyVertices.size());
    const uint32_t indexCount = static_cast<uint32_t>(legacyIndices.size());
    ResizeSpriteMeshIndices(data, indexCount);
    std::memcpy(data.m_IndexBuffer.data(), legacyIndices.data(), static_cast<size_t>(indexCount) * 2);
    ResizeSpriteMeshVertices(data, vertexCount);
    VertexData& vertices = data.m_VertexData;
    const int position = static_cast<int>(ShaderChannel::Vertex),
              uv = static_cast<int>(ShaderChannel::TexCoord0);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        std::memcpy(vertices.GetChannelPointer(position) + i * vertices.GetChannelStride(position),
                    &legacyVertices[i].pos, 12);
        std::memcpy(vertices.GetChannelPointer(uv) + i * vertices.GetChannelStride(uv), &legacyVertices[i].uv,
                    8);
    }
    SetSingleSubMesh(data, indexCount, vertexCount);
}

template <class TransferFunction> void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    constexpr bool reading = TransferFunction::IsReading();
    transfer.SetVersion(2);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    if constexpr (reading)
        UnshareData();
    SharedMeshData& data = *m_Mesh;
    transfer.Transfer(data.m_SubMeshes, "m_SubMeshes");
    transfer.Align();
    bool legacy = false;
    if constexpr (TransferFunction::IsSafeReadTransfer())
        legacy = transfer.IsVersionAtMost(1) && !transfer.DidReadLastField();
    if (legacy)
    {
        if constexpr (TransferFunction::IsSafeReadTransfer())
            ReadLegacyGeometry(transfer);
    }
    else if (TransferFunction::IsWriting() && transfer.ConvertEndianess())
    {
        // A file of the other byte order gets swapped copies; the record keeps its own bytes.
        dynamic_array<uint8_t> indexBuffer(data.m_IndexBuffer, kMemTempAlloc);
        SwapIndexBytes16(indexBuffer);
        VertexData vertexData;
        vertexData.CopyConvert(data.m_VertexData, data.m_VertexData.GetChannelMask());
        SwapVertexDataEndianness(vertexData);
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(vertexData, "m_VertexData");
        transfer.Align();
    }
    else
    {
        transfer.Transfer(data.m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(data.m_VertexData, "m_VertexData");
        transfer.Align();
        if (reading && transfer.ConvertEndianess())
        {
            SwapIndexBytes16(data.m_IndexBuffer);
            SwapVertexDataEndianness(data.m_VertexData);
        }
    }
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(atlasRectOffset, "atlasRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
    if constexpr (reading)
        CheckStoredGeometry();
}

template void SpriteRenderData::Transfer(StreamedWriteTransfer&);
template void SpriteRenderData::Transfer(StreamedReadTransfer&);
template void SpriteRenderData::Transfer(PPtrRemapTransfer&);
template void SpriteRenderData::Transfer(TypeTreeTransfer&);
template void SpriteRenderData::Transfer(SafeReadTransfer&);
