// Expanding a CompressedMesh into a mesh. Everything stored is decoded and checked into temporaries
// first; the mesh is touched only when all of it holds up.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Decodes a normal or tangent direction: z from the unit length, or (x, y, 0) normalised when the
// quantised x and y are already longer than 1; negative z when the sign bit is 0.
void RebuildDirection(float x, float y, uint32_t positive, float out[3])
{
    const float r = 1.0f - x * x - y * y;
    float z;
    if (r >= 0)
        z = std::sqrt(r);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
        z = 0;
    }
    if (positive == 0)
        z = -z;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// The bone weights of n vertices from the stored weight and bone index lists; false when the lists
// describe more than n vertices or the bone indices run short.
bool DecodeBoneWeights(const PackedBitVectorInt& storedWeights, const PackedBitVectorInt& storedBones, uint32_t n,
                       dynamic_array<BoneWeights4>& out)
{
    dynamic_array<uint32_t> weights(storedWeights.GetNumItems(), kMemTempAlloc);
    dynamic_array<uint32_t> bones(storedBones.GetNumItems(), kMemTempAlloc);
    storedWeights.Decode(weights.data());
    storedBones.Decode(bones.data());
    out.resize_initialized(n);
    uint32_t k = 0, l = 0, total = 0, b = 0;
    for (uint32_t q : weights)
    {
        if (k >= n || b >= bones.size())
            return false;
        out[k].weight[l] = static_cast<float>(q / 31.0);
        out[k].boneIndex[l] = static_cast<int32_t>(bones[b++]);
        total += q;
        if (total >= 31)
        {
            for (uint32_t rest = l + 1; rest < 4; ++rest)
                out[k].weight[rest] = 0, out[k].boneIndex[rest] = 0;
            ++k, l = 0, total = 0;
        }
        else if (l == 2)
        {
            if (b >= bones.size())
                return false;
            out[k].weight[3] = static_cast<float>((31 - total) / 31.0);
            out[k].boneIndex[3] = static_cast<int32_t>(bones[b++]);
            ++k, l = 0, total = 0;
        }
        else
            ++l;
    }
    return true;
}
} // namespace

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!IsConsistent())
    {
        ErrorStringObject(kMsgCorruptCompressedMesh, mesh.GetInstanceID());
        return false;
    }
    const uint32_t n = m_Vertices.GetNumItems() / 3;
    ChannelFormatPair formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    ShaderChannelMask channels = 0;
    if (m_Vertices.GetNumItems() != 0)
        channels |= ChannelBit(ShaderChannel::Vertex);
    if (m_Normals.GetNumItems() != 0)
        channels |= ChannelBit(ShaderChannel::Normal);
    int uvDimension[4] = {};
    if (m_UVInfo != 0)
    {
        for (int k = 0; k < 4; ++k)
            if ((m_UVInfo >> (4 * k)) & 4)
                uvDimension[k] = static_cast<int>((m_UVInfo >> (4 * k)) & 3) + 1;
    }
    else if (m_UV.GetNumItems() != 0)
    {
        uvDimension[0] = 2;
        if (m_UV.GetNumItems() == uint64_t(4) * n)
            uvDimension[1] = 2;
    }
    uint64_t uvItems = 0;
    for (int k = 0; k < 4; ++k)
        if (uvDimension[k] != 0)
        {
            channels |= ChannelBit(3 + k);
            formats[3 + k] = MakeChannelFormatPair(VertexChannelFormat::Float, uvDimension[k]);
            uvItems += uint64_t(uvDimension[k]) * n;
        }
    if (m_Tangents.GetNumItems() != 0)
        channels |= ChannelBit(ShaderChannel::Tangent);
    if (m_FloatColors.GetNumItems() != 0)
    {
        channels |= ChannelBit(ShaderChannel::Color);
        const float start = m_FloatColors.GetStart(), range = m_FloatColors.GetRange();
        if (!(start >= 0 && start + range <= 1))
            formats[2] = MakeChannelFormatPair(VertexChannelFormat::Float, 4);
    }
    dynamic_array<BoneWeights4> skin(kMemVertexData);
    if (uvItems > m_UV.GetNumItems() ||
        (m_Weights.GetNumItems() != 0 && !DecodeBoneWeights(m_Weights, m_BoneIndices, n, skin)))
    {
        ErrorStringObject(kMsgCorruptCompressedMesh, mesh.GetInstanceID());
        return false;
    }

    mesh.UnshareMeshData();
    SharedMeshData& shared = *mesh.m_SharedData;
    shared.m_IndexBuffer.resize_initialized(size_t(m_Triangles.GetNumItems()) * 2);
    if (!shared.m_IndexBuffer.empty())
    {
        dynamic_array<uint16_t> words(m_Triangles.GetNumItems(), kMemTempAlloc);
        m_Triangles.Decode(words.data());
        std::memcpy(shared.m_IndexBuffer.data(), words.data(), words.size() * 2);
    }
    if (!skin.empty())
        shared.m_Skin.swap(skin);
    mesh.ResizeVertices(n, channels, channels, formats);
    VertexData& data = shared.m_VertexData;
    if (n == 0 || !data.GetDataPtr())
        return true;

    if (channels & ChannelBit(ShaderChannel::Vertex))
        m_Vertices.Decode(reinterpret_cast<float*>(data.GetChannelPointer(0)), 3, static_cast<int>(data.GetChannelStride(0)));
    int firstItem = 0;
    for (int k = 0; k < 4; ++k)
        if (uvDimension[k] != 0)
        {
            m_UV.Decode(reinterpret_cast<float*>(data.GetChannelPointer(3 + k)), uvDimension[k],
                        static_cast<int>(data.GetChannelStride(3 + k)), firstItem, static_cast<int>(n));
            firstItem += uvDimension[k] * static_cast<int>(n);
        }
    const auto unpackDirections = [&](int channel, const PackedBitVectorFloat& xy, const PackedBitVectorInt& signs, bool tangent) {
        dynamic_array<float> pairs(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<uint32_t> signBits(signs.GetNumItems(), kMemTempAlloc);
        xy.Decode(pairs.data(), 2, 8);
        signs.Decode(signBits.data());
        uint8_t* p = data.GetChannelPointer(channel);
        const uint32_t stride = data.GetChannelStride(channel);
        for (uint32_t v = 0; v < n; ++v, p += stride)
        {
            float value[4];
            RebuildDirection(pairs[v * 2], pairs[v * 2 + 1], signBits[tangent ? v * 2 : v], value);
            value[3] = tangent && signBits[v * 2 + 1] != 0 ? 1.0f : -1.0f;
            std::memcpy(p, value, tangent ? 16 : 12);
        }
    };
    if (channels & ChannelBit(ShaderChannel::Normal))
        unpackDirections(1, m_Normals, m_NormalSigns, false);
    if (channels & ChannelBit(ShaderChannel::Tangent))
        unpackDirections(7, m_Tangents, m_TangentSigns, true);
    if (channels & ChannelBit(ShaderChannel::Color))
    {
        dynamic_array<float> colors(size_t(n) * 4, kMemTempAlloc);
        m_FloatColors.Decode(colors.data(), 4, 16);
        uint8_t* p = data.GetChannelPointer(2);
        const uint32_t stride = data.GetChannelStride(2);
        const bool bytes = data.GetChannel(2).format == static_cast<uint8_t>(VertexChannelFormat::Color);
        for (uint32_t v = 0; v < n; ++v, p += stride)
        {
            if (bytes)
                for (int i = 0; i < 4; ++i)
                    p[i] = static_cast<uint8_t>(std::clamp(colors[v * 4 + i], 0.0f, 1.0f) * 255.0f + 0.5f);
            else
                std::memcpy(p, colors.data() + v * 4, 16);
        }
    }
    return true;
}
