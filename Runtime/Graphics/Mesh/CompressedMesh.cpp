#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr MeshCompressionBits kCompressionBits[4] = {
    {-1, -1, -1, -1}, {20, 10, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};

// Vectors whose bit size is 0 take no data bytes whatever their item count; they may not claim more
// items than this (a stored count is otherwise only bounded by the data it covers).
constexpr uint32_t kMaxItemsWithoutData = 1u << 24;

// The channel's values as dimension floats per vertex (converted from its stored format).
void CopyChannelAsFloats(const VertexData& data, int channel, int dimension, float* out)
{
    VertexData view;
    view.WrapChannelArray(out, data.GetVertexCount(), channel, MakeChannelFormatPair(VertexChannelFormat::Float, dimension));
    CopyVertexDataChannels(data.GetVertexCount(), ChannelBit(channel), data, view);
}

bool CoversItems(const PackedBitVectorFloat& v)
{
    return v.IsValid() && (v.GetBitSize() != 0 || v.GetNumItems() <= kMaxItemsWithoutData);
}
bool CoversItems(const PackedBitVectorInt& v)
{
    return v.IsValid() && (v.GetBitSize() != 0 || v.GetNumItems() <= kMaxItemsWithoutData);
}
} // namespace

bool GetMeshCompressionBits(int level, MeshCompressionBits& bits)
{
    if (level < 1 || level > 3)
        return false;
    bits = kCompressionBits[level];
    return true;
}

void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionBits& bits)
{
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    const VertexData& data = shared.m_VertexData;
    const bool hasBytes = data.GetDataPtr() != nullptr;
    const uint32_t n = hasBytes ? data.GetVertexCount() : 0;
    dynamic_array<float> temp(kMemTempAlloc);

    if (n > 0 && data.HasChannel(0))
    {
        temp.resize_uninitialized(size_t(n) * 3);
        CopyChannelAsFloats(data, 0, 3, temp.data());
        m_Vertices.Encode(temp.data(), 3, 12, static_cast<int>(n), bits.position, false);
    }
    else
        m_Vertices.Encode(nullptr, 3, 12, 0, bits.position, false);

    dynamic_array<uint16_t> words(kMemTempAlloc);
    words.resize_uninitialized(shared.m_IndexBuffer.size() / 2);
    if (!words.empty())
        std::memcpy(words.data(), shared.m_IndexBuffer.data(), words.size() * 2);
    m_Triangles.Encode(words.data(), words.size());

    m_UVInfo = 0;
    int totalDimension = 0;
    for (int k = 0; k < 4; ++k)
    {
        const int d = n > 0 ? data.GetChannel(3 + k).dimension : 0;
        if (d == 0)
            continue;
        m_UVInfo |= static_cast<uint32_t>((d - 1) | 4) << (4 * k);
        totalDimension += d;
    }
    if (totalDimension > 0)
    {
        temp.resize_uninitialized(size_t(n) * totalDimension);
        size_t at = 0;
        for (int k = 0; k < 4; ++k)
            if (const int d = data.GetChannel(3 + k).dimension)
            {
                CopyChannelAsFloats(data, 3 + k, d, temp.data() + at);
                at += size_t(n) * d;
            }
        m_UV.Encode(temp.data(), static_cast<int>(temp.size()), 0, 1, bits.uv, true);
    }

    // Normals and tangents: x and y quantised, the sign of z (and w) beside them.
    const auto packDirections = [&](int channel, int dimension, PackedBitVectorFloat& xy, PackedBitVectorInt& signs) {
        if (n == 0 || !data.HasChannel(channel))
            return;
        dynamic_array<float> values(size_t(n) * dimension, kMemTempAlloc);
        CopyChannelAsFloats(data, channel, dimension, values.data());
        dynamic_array<float> pairs(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<uint32_t> signBits(kMemTempAlloc);
        for (uint32_t v = 0; v < n; ++v)
        {
            const float* value = values.data() + size_t(v) * dimension;
            pairs[v * 2] = value[0];
            pairs[v * 2 + 1] = value[1];
            signBits.push_back(value[2] > 0 ? 1 : 0);
            if (dimension == 4)
                signBits.push_back(value[3] > 0 ? 1 : 0);
        }
        xy.Encode(pairs.data(), 2, 8, static_cast<int>(n), bits.normal, false);
        signs.Encode(signBits.data(), signBits.size());
    };
    packDirections(1, 3, m_Normals, m_NormalSigns);
    packDirections(7, 4, m_Tangents, m_TangentSigns);

    if (n > 0 && data.HasChannel(2))
    {
        temp.resize_uninitialized(size_t(n) * 4);
        const ChannelInfo& color = data.GetChannel(2);
        if (color.format == static_cast<uint8_t>(VertexChannelFormat::Color))
        {
            const uint8_t* p = data.GetChannelPointer(2);
            const uint32_t stride = data.GetChannelStride(2);
            for (uint32_t v = 0; v < n; ++v)
                for (int i = 0; i < 4; ++i)
                    temp[v * 4 + i] = (i < color.dimension ? p[size_t(v) * stride + i] : 0) / 255.0f;
        }
        else
            CopyChannelAsFloats(data, 2, 4, temp.data());
        m_FloatColors.Encode(temp.data(), 4, 16, static_cast<int>(n), bits.color, false);
    }

    if (!shared.m_Skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (const BoneWeights4& w : shared.m_Skin)
        {
            int last = 0;
            for (int l = 1; l < 4; ++l)
                if (w.weight[l] != 0)
                    last = l;
            uint32_t total = 0;
            for (int l = 0; l < 3 && l <= last && total <= 30; ++l)
            {
                const float scaled = w.weight[l] * 31.0f;
                const uint32_t q = scaled > 0 ? static_cast<uint32_t>(scaled) : 0;
                weights.push_back(q);
                bones.push_back(static_cast<uint32_t>(w.boneIndex[l]));
                total += q;
            }
            if (last == 3)
            {
                if (total <= 30)
                    bones.push_back(static_cast<uint32_t>(w.boneIndex[3]));
            }
            else if (total <= 30)
                weights.back() += 31 - total;
        }
        m_Weights.Encode(weights.data(), weights.size());
        m_BoneIndices.Encode(bones.data(), bones.size());
    }
}

bool CompressedMesh::IsConsistent() const
{
    const uint32_t items = m_Vertices.GetNumItems();
    if (items % 3 != 0)
        return false;
    const uint64_t n = items / 3;
    if (m_Normals.GetNumItems() != 0 && (m_Normals.GetNumItems() != 2 * n || m_NormalSigns.GetNumItems() != n))
        return false;
    if (m_Tangents.GetNumItems() != 0 && (m_Tangents.GetNumItems() != 2 * n || m_TangentSigns.GetNumItems() != 2 * n))
        return false;
    if (m_FloatColors.GetNumItems() != 0 && m_FloatColors.GetNumItems() != 4 * n)
        return false;
    return CoversItems(m_Vertices) && CoversItems(m_UV) && CoversItems(m_Normals) && CoversItems(m_NormalSigns) &&
           CoversItems(m_Tangents) && CoversItems(m_TangentSigns) && CoversItems(m_FloatColors) &&
           CoversItems(m_Weights) && CoversItems(m_BoneIndices) && CoversItems(m_Triangles);
}
