#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    auto stable = m_Stable.find(layout);
    if (stable != m_Stable.end())
        return stable->second;
    Mutex::AutoLock lock(m_Mutex);
    auto pending = m_Pending.find(layout);
    if (pending != m_Pending.end())
        return pending->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    m_Pending.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::MergePending()
{
    Mutex::AutoLock lock(m_Mutex);
    // A key already stable keeps its declaration; the pending node is freed.
    m_Stable.merge(m_Pending);
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    MergePending();
    for (auto& entry : m_Stable)
        DestroyVertexDeclaration(entry.second);
    m_Stable.clear();
}

size_t VertexDeclarationCache::GetPendingCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Pending.size();
}
