// The skinning side of Mesh: bone weights, the reduced influence tables, the largest bone index, bone
// bounds, and recalculated normals and tangents.
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/StringFormat.h"

bool Mesh::SetBoneWeights(const BoneWeights4* weights, uint32_t count)
{
    UnshareMeshData();
    ClearSkinCache();
    if (weights == nullptr || count == 0)
        m_SharedData->m_Skin.clear_dealloc();
    else if (count != GetVertexCount())
    {
        ErrorStringObject(FormatString(kMsgChannelOutOfBounds, "boneWeights").c_str(), GetInstanceID());
        return false;
    }
    else
    {
        m_SharedData->m_Skin.assign(weights, weights + count);
        NotifyObjectUsers(kOnDidModifyMesh);
    }
    ConvertUnsupportedChannelFormats(nullptr);
    return true;
}

void Mesh::ConvertUnsupportedChannelFormats(const GraphicsCaps* caps)
{
    uint32_t masks[kMaxVertexStreams], current[kMaxVertexStreams];
    GetStreamsLayout(masks);
    GetVertexData().GetStreamMasks(current);
    ChannelFormatPair formats[kShaderChannelCount];
    GetVertexData().GetChannelFormats(formats);
    // Channels the device cannot read in their format and dimension become 32-bit floats (normals with 3
    // components).
    ShaderChannelMask convert = 0;
    if (caps != nullptr)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& info = GetVertexData().GetChannel(c);
            if (info.dimension == 0 || info.format == 0 || info.format >= kVertexChannelFormatCount)
                continue;
            if (caps->vertexFormatDimensions[info.format] & (1u << (info.dimension - 1)))
                continue;
            convert |= 1u << c;
            formats[c] = MakeChannelFormatPair(VertexChannelFormat::Float, c == 1 ? 3 : info.dimension);
        }
    }
    const ShaderChannelMask channels = GetAvailableChannels();
    bool relayout = convert != 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        relayout = relayout || (masks[s] & channels) != current[s];
    if (!relayout)
        return;
    UnshareMeshData();
    m_SharedData->m_VertexData.Resize(GetVertexCount(), convert, 0, masks, formats);
}

const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    SharedMeshData& data = *m_SharedData;
    if (data.m_Skin.empty())
        return nullptr;
    const size_t count = data.m_Skin.size();
    if (bonesPerVertex == 4)
        return data.m_Skin.data();
    if (bonesPerVertex == 2)
    {
        if (data.m_Skin2.size() != count)
        {
            data.m_Skin2.resize_uninitialized(count);
            for (size_t v = 0; v < count; ++v)
            {
                const BoneWeights4& w = data.m_Skin[v];
                const float sum = w.weight[0] + w.weight[1];
                BoneWeights2& out = data.m_Skin2[v];
                // Two weights of zero give the whole weight to the first bone instead of 0/0.
                out.weight[0] = sum != 0 ? w.weight[0] / sum : 1.0f;
                out.weight[1] = sum != 0 ? w.weight[1] / sum : 0.0f;
                out.boneIndex[0] = w.boneIndex[0];
                out.boneIndex[1] = w.boneIndex[1];
            }
        }
        return data.m_Skin2.data();
    }
    if (bonesPerVertex == 1)
    {
        if (data.m_Skin1.size() != count)
        {
            data.m_Skin1.resize_uninitialized(count);
            for (size_t v = 0; v < count; ++v)
                data.m_Skin1[v] = data.m_Skin[v].boneIndex[0];
        }
        return data.m_Skin1.data();
    }
    return nullptr;
}

bool Mesh::GetMaxBoneIndex(int boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex != -1)
        return m_MaxBoneIndex < boneCount;
    m_MaxBoneIndex = -2;
    int32_t largest = 0;
    for (const BoneWeights4& w : m_SharedData->m_Skin)
        for (int i = 0; i < 4; ++i)
        {
            if (w.boneIndex[i] < 0)
                return false;
            largest = std::max(largest, w.boneIndex[i]);
        }
    m_MaxBoneIndex = largest;
    return largest < boneCount;
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const SharedMeshData& data = *m_SharedData;
    const size_t poses = data.m_BindPose.size();
    if (m_CachedBonesAABB.size() == poses)
        return m_CachedBonesAABB;
    if (!GetMaxBoneIndex(static_cast<int>(poses)))
    {
        ErrorStringObject(kMsgBoneIndexOutOfRange, GetInstanceID());
        m_CachedBonesAABB.clear();
        return m_CachedBonesAABB;
    }
    m_CachedBonesAABB.clear();
    m_CachedBonesAABB.resize_initialized(poses, MinMaxAABB());
    const uint32_t count = GetVertexCount();
    dynamic_array<Vector3f> positions(count, kMemTempAlloc);
    ExtractPositions(positions.data());
    // Per vertex a low and a high corner around every blend-shape position that moves it.
    dynamic_array<Vector3f> low(positions, kMemTempAlloc), high(positions, kMemTempAlloc);
    for (const BlendShapeVertex& delta : m_Shapes.vertices)
    {
        if (delta.index >= count)
            continue;
        const Vector3f moved = positions[delta.index] + delta.vertex;
        for (int k = 0; k < 3; ++k)
        {
            if (moved[k] < low[delta.index][k])
                low[delta.index][k] = moved[k];
            if (moved[k] > high[delta.index][k])
                high[delta.index][k] = moved[k];
        }
    }
    const size_t weighted = std::min<size_t>(count, data.m_Skin.size());
    for (size_t v = 0; v < weighted; ++v)
        for (int i = 0; i < 4; ++i)
        {
            const BoneWeights4& w = data.m_Skin[v];
            if (!(w.weight[i] > 0))
                continue;
            const Matrix4x4f& pose = data.m_BindPose[w.boneIndex[i]];
            m_CachedBonesAABB[w.boneIndex[i]].Encapsulate(pose.MultiplyPoint3(low[v]));
            if (!m_Shapes.vertices.empty())
                m_CachedBonesAABB[w.boneIndex[i]].Encapsulate(pose.MultiplyPoint3(high[v]));
        }
    return m_CachedBonesAABB;
}

namespace
{
void CollectAllTriangles(const Mesh& mesh, dynamic_array<uint32_t>& triangles)
{
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
        mesh.GetTriangles(triangles, s, true);
}
} // namespace

void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t count = GetVertexCount();
    if (count != 0)
    {
        ChannelFormatPair formats[kShaderChannelCount];
        GetVertexData().GetChannelFormats(formats);
        formats[0] = kDefaultChannelFormats[0];
        formats[1] = kDefaultChannelFormats[1];
        ResizeVertices(count, GetAvailableChannels() | 0x03, 0x03, formats);
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        CollectAllTriangles(*this, triangles);
        StrideView<Vector3f> positions = GetChannelView<Vector3f>(0, VertexChannelFormat::Float, 3);
        StrideView<Vector3f> normals = GetChannelView<Vector3f>(1, VertexChannelFormat::Float, 3);
        if (positions && normals)
            ComputeVertexNormals({positions.data, positions.stride}, triangles.data(), count,
                                 static_cast<uint32_t>(triangles.size() / 3), {normals.data, normals.stride});
    }
    m_StateFlags |= kVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::RecalculateTangents()
{
    UnshareMeshData();
    if (!GetVertexData().HasChannel(7))
        AddChannel(7, VertexChannelFormat::Float, 4);
    const uint32_t count = GetVertexCount();
    if (count != 0)
    {
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        CollectAllTriangles(*this, triangles);
        StrideView<Vector3f> positions = GetChannelView<Vector3f>(0, VertexChannelFormat::Float, 3);
        StrideView<Vector3f> normals = GetChannelView<Vector3f>(1, VertexChannelFormat::Float, 3);
        StrideView<Vector2f> uvs = GetChannelView<Vector2f>(3, VertexChannelFormat::Float, 2);
        StrideView<Vector4f> tangents = GetChannelView<Vector4f>(7, VertexChannelFormat::Float, 4);
        if (tangents && positions && normals && uvs && !triangles.empty())
            ComputeVertexTangents({positions.data, positions.stride}, {normals.data, normals.stride}, {uvs.data, uvs.stride},
                                  triangles.data(), count, static_cast<uint32_t>(triangles.size()),
                                  {tangents.data, tangents.stride});
        else
            for (uint32_t v = 0; tangents && v < count; ++v)
                tangents.Set(v, Vector4f(1, 0, 0, 1));
    }
    m_StateFlags |= kVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareMeshData();
    const VertexData& from = source.GetVertexData();
    const ShaderChannelMask mask = from.GetChannelMask();
    const uint32_t count = from.GetVertexCount();
    uint32_t streams[kMaxVertexStreams];
    ChannelFormatPair formats[kShaderChannelCount];
    from.GetStreamMasks(streams);
    from.GetChannelFormats(formats);
    VertexData& to = m_SharedData->m_VertexData;
    to.Resize(count, mask, ~mask, streams, formats);
    const auto normalized = [](const Vector3f& v) {
        const float length = Magnitude(v);
        return length > 0.00001f ? v / length : Vector3f(0, 0, 0);
    };
    Matrix4x4f inverse;
    Matrix4x4f::Invert_General3D(matrix, inverse);
    const auto readFloats = [&](int channel, uint32_t v, float* out, int n) {
        std::memcpy(out, from.GetChannelPointer(channel) + size_t(v) * from.GetChannelStride(channel), sizeof(float) * n);
    };
    const auto writeFloats = [&](int channel, uint32_t v, const float* in, int n) {
        std::memcpy(to.GetChannelPointer(channel) + size_t(v) * to.GetChannelStride(channel), in, sizeof(float) * n);
    };
    const bool hasData = from.GetDataPtr() && to.GetDataPtr();
    const auto isFloat3 = [&](int c) { return from.HasChannel(c) && from.GetChannel(c).format == 0 && from.GetChannel(c).dimension >= 3; };
    for (uint32_t v = 0; hasData && v < count; ++v)
    {
        float p[4];
        if (isFloat3(0))
        {
            readFloats(0, v, p, 3);
            const Vector3f out = matrix.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
            writeFloats(0, v, &out.x, 3);
        }
        if (isFloat3(1))
        {
            readFloats(1, v, p, 3);
            // The inverse transpose applied to n: rows of the inverse dotted with n.
            const Vector3f n(p[0], p[1], p[2]);
            Vector3f out;
            for (int r = 0; r < 3; ++r)
                out[r] = inverse.Get(0, r) * n.x + inverse.Get(1, r) * n.y + inverse.Get(2, r) * n.z;
            out = normalized(out);
            writeFloats(1, v, &out.x, 3);
        }
        if (isFloat3(7))
        {
            readFloats(7, v, p, std::min<int>(4, from.GetChannel(7).dimension));
            const Vector3f out = normalized(matrix.MultiplyVector3(Vector3f(p[0], p[1], p[2])));
            const float tangent[4] = {out.x, out.y, out.z, p[3]}; // w kept
            writeFloats(7, v, tangent, std::min<int>(4, from.GetChannel(7).dimension));
        }
    }
    if (hasData)
        CopyVertexDataChannels(count, mask & 0x7C, from, to);
    m_SharedData->m_IndexBuffer = source.GetSharedMeshData().m_IndexBuffer;
    m_SharedData->m_SubMeshes = source.GetSharedMeshData().m_SubMeshes;
    m_SharedData->m_IndexFormat = source.GetSharedMeshData().m_IndexFormat;
    m_SharedData->m_Skin = source.GetSharedMeshData().m_Skin;
    ClearSkinCache();
    SetChannelsDirty(mask, true);
}
