#pragma once
// Search nodes of the path queries: a fixed pool hashed by polygon reference and a binary min-heap over it.
#include <cstdint>

#include "Modules/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/Math/Vector3.h"

namespace Nav
{

constexpr uint32_t kNodeParentMask = 0x3FFFFFFFu;
constexpr uint32_t kNodeOpen = 0x40000000u;
constexpr uint32_t kNodeClosed = 0x80000000u;
constexpr uint16_t kNodeNull = 0xFFFF;

struct NavMeshNode
{
    Vector3f pos;
    float cost;
    float total;
    uint32_t flags; // parent index + 1 in bits 0-29, open bit 30, closed bit 31
    NavMeshPolyRef id;

    uint32_t ParentIndex() const { return flags & kNodeParentMask; } // index + 1, 0 = none
    void SetParentIndex(uint32_t indexPlusOne)
    {
        flags = (flags & ~kNodeParentMask) | (indexPlusOne & kNodeParentMask);
    }
};

class NavMeshNodePool
{
  public:
    NavMeshNodePool(int maxNodes, int hashSize);
    void Clear();
    NavMeshNode* FindNode(NavMeshPolyRef id);
    NavMeshNode* GetNode(NavMeshPolyRef id);
    uint32_t GetNodeIndex(const NavMeshNode* node) const
    {
        return node ? (uint32_t)(node - m_Nodes.data()) + 1 : 0;
    }
    NavMeshNode* GetNodeAtIdx(uint32_t indexPlusOne)
    {
        return indexPlusOne ? &m_Nodes[indexPlusOne - 1] : nullptr;
    }
    int GetMaxNodes() const { return m_MaxNodes; }
    int GetNodeCount() const { return m_NodeCount; }

  private:
    NavArray<NavMeshNode> m_Nodes;
    NavArray<uint16_t> m_First;
    NavArray<uint16_t> m_Next;
    int m_MaxNodes;
    int m_HashSize;
    int m_NodeCount = 0;
};

class NavMeshNodeQueue
{
  public:
    explicit NavMeshNodeQueue(int capacity) : m_Heap((size_t)capacity + 1) {}
    void Clear() { m_Size = 0; }
    bool Empty() const { return m_Size == 0; }
    NavMeshNode* Pop();
    void Push(NavMeshNode* node);
    void Modify(NavMeshNode* node);

  private:
    void BubbleUp(int i, NavMeshNode* node);
    void TrickleDown(int i, NavMeshNode* node);
    NavArray<NavMeshNode*> m_Heap;
    int m_Size = 0;
};

} // namespace Nav
