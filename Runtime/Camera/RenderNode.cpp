#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Jobs/JobSystem.h"

uint32_t RenderNodeQueue::Add(const RenderNode& node)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Nodes.push_back(node);
    return static_cast<uint32_t>(m_Nodes.size() - 1);
}

void RenderNodeQueue::AddFence(const JobFence& fence)
{
    if (!fence.HasGroup())
        return;
    Mutex::AutoLock lock(m_Mutex);
    m_Fences.push_back(fence);
}

void RenderNodeQueue::Release()
{
    for (JobFence& fence : m_Fences)
        SyncFence(fence);
    m_Fences.clear();
    for (RenderNode& node : m_Nodes)
        if (node.cleanup != nullptr)
            node.cleanup(node);
    m_Nodes.clear();
}
