#include "Modules/AI/NavMesh/NavMeshNodePool.h"

#include <algorithm>

namespace Nav
{
namespace
{
inline uint32_t HashRef(NavMeshPolyRef a)
{
    // Thomas Wang's 64-to-32-bit integer hash.
    uint64_t key = a;
    key = ~key + (key << 18);
    key ^= key >> 31;
    key *= 21;
    key ^= key >> 11;
    key += key << 6;
    key ^= key >> 22;
    return (uint32_t)key;
}
} // namespace

NavMeshNodePool::NavMeshNodePool(int maxNodes, int hashSize)
    : m_Nodes((size_t)maxNodes), m_First((size_t)hashSize, kNodeNull), m_Next((size_t)maxNodes, kNodeNull),
      m_MaxNodes(std::min(maxNodes, 65535)), m_HashSize(hashSize)
{
    // The node array is value-initialised: zero-filled.
}

void NavMeshNodePool::Clear()
{
    std::fill(m_First.begin(), m_First.end(), kNodeNull);
    m_NodeCount = 0;
}

NavMeshNode* NavMeshNodePool::FindNode(NavMeshPolyRef id)
{
    const uint32_t bucket = HashRef(id) & (uint32_t)(m_HashSize - 1);
    for (uint16_t i = m_First[bucket]; i != kNodeNull; i = m_Next[i])
        if (m_Nodes[i].id == id)
            return &m_Nodes[i];
    return nullptr;
}

NavMeshNode* NavMeshNodePool::GetNode(NavMeshPolyRef id)
{
    const uint32_t bucket = HashRef(id) & (uint32_t)(m_HashSize - 1);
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

void NavMeshNodeQueue::BubbleUp(int i, NavMeshNode* node)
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

void NavMeshNodeQueue::TrickleDown(int i, NavMeshNode* node)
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

NavMeshNode* NavMeshNodeQueue::Pop()
{
    NavMeshNode* result = m_Heap[0];
    --m_Size;
    if (m_Size > 0)
        TrickleDown(0, m_Heap[m_Size]);
    return result;
}

void NavMeshNodeQueue::Push(NavMeshNode* node)
{
    ++m_Size;
    BubbleUp(m_Size - 1, node);
}

void NavMeshNodeQueue::Modify(NavMeshNode* node)
{
    for (int i = 0; i < m_Size; ++i)
        if (m_Heap[i] == node)
        {
            BubbleUp(i, node);
            return;
        }
}

} // namespace Nav
