#pragma once
// The geometry of a mesh in one reference-counted block, so that rendering and skinning jobs hold it
// without copying. Writers make it exclusive first (Mesh::UnshareMeshData); the counts are atomic and
// the holder that drops the last reference frees the block under the label it was made with.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

enum MeshTopology : int32_t
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

enum MeshIndexFormat : uint32_t
{
    kMeshIndexFormat16 = 0,
    kMeshIndexFormat32 = 1,
};

struct SubMesh
{
    // A triangle-list copy of a quad or strip submesh's indices, written at upload; not stored.
    uint32_t triangulatedFirstByte = 0;
    uint32_t triangulatedIndexCount = 0;
    AABB localAABB;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    uint32_t baseVertex = 0;
    // Smallest index and (largest - smallest + 1), without baseVertex.
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

struct BoneWeights4
{
    float weight[4] = {};
    int32_t boneIndex[4] = {};
};
static_assert(sizeof(BoneWeights4) == 32);

struct BoneWeights2
{
    float weight[2] = {};
    int32_t boneIndex[2] = {};
};

class SharedMeshData
{
  public:
    explicit SharedMeshData(MemLabelId label);
    SharedMeshData(const SharedMeshData&) = delete;
    SharedMeshData& operator=(const SharedMeshData&) = delete;

    // A new block (count 1) with a deep copy of every member.
    SharedMeshData* Clone(MemLabelId label) const;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the block.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    uint32_t GetIndexSize() const { return m_IndexFormat == kMeshIndexFormat32 ? 4 : 2; }
    // The index at position i of the buffer, widened.
    uint32_t GetIndex(size_t byteOffset) const;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer{kMemVertexData};
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose{kMemVertexData};
    dynamic_array<BoneWeights4> m_Skin{kMemVertexData};
    dynamic_array<BoneWeights2> m_Skin2;
    dynamic_array<int32_t> m_Skin1;
    uint32_t m_IndexFormat = kMeshIndexFormat16;

  private:
    ~SharedMeshData() = default;
    friend void DestroySharedMeshData(SharedMeshData*);
};
