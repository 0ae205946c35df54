#pragma once
// CPU deformation of skinned meshes (blend shapes, then bones) into an output vertex block, as a job or
// directly, and the recomputation of normals and tangents from triangles.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Matrix4x4f;
class SharedMeshData;
struct BlendShapeData;
class VertexData;

// One deformation: one 64-byte aligned block holding this record, the pose matrices and the blend-shape
// weights; reference counted.
struct SkinMeshInfo
{
    void* outputOverride;
    int32_t bonesPerVertex; // 1, 2 or 4
    const void* influences; // int32 / SkinInfluence2 / SkinInfluence4 per vertex
    int32_t boneCount;      // 0: no skinning
    const void* input;      // first input record (stream 0)
    void* output;
    int32_t inStride;
    int32_t outStride;
    int32_t normalOffset;
    int32_t tangentOffset;
    bool skinNormals;
    bool skinTangents;
    int32_t vertexCount;
    Matrix4x4f* cachedPose; // 64-byte aligned
    float* blendshapeWeights;
    int32_t blendshapeCount; // 0: no blend shapes
    const BlendShapeData* blendshapes;
    bool releaseAfterDeform;
    SharedMeshData* sharedMeshData; // released with the record
    std::atomic<int32_t> refCount;

    static SkinMeshInfo* Allocate(int boneCount, int blendshapeCount);
    // None does nothing; the last release frees the block (and drops the mesh data reference).
    static void Release(SkinMeshInfo* info);
};

// Blend shapes, then bones, from info.input into info.output. Stream-0 Float records packed as 12, 24 or
// 40 bytes go through the vector kernels; other layouts, and tangents without normals, through the
// portable routine, which copies each output record from the input first.
void DeformSkinnedMesh(SkinMeshInfo& info);
// Normals and tangents of the first vertex stream (32-bit floats, three or more components) are deformed with
// the positions: their offsets and flags from the vertex data.
void SetSkinnedChannels(SkinMeshInfo& info, const VertexData& data);
// The job entry: the output override when set, DeformSkinnedMesh, then the release when asked.
void DeformSkinnedMeshJob(SkinMeshInfo* info);
// Copies the input records into destination and adds the weighted deltas of every channel whose
// weight exceeds 1e-4.
void ApplyBlendShapes(const SkinMeshInfo& info, void* destination);

// Strided views over vertex attributes.
template <class T> struct VertexView
{
    T* first;
    uint32_t stride;
    // Elements are copied in and out: a record of an odd stride leaves them unaligned.
    std::remove_const_t<T> Get(uint32_t i) const
    {
        std::remove_const_t<T> value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(first) + size_t(i) * stride, sizeof(value));
        return value;
    }
    void Set(uint32_t i, const T& value) const
    {
        std::memcpy(reinterpret_cast<uint8_t*>(first) + size_t(i) * stride, &value, sizeof(value));
    }
};
void ComputeVertexNormals(VertexView<const Vector3f> positions, const uint32_t* indices, uint32_t vertexCount,
                          uint32_t triangleCount, VertexView<Vector3f> normals);
void ComputeVertexTangents(VertexView<const Vector3f> positions, VertexView<const Vector3f> normals,
                           VertexView<const Vector2f> uvs, const uint32_t* indices, uint32_t vertexCount,
                           uint32_t indexCount, VertexView<Vector4f> tangents);
