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

// The node hash of a polygon reference: Thomas Wang's 64-to-32-bit integer hash.
inline uint32_t HashNodeRef(NavMeshPolyRef a)
{
    uint64_t key = a;
    key = ~key + (key << 18);
    key ^= key >> 31;
    key *= 21;
    key ^= key >> 11;
    key += key << 6;
    key ^= key >> 22;
    return (uint32_t)key;
}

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
    // The node of the reference, made when it has none (null when the pool is full). Inline: the path
    // search asks for every neighbour it looks at.
    NavMeshNode* GetNode(NavMeshPolyRef id)
    {
        const uint32_t bucket = HashNodeRef(id) & (uint32_t)(m_HashSize - 1);
        for (uint16_t i = m_First[bucket]; i != kNodeNull; i = m_Next[i])
            if (m_Nodes[i].id == id)
                return &m_Nodes[i];
        if (m_NodeCount >= m_MaxNodes)
            return nullptr;
        const uint16_t i = (uint16_t)m_NodeCount++;
        NavMeshNode& node = m_Nodes[i];
        node.cost = 0.0f;
        node.total = 0.0f;
        node.flags = 0;
        node.id = id;
        m_Next[i] = m_First[bucket];
        m_First[bucket] = i;
        return &node;
    }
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
    NavMeshNode* Pop()
    {
        NavMeshNode* result = m_Heap[0];
        --m_Size;
        if (m_Size > 0)
            TrickleDown(0, m_Heap[m_Size]);
        return result;
    }
    void Push(NavMeshNode* node)
    {
        ++m_Size;
        BubbleUp(m_Size - 1, node);
    }
    void Modify(NavMeshNode* node);

  private:
    void BubbleUp(int i, NavMeshNode* node)
    {
        int parent = (i - 1) / 2;
        while (i > 0 && m_Heap[parent]->total > node->total)
        {
            m_Heap[i] = m_Heap[parent];
            i = parent;
            parent = (i - 1) / 2;
        }
        m_Heap[i] = node;
    }
    void TrickleDown(int i, NavMeshNode* node)
    {
        int child = i * 2 + 1;
        while (child < m_Size)
        {
            if (child + 1 < m_Size && m_Heap[child]->total > m_Heap[child + 1]->total)
                ++child;
            m_Heap[i] = m_Heap[child];
            i = child;
            child = i * 2 + 1;
        }
        BubbleUp(i, node);
    }
    NavArray<NavMeshNode*> m_Heap;
    int m_Size = 0;
};

} // namespace Nav
