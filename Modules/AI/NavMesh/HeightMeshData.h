#pragma once
// Height data a NavMeshData may carry to refine walking heights: triangle meshes with a bounding-volume
// tree, and terrain heightmaps.
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"

namespace Nav
{

// i >= 0: a leaf over triangles i .. i + n - 1; i < 0: an internal node whose subtree holds -i nodes.
struct HeightMeshBVNode
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(HeightMeshBVNode)
    Vector3f min;
    Vector3f max;
    int32_t i = 0;
    int32_t n = 0;
};

struct HeightMeshData
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(HeightMeshData)
    dynamic_array<Vector3f> m_Vertices{kMemDynamicArray};
    dynamic_array<int32_t> m_Indices{kMemDynamicArray};
    dynamic_array<HeightMeshBVNode> m_Nodes{kMemDynamicArray};
    AABB m_Bounds;
};

struct HeightmapData
{
    VELMO_DECLARE_SERIALIZE(HeightmapData)
    Vector3f position;
    PPtr<Object> terrainData;
};

// Every triangle index names a vertex, every leaf names triangles that exist and every escape stays
// inside the node array. Height data read from files is checked with this before any query uses it.
bool IsHeightMeshSound(const HeightMeshData& mesh);

template <class TransferFunction> void HeightMeshBVNode::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min");
    transfer.Transfer(max, "max");
    transfer.Transfer(i, "i");
    transfer.Transfer(n, "n");
}

template <class TransferFunction> void HeightMeshData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Align();
    transfer.Transfer(m_Indices, "m_Indices");
    transfer.Align();
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_Nodes, "m_Nodes");
    transfer.Align();
}

template <class TransferFunction> void HeightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position");
    transfer.Transfer(terrainData, "terrainData");
}

} // namespace Nav
