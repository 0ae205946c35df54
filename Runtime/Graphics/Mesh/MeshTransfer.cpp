// The stored form of Mesh (version 8): the five transfer kinds over one body. A mesh stored compressed
// (level 1-3, unless the transfer treats meshes as plain) carries its indices, bone weights and vertices
// in a CompressedMesh and writes the plain fields empty. Every read checks the geometry it got before
// the mesh uses it; geometry that does not hold up is logged with the mesh's name and loads empty.
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SubMeshTransfer.h"
#include "Runtime/Graphics/Mesh/MeshIndexRoutines.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

template <> struct SerializeTraits<BoneWeights4>
{
    static const char* GetTypeString(const BoneWeights4*) { return "BoneWeights4"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinByteSize = 32;
    static constexpr bool kIsMemcpyable = true;
    static constexpr bool kAcceptAnyStoredType = true;
    template <class TransferFunction> static void Transfer(BoneWeights4& data, TransferFunction& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.boneIndex[i], kBones[i]);
    }
};

namespace
{
// Meshes read from older files: vertex arrays instead of "m_VertexData" (stored version 5 or lower).
template <class TransferFunction> void ReadLegacyVertexArrays(Mesh& mesh, TransferFunction& transfer)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");
    ShaderChannelMask channels = 0;
    channels |= vertices.empty() ? 0 : ChannelBit(ShaderChannel::Vertex);
    channels |= normals.empty() ? 0 : ChannelBit(ShaderChannel::Normal);
    channels |= colors.empty() ? 0 : ChannelBit(ShaderChannel::Color);
    channels |= uv.empty() ? 0 : ChannelBit(ShaderChannel::TexCoord0);
    channels |= uv1.empty() ? 0 : ChannelBit(ShaderChannel::TexCoord1);
    channels |= tangents.empty() ? 0 : ChannelBit(ShaderChannel::Tangent);
    // Always laid out in the default formats, so that no array is copied into a channel of another format.
    mesh.ResizeVertices(static_cast<uint32_t>(vertices.size()), channels, channels, kDefaultChannelFormats);
    const uint32_t n = mesh.GetVertexCount();
    const auto copy = [&](int channel, const void* source, size_t count, ChannelFormatPair pair) {
        if (count == 0)
            return;
        VertexData view;
        view.WrapChannelArray(const_cast<void*>(source), static_cast<uint32_t>(count), channel, pair);
        CopyVertexDataChannels(std::min<uint32_t>(n, static_cast<uint32_t>(count)), ChannelBit(channel), view,
                               const_cast<VertexData&>(mesh.GetVertexData()));
    };
    typedef VertexChannelFormat F;
    copy(0, vertices.data(), vertices.size(), MakeChannelFormatPair(F::Float, 3));
    copy(1, normals.data(), normals.size(), MakeChannelFormatPair(F::Float, 3));
    copy(3, uv.data(), uv.size(), MakeChannelFormatPair(F::Float, 2));
    copy(4, uv1.data(), uv1.size(), MakeChannelFormatPair(F::Float, 2));
    copy(7, tangents.data(), tangents.size(), MakeChannelFormatPair(F::Float, 4));
    copy(2, colors.data(), colors.size(), MakeChannelFormatPair(F::Color, 4));
}

// Empty when the geometry read holds together, else what is wrong.
core::string FindStoredGeometryProblem(const Mesh& mesh)
{
    const SharedMeshData& data = mesh.GetSharedMeshData();
    switch (data.m_VertexData.GetReadError())
    {
    case VertexDataReadError::BadChannel:
        return FormatString("vertex channel %d has an invalid stream, format or dimension",
                            data.m_VertexData.GetReadErrorDetail());
    case VertexDataReadError::DataTooSmall:
        return FormatString("vertex data of %d bytes does not cover its layout", data.m_VertexData.GetReadErrorDetail());
    case VertexDataReadError::DataTooLarge:
        return "vertex data layout is too large";
    case VertexDataReadError::None:
        break;
    }
    if (data.m_IndexFormat > kMeshIndexFormat32)
        return FormatString("index format %u is unknown", data.m_IndexFormat);
    if (data.m_IndexBuffer.size() % data.GetIndexSize() != 0)
        return "index buffer size is not a whole number of indices";
    const uint32_t vertexCount = data.m_VertexData.GetVertexCount();
    for (size_t s = 0; s < data.m_SubMeshes.size(); ++s)
    {
        const SubMesh& sm = data.m_SubMeshes[s];
        if (sm.indexCount == 0)
            continue;
        if (data.m_IndexBuffer.empty())
            continue; // indices dropped after upload (not kept): nothing to check
        if (!SubMeshIndicesPresent(data, sm))
            return FormatString("submesh %d lies outside the index buffer", int(s));
        if (!data.m_VertexData.GetDataPtr())
            continue;
        for (uint32_t i = 0; i < sm.indexCount; ++i)
        {
            const uint64_t index = uint64_t(data.GetIndex(sm.firstByte + size_t(i) * data.GetIndexSize())) + sm.baseVertex;
            if (index >= vertexCount)
                return FormatString("submesh %d references vertex %llu of %u", int(s), (unsigned long long)index, vertexCount);
        }
    }
    if (!data.m_Skin.empty() && data.m_Skin.size() != vertexCount)
        return FormatString("%d bone weights for %u vertices", int(data.m_Skin.size()), vertexCount);
    if (const char* problem = FindBlendShapeDataProblem(mesh.GetBlendShapeData(), vertexCount))
        return problem;
    return core::string();
}
} // namespace

template <class TransferFunction> void TransferMeshGeometry(Mesh& mesh, TransferFunction& transfer)
{
    constexpr bool reading = TransferFunction::IsReading();
    if constexpr (reading)
        mesh.UnshareMeshData();
    SharedMeshData& shared = *mesh.m_SharedData;
    const bool plainForced = (transfer.GetFlags() & kSkipObjectLinksForClone) != 0;
    MeshCompressionBits bits{};
    uint8_t level = mesh.m_MeshCompression;
    if constexpr (!reading)
    {
        // Levels without bit sizes are stored plain, and say so.
        if (level != 0 && !GetMeshCompressionBits(level, bits))
            level = 0;
    }

    transfer.Transfer(shared.m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(mesh.m_Shapes, "m_Shapes", kHideInEditorMask);
    transfer.Transfer(shared.m_BindPose, "m_BindPose", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(mesh.m_BoneNameHashes, "m_BoneNameHashes", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(mesh.m_RootBoneNameHash, "m_RootBoneNameHash", kHideInEditorMask);
    transfer.Transfer(level, "m_MeshCompression", kHideInEditorMask);
    transfer.Transfer(mesh.m_IsReadable, "m_IsReadable", kHideInEditorMask);
    transfer.Transfer(mesh.m_KeepVertices, "m_KeepVertices", kHideInEditorMask);
    transfer.Transfer(mesh.m_KeepIndices, "m_KeepIndices", kHideInEditorMask);
    transfer.Align();
    if constexpr (reading)
        mesh.m_MeshCompression = level;
    const bool compressed = level != 0 && !plainForced;

    int32_t indexFormat = static_cast<int32_t>(shared.m_IndexFormat);
    transfer.Transfer(indexFormat, "m_IndexFormat", kHideInEditorMask);
    if constexpr (reading)
        shared.m_IndexFormat = static_cast<uint32_t>(indexFormat);
    if (compressed || TransferFunction::IsTypeTreeTransfer())
    {
        // Written empty (or read and dropped): the compressed record carries the data.
        dynamic_array<uint8_t> indexBuffer(kMemTempAlloc);
        dynamic_array<BoneWeights4> skin(kMemTempAlloc);
        VertexData vertexData;
        transfer.Transfer(indexBuffer, "m_IndexBuffer", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(skin, "m_Skin", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(vertexData, "m_VertexData", kHideInEditorMask);
        transfer.Align();
    }
    else if (TransferFunction::IsWriting() && transfer.ConvertEndianess())
    {
        // A file of the other byte order gets its indices and float vertex components swapped; the mesh
        // keeps its own.
        dynamic_array<uint8_t> indexBuffer(shared.m_IndexBuffer, kMemTempAlloc);
        const uint32_t size = shared.GetIndexSize();
        for (size_t i = 0; i + size <= indexBuffer.size(); i += size)
            std::reverse(indexBuffer.data() + i, indexBuffer.data() + i + size);
        VertexData vertexData;
        vertexData.CopyConvert(shared.m_VertexData, shared.m_VertexData.GetChannelMask());
        if (!shared.m_VertexData.GetDataPtr())
            vertexData.FreeData();
        SwapVertexDataEndianness(vertexData);
        transfer.Transfer(indexBuffer, "m_IndexBuffer", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(shared.m_Skin, "m_Skin", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(vertexData, "m_VertexData", kHideInEditorMask);
        transfer.Align();
    }
    else
    {
        transfer.Transfer(shared.m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
        transfer.Align();
        if (reading && transfer.ConvertEndianess())
            mesh.SwapIndexByteOrder();
        transfer.Transfer(shared.m_Skin, "m_Skin", kHideInEditorMask);
        transfer.Align();
        if constexpr (TransferFunction::IsSafeReadTransfer())
        {
            if (transfer.IsVersionAtMost(5))
                ReadLegacyVertexArrays(mesh, transfer);
        }
        if constexpr (!TransferFunction::IsSafeReadTransfer())
            transfer.Transfer(shared.m_VertexData, "m_VertexData", kHideInEditorMask);
        else if (!transfer.IsVersionAtMost(5))
            transfer.Transfer(shared.m_VertexData, "m_VertexData", kHideInEditorMask);
        transfer.Align();
        if (reading && transfer.ConvertEndianess())
            SwapVertexDataEndianness(shared.m_VertexData);
    }

    CompressedMesh compressedMesh;
    if constexpr (TransferFunction::IsWriting())
    {
        if (compressed)
            compressedMesh.Compress(mesh, bits);
    }
    transfer.Transfer(compressedMesh, "m_CompressedMesh", kHideInEditorMask);
    if constexpr (reading)
    {
        if (compressed && transfer.DidReadLastField())
            compressedMesh.Decompress(mesh);
    }
    transfer.Transfer(mesh.m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
    transfer.Transfer(mesh.m_MeshUsageFlags, "m_MeshUsageFlags", kHideInEditorMask);
    // Baked physics meshes are always written empty; read ones become physics meshes (dropped without
    // physics).
    dynamic_array<uint8_t> bakedConvex(kMemTempAlloc), bakedTriangles(kMemTempAlloc);
    transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh", kHideInEditorMask);
    transfer.Align();
    if constexpr (reading)
    {
        mesh.SetCollisionMeshFromBytes(true, bakedConvex);
        mesh.SetCollisionMeshFromBytes(false, bakedTriangles);
    }

    if constexpr (reading)
    {
        const core::string problem = FindStoredGeometryProblem(mesh);
        if (!problem.empty())
        {
            ErrorStringObject(FormatString(kMsgBadStoredMesh, mesh.GetName(), problem.c_str()).c_str(), mesh.GetInstanceID());
            mesh.ResetGeometry();
        }
    }
}

template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    TransferMeshGeometry(*this, transfer);
}

void Mesh::ResetGeometry()
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    VertexData empty;
    data.m_VertexData.Swap(empty);
    data.m_IndexBuffer.clear_dealloc();
    data.m_SubMeshes.resize_initialized(1);
    data.m_SubMeshes[0] = SubMesh();
    data.m_IndexFormat = kMeshIndexFormat16;
    data.m_BindPose.clear_dealloc();
    data.m_Skin.clear_dealloc();
    ClearSkinCache();
    m_Shapes.Clear();
    m_LocalAABB = AABB();
    m_StateFlags |= kVerticesDirty | kIndicesDirty;
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Mesh)
