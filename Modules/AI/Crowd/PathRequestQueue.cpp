#include "Modules/AI/Crowd/PathRequestQueue.h"

#include "Modules/AI/NavMesh/NavMesh.h"

#include <algorithm>

namespace Nav
{

bool PathRequestQueue::Init(int pathChunk, int nodeCount, const NavMesh* mesh)
{
    m_Chunk = std::max(pathChunk, 1);
    m_Mesh = mesh;
    m_Query.reset(new NavMeshQuery(mesh, nodeCount));
    m_RequestID = 0;
    m_Status = 0;
    return true;
}

uint32_t PathRequestQueue::Request(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const Vector3f& start,
                                   const Vector3f& end, const QueryFilter& filter)
{
    if (m_RequestID != 0)
        return 0;
    m_RequestID = m_NextRequestID;
    m_NextRequestID = m_NextRequestID == 0xFFFFFFFFu ? 1 : m_NextRequestID + 1;
    m_StartRef = startRef;
    m_EndRef = endRef;
    m_Start = start;
    m_End = end;
    m_Filter = filter;
    m_Status = 0;
    m_KeepAlive = 0;
    m_PathCount = 0;
    return m_RequestID;
}

int PathRequestQueue::Update(int budget)
{
    if (m_RequestID == 0 || !m_Query)
        return 0;
    if (m_Status & (kNavMeshSuccess | kNavMeshFailure))
    {
        // A result nobody collects is dropped on the third update.
        if (m_KeepAlive++ > 1)
            Abandon();
        return 0;
    }
    if (m_Status == 0)
    {
        m_Status = m_Query->BeginPathSearch(m_StartRef, m_EndRef, m_Start, m_End, &m_Filter);
        m_MeshVersion = m_Mesh ? m_Mesh->GetOffMeshChangeCount() : 0;
    }
    int done = 0;
    if (NavMeshStatusInProgress(m_Status) && budget > 0)
        m_Status = m_Query->ContinuePathSearch(budget, &done);
    if (NavMeshStatusSucceed(m_Status))
    {
        const NavMeshStatus detail = m_Status & ~(kNavMeshSuccess | kNavMeshFailure | kNavMeshInProgress);
        int length = 0;
        NavMeshStatus end = m_Query->EndPathSearch(&length);
        if (NavMeshStatusFailed(end))
        {
            m_Status = end;
            return done;
        }
        const size_t need = (size_t)((std::max(length, 1) + m_Chunk - 1) / m_Chunk * m_Chunk);
        if (m_Path.size() < need)
            m_Path.resize(need);
        const NavMeshStatus fetch = m_Query->GetPath(m_Path.data(), &m_PathCount, (int)m_Path.size());
        m_Status = fetch | detail | (end & ~(kNavMeshSuccess | kNavMeshFailure | kNavMeshInProgress));
    }
    return done;
}

NavMeshStatus PathRequestQueue::GetPathResult(uint32_t id, NavMeshPolyRef* path, int* count, Vector3f* endPos,
                                              int32_t* meshVersion, int capacity)
{
    if (id == 0 || id != m_RequestID)
        return kNavMeshFailure;
    const NavMeshStatus status = m_Status;
    Abandon();
    const int n = std::min(m_PathCount, capacity);
    std::copy(m_Path.begin(), m_Path.begin() + std::max(n, 0), path);
    *count = std::max(n, 0);
    *endPos = m_End;
    *meshVersion = (status & kNavMeshOutOfNodes) ? 0 : m_MeshVersion;
    return kNavMeshSuccess | (status & (kNavMeshPartialResult | kNavMeshOutOfNodes));
}

} // namespace Nav
