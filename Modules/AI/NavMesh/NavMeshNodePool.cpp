#include "Modules/AI/NavMesh/NavMeshNodePool.h"

#include <algorithm>

namespace Nav
{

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
    const uint32_t bucket = HashNodeRef(id) & (uint32_t)(m_HashSize - 1);
    for (uint16_t i = m_First[bucket]; i != kNodeNull; i = m_Next[i])
        if (m_Nodes[i].id == id)
            return &m_Nodes[i];
    return nullptr;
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
