#include "Runtime/Graphics/Renderers/CombineMeshes.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr int kPosition = 0, kNormal = 1, kColor = 2, kTexCoord0 = 3, kTangent = 7;
constexpr uint32_t kMaxVertices16 = 0xFFFF;

struct VertexRange
{
    uint32_t first = 0;
    uint32_t count = 0;
};

VertexRange RangeOf(const CombineInstance& instance, bool wholeMesh)
{
    if (wholeMesh)
        return {0, instance.mesh->GetVertexCount()};
    const SubMesh& sub = instance.mesh->GetSubMesh(uint32_t(instance.subMeshIndex));
    VertexRange range{sub.firstVertex + sub.baseVertex, sub.vertexCount};
    // A sub-mesh range past the mesh's vertices (stored data) is cut to them.
    const uint32_t vertices = instance.mesh->GetVertexCount();
    range.first = std::min(range.first, vertices);
    range.count = std::min(range.count, vertices - range.first);
    return range;
}

// The mesh that supplies a channel of an input: its additional streams when they have it.
const Mesh* SourceOf(const CombineInstance& instance, int channel)
{
    if (instance.additionalVertexStreams != nullptr &&
        instance.additionalVertexStreams->GetVertexData().HasChannel(channel))
        return instance.additionalVertexStreams;
    return instance.mesh;
}

int DimensionOf(const Mesh* mesh, int channel)
{
    return mesh->GetVertexData().HasChannel(channel) ? mesh->GetVertexData().GetChannel(channel).dimension
                                                     : 0;
}

// A channel of the whole source mesh as `dimension` floats per vertex (false when it cannot be read so).
bool ReadFloats(const Mesh* mesh, int channel, int dimension, std::vector<float>& out)
{
    out.assign(size_t(mesh->GetVertexCount()) * dimension, 0.0f);
    return mesh->GetChannel(channel, VertexChannelFormat::Float, dimension, out.data());
}

bool IsIdentityScaleOffset(const Vector4f& v)
{
    return v == Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

enum class MatrixScale
{
    kNone,
    kUniform,
    kNonUniform
};

MatrixScale ClassifyMatrix(const Matrix4x4f& m)
{
    float lengths[3];
    for (int c = 0; c < 3; ++c)
        lengths[c] = SqrMagnitude(m.GetColumn(c).xyz());
    const float smallest = std::min({lengths[0], lengths[1], lengths[2]});
    const float largest = std::max({lengths[0], lengths[1], lengths[2]});
    constexpr float kTolerance = 1e-5f;
    if (smallest >= 1.0f - kTolerance && largest <= 1.0f + kTolerance)
        return MatrixScale::kNone;
    if (smallest != 0.0f && std::sqrt(largest) / std::sqrt(smallest) < 1.0f + kTolerance)
        return MatrixScale::kUniform;
    return MatrixScale::kNonUniform;
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f::zero;
}

float Determinant3x3(const Matrix4x4f& m)
{
    return Dot(m.GetColumn(0).xyz(), Cross(m.GetColumn(1).xyz(), m.GetColumn(2).xyz()));
}

bool DestinationNeeds32BitIndices(uint32_t totalVertices, const Mesh& destination)
{
    return totalVertices > kMaxVertices16 && destination.GetIndexFormat() == kMeshIndexFormat16;
}

// Gives the destination 32-bit indices when its vertices need them; false (error) without device support.
bool EnsureIndexRange(uint32_t totalVertices, Mesh& destination)
{
    if (!DestinationNeeds32BitIndices(totalVertices, destination))
        return true;
    if (!GetGraphicsCaps().has32BitIndexBuffer)
    {
        ErrorStringObject(FormatString("Cannot combine %u vertices into mesh %s: 16-bit indices reach 65535 "
                                       "vertices and the graphics device has no 32-bit index buffers",
                                       totalVertices, destination.GetName())
                              .c_str(),
                          destination.GetInstanceID());
        return false;
    }
    destination.SetIndexFormat(kMeshIndexFormat32);
    return true;
}
} // namespace

bool IsValidCombineInstance(const CombineInstance& instance)
{
    const Mesh* mesh = instance.mesh;
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetVertexData().GetDataPtr() == nullptr)
        return false;
    if (instance.subMeshIndex < 0 || uint32_t(instance.subMeshIndex) >= mesh->GetSubMeshCount())
        return false;
    return instance.additionalVertexStreams == nullptr ||
           instance.additionalVertexStreams->GetVertexCount() == mesh->GetVertexCount();
}

bool CombineVertices(const std::vector<CombineInstance>& instances, const char* name, Mesh& destination,
                     bool useMatrices, bool wholeMesh)
{
    // Totals and the channel layout.
    uint32_t total = 0;
    bool skinned = false;
    uint32_t mask = 1u << kPosition;
    int uvDimension[4] = {0, 0, 0, 0};
    for (const CombineInstance& in : instances)
    {
        total += RangeOf(in, wholeMesh).count;
        uint32_t channels = in.mesh->GetAvailableChannels();
        if (in.additionalVertexStreams != nullptr)
            channels |= in.additionalVertexStreams->GetAvailableChannels();
        int dims[4];
        for (int k = 0; k < 4; ++k)
            dims[k] = DimensionOf(SourceOf(in, kTexCoord0 + k), kTexCoord0 + k);
        const bool hasUV0 = (channels & (1u << kTexCoord0)) != 0;
        if (hasUV0 && !(channels & (1u << (kTexCoord0 + 1))) &&
            !IsIdentityScaleOffset(in.lightmapScaleOffset))
        {
            channels |= 1u << (kTexCoord0 + 1);
            dims[1] = dims[0];
        }
        if (hasUV0 && !(channels & (1u << (kTexCoord0 + 2))) &&
            !IsIdentityScaleOffset(in.realtimeLightmapScaleOffset))
        {
            channels |= 1u << (kTexCoord0 + 2);
            dims[2] = dims[0];
        }
        for (int k = 0; k < 4; ++k)
            uvDimension[k] = std::max(uvDimension[k], dims[k]);
        if (in.mesh->GetBoneWeightCount() > 0 && in.mesh->GetBindposeCount() > 0)
            skinned = true;
        mask |= channels & 0xFFu;
    }
    for (int k = 1; k < 4; ++k)
        uvDimension[k] = std::max(uvDimension[k], uvDimension[k - 1]);
    if (!EnsureIndexRange(total, destination))
        return false;

    // Destination arrays, each input's range in turn.
    std::vector<Vector3f> positions(total), normals;
    std::vector<float> tangents, uvs[4];
    std::vector<ColorRGBA32> colors;
    if (mask & (1u << kNormal))
        normals.assign(total, Vector3f(0.0f, 1.0f, 0.0f));
    if (mask & (1u << kTangent))
    {
        tangents.resize(size_t(total) * 4);
        for (uint32_t v = 0; v < total; ++v)
        {
            tangents[v * 4 + 0] = 1.0f;
            tangents[v * 4 + 1] = 0.0f;
            tangents[v * 4 + 2] = 0.0f;
            tangents[v * 4 + 3] = 1.0f;
        }
    }
    if (mask & (1u << kColor))
        colors.assign(total, ColorRGBA32(255, 255, 255, 255));
    for (int k = 0; k < 4; ++k)
        if (mask & (1u << (kTexCoord0 + k)))
            uvs[k].assign(size_t(total) * uvDimension[k], 0.0f);
    std::vector<BoneWeights4> weights;
    std::vector<Matrix4x4f> bindposes;
    if (skinned)
        weights.resize(total);

    std::vector<float> scratch;
    uint32_t at = 0;
    for (const CombineInstance& in : instances)
    {
        const VertexRange range = RangeOf(in, wholeMesh);
        const Matrix4x4f& m = in.transform;
        const MatrixScale scale = useMatrices ? ClassifyMatrix(m) : MatrixScale::kNone;

        // Positions.
        if (ReadFloats(SourceOf(in, kPosition), kPosition, 3, scratch))
            for (uint32_t v = 0; v < range.count; ++v)
            {
                const float* p = &scratch[size_t(range.first + v) * 3];
                const Vector3f point(p[0], p[1], p[2]);
                positions[at + v] = useMatrices ? m.MultiplyPoint3(point) : point;
            }

        // Normals: the inverse transpose for non-uniform scale, the scale divided out for uniform scale.
        if (!normals.empty() && ReadFloats(SourceOf(in, kNormal), kNormal, 3, scratch))
        {
            Matrix3x3f normalMatrix(m);
            if (useMatrices && scale == MatrixScale::kNonUniform)
                normalMatrix.InvertTranspose();
            else if (useMatrices && scale == MatrixScale::kUniform)
            {
                const float length = Magnitude(m.GetColumn(0).xyz());
                for (float& f : normalMatrix.m_Data)
                    f /= length;
            }
            for (uint32_t v = 0; v < range.count; ++v)
            {
                const float* p = &scratch[size_t(range.first + v) * 3];
                const Vector3f n(p[0], p[1], p[2]);
                if (!useMatrices)
                    normals[at + v] = n;
                else if (scale == MatrixScale::kNonUniform)
                    normals[at + v] = NormalizeOrZero(normalMatrix.MultiplyVector3(n));
                else
                    normals[at + v] = normalMatrix.MultiplyVector3(n);
            }
        }

        // Tangents: w copied.
        if (!tangents.empty() && ReadFloats(SourceOf(in, kTangent), kTangent, 4, scratch))
        {
            Matrix3x3f tangentMatrix(m);
            if (useMatrices && scale == MatrixScale::kUniform)
            {
                const float length = Magnitude(m.GetColumn(0).xyz());
                for (float& f : tangentMatrix.m_Data)
                    f /= length;
            }
            for (uint32_t v = 0; v < range.count; ++v)
            {
                const float* p = &scratch[size_t(range.first + v) * 4];
                float* out = &tangents[size_t(at + v) * 4];
                Vector3f t(p[0], p[1], p[2]);
                if (useMatrices)
                {
                    t = tangentMatrix.MultiplyVector3(t);
                    if (scale == MatrixScale::kNonUniform)
                        t = NormalizeOrZero(t);
                }
                out[0] = t.x;
                out[1] = t.y;
                out[2] = t.z;
                out[3] = p[3];
            }
        }

        // Texture coordinates: the source's components, the rest 0; the lightmap scale-offsets on 1 and 2.
        for (int k = 0; k < 4; ++k)
        {
            if (uvs[k].empty())
                continue;
            const int dst = uvDimension[k];
            int from = -1;
            const Mesh* source = nullptr;
            for (int j = k; j >= 0 && from < 0; --j)
            {
                const Mesh* candidate = SourceOf(in, kTexCoord0 + j);
                if (DimensionOf(candidate, kTexCoord0 + j) > 0)
                {
                    from = j;
                    source = candidate;
                }
            }
            if (from >= 0)
            {
                const int srcDim = DimensionOf(source, kTexCoord0 + from);
                const int readDim = std::clamp(srcDim, 2, 4);
                if (ReadFloats(source, kTexCoord0 + from, readDim, scratch))
                    for (uint32_t v = 0; v < range.count; ++v)
                        for (int c = 0; c < std::min(srcDim, dst); ++c)
                            uvs[k][size_t(at + v) * dst + c] = scratch[size_t(range.first + v) * readDim + c];
            }
            const Vector4f* scaleOffset = k == 1   ? &in.lightmapScaleOffset
                                          : k == 2 ? &in.realtimeLightmapScaleOffset
                                                   : nullptr;
            if (scaleOffset != nullptr && dst >= 2 && !IsIdentityScaleOffset(*scaleOffset))
                for (uint32_t v = 0; v < range.count; ++v)
                {
                    float* uv = &uvs[k][size_t(at + v) * dst];
                    uv[0] = uv[0] * scaleOffset->x + scaleOffset->z;
                    uv[1] = uv[1] * scaleOffset->y + scaleOffset->w;
                }
        }

        // Colours as bytes; white without.
        if (!colors.empty())
        {
            const Mesh* source = SourceOf(in, kColor);
            if (source->GetVertexData().HasChannel(kColor))
            {
                std::vector<ColorRGBA32> read(source->GetVertexCount());
                if (source->GetChannel(kColor, VertexChannelFormat::Color, 4, read.data()))
                    std::copy_n(read.begin() + range.first, range.count, colors.begin() + at);
            }
        }

        // Skinning: bone indices re-based past the bind poses of the inputs before.
        if (skinned)
        {
            const SharedMeshData& shared = in.mesh->GetSharedMeshData();
            const int32_t base = static_cast<int32_t>(bindposes.size());
            if (shared.m_Skin.size() >= size_t(range.first) + range.count)
                for (uint32_t v = 0; v < range.count; ++v)
                {
                    BoneWeights4 w = shared.m_Skin[range.first + v];
                    for (int b = 0; b < 4; ++b)
                        w.boneIndex[b] += base;
                    weights[at + v] = w;
                }
            bindposes.insert(bindposes.end(), shared.m_BindPose.begin(), shared.m_BindPose.end());
        }
        at += range.count;
    }

    destination.Clear(false);
    destination.SetBlendShapeData(BlendShapeData());
    destination.SetName(name);
    destination.SetVertices(positions.data(), total);
    if (!normals.empty())
        destination.SetNormals(normals.data(), total);
    if (!tangents.empty())
        destination.SetTangents(tangents.data(), total);
    if (!colors.empty())
        destination.SetColors32(colors.data(), total);
    for (int k = 0; k < 4; ++k)
        if (!uvs[k].empty())
            destination.SetUVs(uint32_t(k), uvs[k].data(), uvDimension[k], total);
    if (skinned)
    {
        destination.SetBoneWeights(weights.data(), total);
        destination.SetBindposes(bindposes.data(), uint32_t(bindposes.size()));
    }
    else
        destination.SetBindposes(nullptr, 0);
    return true;
}

void CombineIndices(const std::vector<CombineInstance>& instances, Mesh& destination, bool mergeSubMeshes,
                    bool useGivenVertexOffsets)
{
    const uint32_t flags = Mesh::kIndicesDontCheckRange;
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    dynamic_array<uint32_t> merged(kMemTempAlloc);
    destination.SetSubMeshCount(mergeSubMeshes ? 1u : uint32_t(std::max<size_t>(instances.size(), 1)), false);
    uint32_t running = 0;
    for (size_t j = 0; j < instances.size(); ++j)
    {
        const CombineInstance& in = instances[j];
        if (!IsValidCombineInstance(in))
            continue;
        const uint32_t submesh = uint32_t(in.subMeshIndex);
        triangles.clear();
        in.mesh->GetTriangles(triangles, submesh, true);
        const SubMesh& sub = in.mesh->GetSubMesh(submesh);
        const int64_t offset = useGivenVertexOffsets
                                   ? int64_t(in.vertexOffset)
                                   : int64_t(running) - int64_t(sub.firstVertex + sub.baseVertex);
        for (uint32_t& index : triangles)
            index = static_cast<uint32_t>(int64_t(index) + offset);
        // A mirrored transform reverses the winding so that the triangles face out after the transform.
        if (Determinant3x3(in.transform) < 0.0f)
            std::reverse(triangles.begin(), triangles.end());
        running += sub.vertexCount;
        if (mergeSubMeshes)
            merged.insert(merged.end(), triangles.begin(), triangles.end());
        else
            destination.SetIndices(triangles.data(), uint32_t(triangles.size()), uint32_t(j),
                                   kMeshTopologyTriangles, flags);
    }
    if (mergeSubMeshes)
        destination.SetIndices(merged.data(), uint32_t(merged.size()), 0, kMeshTopologyTriangles, flags);
}

void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& destination, bool mergeSubMeshes,
                   bool useMatrices)
{
    if (!destination.IsReadable())
    {
        ErrorStringObject(
            FormatString("Cannot combine into mesh that does not allow access: %s", destination.GetName())
                .c_str(),
            destination.GetInstanceID());
        return;
    }
    uint32_t indexFormat = destination.GetIndexFormat();
    std::vector<CombineInstance> kept;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& in = instances[i];
        Mesh* mesh = in.mesh;
        if (mesh == nullptr)
        {
            WarningString(FormatString("Combine mesh instance %zu is null.", i).c_str());
            continue;
        }
        if (mesh == &destination)
        {
            ErrorStringObject(
                FormatString("Cannot combine into a mesh that is also in the CombineInstances input: %s",
                             destination.GetName())
                    .c_str(),
                destination.GetInstanceID());
            return;
        }
        if (in.subMeshIndex < 0 || uint32_t(in.subMeshIndex) >= mesh->GetSubMeshCount())
        {
            WarningStringObject(
                FormatString("Submesh index %d is invalid for mesh %s.", in.subMeshIndex, mesh->GetName())
                    .c_str(),
                mesh->GetInstanceID());
            continue;
        }
        if (!mesh->IsReadable())
        {
            WarningStringObject(
                FormatString("Cannot combine mesh that does not allow access: %s", mesh->GetName()).c_str(),
                mesh->GetInstanceID());
            continue;
        }
        if (mesh->GetVertexCount() == 0)
            continue;
        if (!IsValidCombineInstance(in))
        {
            WarningStringObject(FormatString("Cannot combine mesh: %s", mesh->GetName()).c_str(),
                                mesh->GetInstanceID());
            continue;
        }
        kept.push_back(in);
        if (mesh->GetIndexFormat() == kMeshIndexFormat32)
            indexFormat = kMeshIndexFormat32;
    }
    // The vertex total decides before anything changes, so that a refusal leaves the destination as it was.
    uint32_t total = 0;
    for (const CombineInstance& in : kept)
        total += RangeOf(in, false).count;
    if (total > kMaxVertices16 && indexFormat == kMeshIndexFormat16)
    {
        if (!GetGraphicsCaps().has32BitIndexBuffer)
        {
            EnsureIndexRange(total, destination); // reports the refusal
            return;
        }
        indexFormat = kMeshIndexFormat32;
    }
    destination.SetIndexFormat(indexFormat);
    if (!CombineVertices(kept, destination.GetName(), destination, useMatrices, false))
        return;
    CombineIndices(kept, destination, mergeSubMeshes, false);
    destination.RecalculateBounds();
}

Mesh* StaticBatchCombineVertices(const std::vector<CombineInstance>& instances, const char* name)
{
    std::vector<CombineInstance> valid;
    for (const CombineInstance& in : instances)
        if (IsValidCombineInstance(in))
            valid.push_back(in);
    Mesh* mesh = static_cast<Mesh*>(
        Object::CreateObjectOfType(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (!CombineVertices(valid, name, *mesh, true, true))
    {
        Object::DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}

void StaticBatchCombineIndices(const std::vector<CombineInstance>& instances, Mesh& destination)
{
    CombineIndices(instances, destination, false, true);
    destination.SetIsReadable(false);
    destination.AwakeFromLoad(kDefaultAwakeFromLoad);
}
