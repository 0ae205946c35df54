#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SkinningKernels.h"
#include "Runtime/Math/TangentBasis.h"

namespace
{
constexpr size_t kPoseOffset = (sizeof(SkinMeshInfo) + 63) & ~size_t(63);

inline void LoadFloats(const uint8_t* p, float* out, int n)
{
    std::memcpy(out, p, sizeof(float) * n);
}
inline void StoreFloats(uint8_t* p, const float* in, int n)
{
    std::memcpy(p, in, sizeof(float) * n);
}

// The blended matrix of one vertex (weights as given); false for an unknown influence kind.
bool BlendedMatrix(const SkinMeshInfo& info, int vertex, float m[16])
{
    const Matrix4x4f* bones = info.cachedPose;
    int count = 0;
    const float* weights = nullptr;
    const int32_t* indices = nullptr;
    float one = 1.0f;
    if (info.bonesPerVertex == 1)
    {
        count = 1;
        weights = &one;
        indices = static_cast<const int32_t*>(info.influences) + vertex;
    }
    else if (info.bonesPerVertex == 2)
    {
        const SkinInfluence2& in = static_cast<const SkinInfluence2*>(info.influences)[vertex];
        count = 2, weights = in.weight, indices = in.boneIndex;
    }
    else if (info.bonesPerVertex == 4)
    {
        const SkinInfluence4& in = static_cast<const SkinInfluence4*>(info.influences)[vertex];
        count = 4, weights = in.weight, indices = in.boneIndex;
    }
    else
        return false;
    std::fill(m, m + 16, 0.0f);
    for (int b = 0; b < count; ++b)
        for (int i = 0; i < 16; ++i)
            m[i] += weights[b] * bones[indices[b]].GetPtr()[i];
    return true;
}

// The portable routine: any strides and offsets; every output record is copied from the input first.
void SkinVerticesPortable(const SkinMeshInfo& info, const uint8_t* input, uint8_t* output, bool normals, bool tangents)
{
    const size_t copy = size_t(std::min(info.inStride, info.outStride));
    for (int v = 0; v < info.vertexCount; ++v)
    {
        const uint8_t* in = input + size_t(v) * info.inStride;
        uint8_t* out = output + size_t(v) * info.outStride;
        std::memmove(out, in, copy);
        float m[16];
        if (!BlendedMatrix(info, v, m))
            continue;
        const auto transform = [&](int offset, bool point) {
            float p[3], r[3];
            LoadFloats(in + offset, p, 3);
            for (int row = 0; row < 3; ++row)
                r[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + (point ? m[12 + row] : 0.0f);
            StoreFloats(out + offset, r, 3);
        };
        transform(0, true);
        if (normals && info.normalOffset >= 0)
            transform(info.normalOffset, false);
        if (tangents && info.tangentOffset >= 0)
            transform(info.tangentOffset, false);
    }
}

// The packed layouts the kernels take: position at 0, normal at 12, tangent at 24, nothing else.
int KernelChannelSet(const SkinMeshInfo& info)
{
    if (info.skinTangents && !info.skinNormals)
        return -1;
    if (info.inStride != info.outStride)
        return -1;
    if (!info.skinNormals)
        return info.inStride == 12 ? 0 : -1;
    if (info.normalOffset != 12)
        return -1;
    if (!info.skinTangents)
        return info.inStride == 24 ? 1 : -1;
    return info.inStride == 40 && info.tangentOffset == 24 ? 2 : -1;
}
} // namespace

SkinMeshInfo* SkinMeshInfo::Allocate(int boneCount, int blendshapeCount)
{
    const size_t poses = size_t(std::max(boneCount, 1)) * sizeof(Matrix4x4f);
    const size_t size = kPoseOffset + poses + size_t(std::max(blendshapeCount, 0)) * sizeof(float);
    uint8_t* block = static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(kMemTempJobAlloc, size, 64));
    std::memset(block, 0, size);
    SkinMeshInfo* info = new (block) SkinMeshInfo();
    info->boneCount = boneCount;
    info->blendshapeCount = blendshapeCount;
    info->cachedPose = reinterpret_cast<Matrix4x4f*>(block + kPoseOffset);
    info->blendshapeWeights = blendshapeCount != 0 ? reinterpret_cast<float*>(block + kPoseOffset + poses) : nullptr;
    info->releaseAfterDeform = true;
    info->normalOffset = info->tangentOffset = -1;
    info->refCount.store(1, std::memory_order_relaxed);
    return info;
}

void SkinMeshInfo::Release(SkinMeshInfo* info)
{
    if (info == nullptr || info->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (info->sharedMeshData)
        info->sharedMeshData->Release();
    info->~SkinMeshInfo();
    VELMO_FREE(kMemTempJobAlloc, info);
}

void ApplyBlendShapes(const SkinMeshInfo& info, void* destination)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    std::memcpy(out, info.input, size_t(info.vertexCount) * info.inStride);
    const BlendShapeData* data = info.blendshapes;
    if (!data)
        return;
    const bool targetNormals = info.normalOffset >= 0;
    const bool targetTangents = info.tangentOffset >= 0;
    const auto applyFrame = [&](size_t frame, float weight) {
        if (!(weight > 1e-4f) || frame >= data->shapes.size())
            return;
        weight = std::min(weight, 1.0f);
        const MeshBlendShape& shape = data->shapes[frame];
        const bool normals = targetNormals && shape.hasNormals;
        const bool tangents = normals && targetTangents && shape.hasTangents;
        for (uint32_t i = 0; i < shape.vertexCount; ++i)
        {
            const size_t entry = size_t(shape.firstVertex) + i;
            if (entry >= data->vertices.size())
                break;
            const BlendShapeVertex& delta = data->vertices[entry];
            if (delta.index >= uint32_t(info.vertexCount))
                continue;
            uint8_t* record = out + size_t(delta.index) * info.inStride;
            const auto add = [&](int offset, const Vector3f& d) {
                float v[3];
                LoadFloats(record + offset, v, 3);
                for (int k = 0; k < 3; ++k)
                    v[k] += d[k] * weight;
                StoreFloats(record + offset, v, 3);
            };
            add(0, delta.vertex);
            if (normals)
                add(info.normalOffset, delta.normal);
            if (tangents)
                add(info.tangentOffset, delta.tangent); // w is not changed
        }
    };
    const int channels = std::min<int>(info.blendshapeCount, static_cast<int>(data->channels.size()));
    for (int c = 0; c < channels; ++c)
    {
        const float weight = info.blendshapeWeights[c];
        const MeshBlendShapeChannel& channel = data->channels[c];
        if (!(weight > 1e-4f) || channel.frameCount <= 0 || channel.frameIndex < 0 ||
            size_t(channel.frameIndex) + size_t(channel.frameCount) > data->fullWeights.size())
            continue;
        const size_t f0 = size_t(channel.frameIndex);
        const int n = channel.frameCount;
        const float* full = data->fullWeights.data() + f0;
        if (weight < full[0] || n == 1)
        {
            applyFrame(f0, full[0] != 0 ? weight / full[0] : 0.0f);
            continue;
        }
        // The segment whose two frames surround the weight (the last one beyond the last frame).
        int segment = 0;
        for (int k = 1; k < n && full[k] < weight && segment < n - 2; ++k)
            segment = k;
        const float span = full[segment + 1] - full[segment];
        const float t = span != 0 ? (weight - full[segment]) / span : 1.0f;
        applyFrame(f0 + segment, 1.0f - t);
        applyFrame(f0 + segment + 1, t);
    }
}

void DeformSkinnedMesh(SkinMeshInfo& info)
{
    if (info.output == nullptr)
        return;
    const size_t inputBytes = size_t(info.vertexCount) * info.inStride;
    if (info.blendshapeCount == 0 && info.boneCount == 0)
    {
        std::memcpy(info.output, info.input, inputBytes);
        if (info.cachedPose)
        {
            // Rotation and scale of the first pose, no translation.
            const float* m = info.cachedPose[0].GetPtr();
            for (int v = 0; v < info.vertexCount; ++v)
            {
                float p[3], r[3];
                LoadFloats(static_cast<const uint8_t*>(info.input) + size_t(v) * info.inStride, p, 3);
                for (int row = 0; row < 3; ++row)
                    r[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2];
                StoreFloats(static_cast<uint8_t*>(info.output) + size_t(v) * info.outStride, r, 3);
            }
        }
        return;
    }
    const uint8_t* input = static_cast<const uint8_t*>(info.input);
    uint8_t* scratch = nullptr;
    if (info.blendshapeCount != 0)
    {
        scratch = static_cast<uint8_t*>(VELMO_MALLOC(kMemTempAlloc, std::max<size_t>(inputBytes, 1)));
        ApplyBlendShapes(info, scratch);
        if (info.boneCount == 0)
            std::memcpy(info.output, scratch, inputBytes);
        input = scratch;
    }
    if (info.boneCount != 0 && info.vertexCount > 0)
    {
        const int channelSet = KernelChannelSet(info);
        SkinVerticesFunction kernel = channelSet >= 0 ? GetSkinVerticesFunction(info.bonesPerVertex, channelSet) : nullptr;
        if (kernel)
            kernel(info.cachedPose, input, input + inputBytes, info.influences, info.output);
        else
            SkinVerticesPortable(info, input, static_cast<uint8_t*>(info.output), info.skinNormals,
                                 info.skinNormals && info.skinTangents);
    }
    if (scratch)
        VELMO_FREE(kMemTempAlloc, scratch);
}

void DeformSkinnedMeshJob(SkinMeshInfo* info)
{
    if (info->outputOverride)
        info->output = info->outputOverride;
    DeformSkinnedMesh(*info);
    if (info->releaseAfterDeform)
        SkinMeshInfo::Release(info);
}

void ComputeVertexNormals(VertexView<const Vector3f> positions, const uint32_t* indices, uint32_t vertexCount,
                          uint32_t triangleCount, VertexView<Vector3f> normals)
{
    for (uint32_t v = 0; v < vertexCount; ++v)
        normals.Set(v, Vector3f(0, 0, 0));
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t i[3] = {indices[t * 3], indices[t * 3 + 1], indices[t * 3 + 2]};
        if (i[0] >= vertexCount || i[1] >= vertexCount || i[2] >= vertexCount)
            continue;
        const Vector3f p0 = positions.Get(i[0]);
        const Vector3f n = Cross(positions.Get(i[1]) - p0, positions.Get(i[2]) - p0);
        for (uint32_t corner : i)
            normals.Set(corner, normals.Get(corner) + n);
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const Vector3f n = normals.Get(v);
        const float length = Magnitude(n);
        if (length > 0)
            normals.Set(v, n / length);
    }
}

void ComputeVertexTangents(VertexView<const Vector3f> positions, VertexView<const Vector3f> normals,
                           VertexView<const Vector2f> uvs, const uint32_t* indices, uint32_t vertexCount,
                           uint32_t indexCount, VertexView<Vector4f> tangents)
{
    for (uint32_t v = 0; v < vertexCount; ++v)
        tangents.Set(v, Vector4f(0, 0, 0, 0));
    dynamic_array<TangentAccumulator> accumulators(vertexCount, kMemTempAlloc);
    for (uint32_t i = 0; i + 3 <= indexCount; i += 3)
    {
        const uint32_t corner[3] = {indices[i], indices[i + 1], indices[i + 2]};
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            continue;
        Vector3f p[3];
        float uv[3][2];
        TangentAccumulator* acc[3];
        for (int c = 0; c < 3; ++c)
        {
            p[c] = positions.Get(corner[c]);
            const Vector2f texCoord = uvs.Get(corner[c]);
            uv[c][0] = texCoord.x;
            uv[c][1] = texCoord.y;
            acc[c] = &accumulators[corner[c]];
        }
        ComputeTriangleTangentWeights(p, uv, acc);
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
        tangents.Set(v, OrthonormalizeTangent(accumulators[v], normals.Get(v)));
}

void SetSkinnedChannels(SkinMeshInfo& info, const VertexData& data)
{
    const ChannelInfo& normal = data.GetChannel(1);
    const ChannelInfo& tangent = data.GetChannel(7);
    const bool hasNormal = normal.dimension >= 3 && normal.format == 0 && normal.stream == 0;
    const bool hasTangent = tangent.dimension >= 3 && tangent.format == 0 && tangent.stream == 0;
    info.normalOffset = hasNormal ? normal.offset : -1;
    info.tangentOffset = hasTangent ? tangent.offset : -1;
    info.skinNormals = hasNormal;
    info.skinTangents = hasTangent;
}
