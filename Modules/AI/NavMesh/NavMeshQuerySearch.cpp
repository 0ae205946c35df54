// Time-sliced A* over polygons: nodes sit on the portals between polygons, costs are distances weighted
// by the area cost of the polygon walked through.
#include <algorithm>

#include "Modules/AI/NavMesh/NavMeshGeometry.h"
#include "Modules/AI/NavMesh/NavMeshQuery.h"

namespace Nav
{
namespace
{
constexpr float kHeuristicScale = 0.999f;
constexpr NavMeshStatus kDetailMask = 0x00FFFFFFu;
} // namespace

NavMeshStatus NavMeshQuery::BeginPathSearch(NavMeshPolyRef startRef, NavMeshPolyRef endRef,
                                            const Vector3f& startPos, const Vector3f& endPos,
                                            const QueryFilter* filter)
{
    m_Query = SearchState();
    m_Query.status = kNavMeshFailure;
    m_Query.startRef = startRef;
    m_Query.endRef = endRef;
    m_Query.startPos = startPos;
    m_Query.endPos = endPos;
    m_Query.filter = filter;
    if (!startRef || !endRef || !m_Mesh->IsLivePolyRef(startRef) || !m_Mesh->IsLivePolyRef(endRef) || !filter)
        return m_Query.status = kNavMeshFailure | kNavMeshInvalidParam;
    if (!filter->PassFilter(m_Mesh->GetPolyFlags(startRef)))
        return m_Query.status = kNavMeshFailure;
    if (startRef == endRef)
        return m_Query.status = kNavMeshSuccess;
    if (!m_NodePool)
        return m_Query.status = kNavMeshFailure | kNavMeshOutOfMemory;
    m_NodePool->Clear();
    m_OpenList->Clear();
    NavMeshNode* start = m_NodePool->GetNode(startRef);
    Vector3f closest = startPos;
    NearestPointOnPoly(startRef, endPos, &closest);
    start->pos = startPos;
    start->SetParentIndex(0);
    start->cost = 0.0f;
    start->total = Distance(endPos, closest) * kHeuristicScale;
    start->flags |= kNodeOpen;
    m_OpenList->Push(start);
    m_Query.lastBestNode = start;
    m_Query.lastBestNodeCost = start->total;
    return m_Query.status = kNavMeshInProgress;
}

NavMeshStatus NavMeshQuery::ContinuePathSearch(int maxIterations, int* doneIterations)
{
    int iter = 0;
    if (doneIterations)
        *doneIterations = 0;
    if (!NavMeshStatusInProgress(m_Query.status))
        return m_Query.status;
    if (!m_Mesh->IsLivePolyRef(m_Query.startRef) || !m_Mesh->IsLivePolyRef(m_Query.endRef))
        return m_Query.status = kNavMeshFailure;
    const QueryFilter& filter = *m_Query.filter;
    while (iter < maxIterations && !m_OpenList->Empty())
    {
        NavMeshNode* best = m_OpenList->Pop();
        best->flags = (best->flags & ~kNodeOpen) | kNodeClosed;
        ++iter;
        if (best->id == m_Query.endRef)
        {
            m_Query.lastBestNode = best;
            m_Query.status = kNavMeshSuccess | (m_Query.status & kDetailMask);
            if (doneIterations)
                *doneIterations = iter;
            return m_Query.status;
        }
        const NavMeshPolyRef bestRef = best->id;
        NavMeshNode* parentNode = m_NodePool->GetNodeAtIdx(best->ParentIndex());
        const NavMeshPolyRef parentRef = parentNode ? parentNode->id : 0;
        const NavMeshTile* bestTile = nullptr;
        const NavMeshPoly* bestPoly = nullptr;
        const bool bestLive =
            IsOffMeshRef(bestRef)
                ? m_Mesh->IsLivePolyRef(bestRef)
                : !NavMeshStatusFailed(m_Mesh->ResolvePolyRef(bestRef, &bestTile, &bestPoly));
        if (!bestLive || (parentRef && !m_Mesh->IsLivePolyRef(parentRef)))
        {
            m_Query.status = kNavMeshFailure;
            if (doneIterations)
                *doneIterations = iter;
            return m_Query.status;
        }
        const float bestCost =
            bestPoly ? filter.GetAreaCost(bestPoly->area) : filter.GetCost(*m_Mesh, bestRef);
        for (const NavMeshPolyLink* link = m_Mesh->GetFirstLink(bestRef); link;
             link = m_Mesh->GetLink(link->next))
        {
            const NavMeshPolyRef neighbourRef = link->ref;
            if (!neighbourRef || neighbourRef == parentRef)
                continue;
            const NavMeshTile* neighbourTile = nullptr;
            const NavMeshPoly* neighbourPoly = nullptr;
            if (!IsOffMeshRef(neighbourRef))
                m_Mesh->ResolvePolyRef(neighbourRef, &neighbourTile, &neighbourPoly);
            const uint32_t neighbourFlags =
                neighbourPoly ? neighbourPoly->flags : m_Mesh->GetPolyFlags(neighbourRef);
            if (!filter.PassFilter(neighbourFlags))
                continue;
            NavMeshNode* neighbour = m_NodePool->GetNode(neighbourRef);
            if (!neighbour)
            {
                m_Query.status |= kNavMeshOutOfNodes;
                continue;
            }
            const bool isNew = (neighbour->flags & (kNodeOpen | kNodeClosed)) == 0;
            if (isNew)
            {
                Vector3f left, right;
                if (NavMeshStatusFailed(PortalOfLink(bestRef, bestTile, bestPoly, *link, &left, &right)))
                    continue;
                if (SqrMagnitude(right - left) > 0.0001f)
                {
                    float t;
                    PointSegmentDistSq(t, best->pos, left, right);
                    t = std::clamp(t, 0.05f, 0.95f);
                    neighbour->pos = Lerp(left, right, t);
                }
                else
                    neighbour->pos = left;
            }
            float cost = best->cost + Distance(neighbour->pos, best->pos) * bestCost;
            float heuristic;
            if (neighbourRef == m_Query.endRef)
            {
                cost += Distance(m_Query.endPos, neighbour->pos) * filter.GetCost(*m_Mesh, neighbourRef);
                heuristic = 0.0f;
            }
            else
            {
                // The end position is fixed for the search: a polygon's heuristic is computed once.
                float& cached = m_Heuristics[m_NodePool->GetNodeIndex(neighbour) - 1];
                if (isNew)
                {
                    Vector3f closest;
                    if (neighbourPoly)
                        closest = ClosestOnTileOutline(*neighbourTile, *neighbourPoly, m_Query.endPos, false);
                    else if (NavMeshStatusFailed(
                                 NearestPointOnPolyOutline(neighbourRef, m_Query.endPos, &closest)))
                        continue;
                    cached = Distance(m_Query.endPos, closest) * kHeuristicScale;
                }
                heuristic = cached;
            }
            if (heuristic < m_Query.lastBestNodeCost)
            {
                m_Query.lastBestNodeCost = heuristic;
                m_Query.lastBestNode = neighbour;
            }
            const float total = cost + heuristic;
            if ((neighbour->flags & kNodeOpen) && total >= neighbour->total)
                continue;
            if ((neighbour->flags & kNodeClosed) && total >= neighbour->total)
                continue;
            neighbour->id = neighbourRef;
            neighbour->SetParentIndex(m_NodePool->GetNodeIndex(best));
            neighbour->cost = cost;
            neighbour->total = total;
            neighbour->flags &= ~kNodeClosed;
            if (neighbour->flags & kNodeOpen)
                m_OpenList->Modify(neighbour);
            else
            {
                neighbour->flags |= kNodeOpen;
                m_OpenList->Push(neighbour);
            }
        }
    }
    if (m_OpenList->Empty())
        m_Query.status = kNavMeshSuccess | (m_Query.status & kDetailMask);
    if (doneIterations)
        *doneIterations = iter;
    return m_Query.status;
}

void NavMeshQuery::ReverseChain(NavMeshNode* last, int* length)
{
    NavMeshNode* prev = nullptr;
    NavMeshNode* node = last;
    int count = 0;
    do
    {
        NavMeshNode* next = m_NodePool->GetNodeAtIdx(node->ParentIndex());
        node->SetParentIndex(m_NodePool->GetNodeIndex(prev));
        prev = node;
        node = next;
        ++count;
    } while (node);
    m_Query.pathHead = prev;
    *length = count;
}

NavMeshStatus NavMeshQuery::EndPathSearch(int* pathLength)
{
    *pathLength = 0;
    if (NavMeshStatusFailed(m_Query.status))
    {
        m_Query = SearchState();
        return kNavMeshFailure;
    }
    if (m_Query.startRef == m_Query.endRef)
    {
        *pathLength = 1;
        return kNavMeshSuccess | (m_Query.status & kDetailMask);
    }
    if (!m_Query.lastBestNode)
    {
        m_Query = SearchState();
        return kNavMeshFailure;
    }
    if (m_Query.lastBestNode->id != m_Query.endRef)
        m_Query.status |= kNavMeshPartialResult;
    ReverseChain(m_Query.lastBestNode, pathLength);
    return kNavMeshSuccess | (m_Query.status & kDetailMask);
}

NavMeshStatus NavMeshQuery::EndPathSearchPartial(int* pathLength, const NavMeshPolyRef* existing,
                                                 int existingCount)
{
    *pathLength = 0;
    if (existingCount <= 0)
        return kNavMeshFailure;
    if (NavMeshStatusFailed(m_Query.status))
    {
        m_Query = SearchState();
        return kNavMeshFailure;
    }
    if (m_Query.startRef == m_Query.endRef)
    {
        *pathLength = 1;
        return kNavMeshSuccess | (m_Query.status & kDetailMask);
    }
    NavMeshNode* node = nullptr;
    for (int i = existingCount - 1; i >= 0 && !node; --i)
        node = m_NodePool->FindNode(existing[i]);
    if (!node)
        return kNavMeshFailure;
    m_Query.status |= kNavMeshPartialResult;
    ReverseChain(node, pathLength);
    return kNavMeshSuccess | (m_Query.status & kDetailMask);
}

NavMeshStatus NavMeshQuery::GetPath(NavMeshPolyRef* path, int* count, int maxCount)
{
    *count = 0;
    if (NavMeshStatusFailed(m_Query.status))
    {
        m_Query = SearchState();
        return kNavMeshFailure;
    }
    NavMeshStatus status = m_Query.status & kDetailMask;
    if (m_Query.startRef == m_Query.endRef)
    {
        if (maxCount > 0)
        {
            path[0] = m_Query.startRef;
            *count = 1;
        }
        m_Query = SearchState();
        return kNavMeshSuccess | status;
    }
    if (!m_Query.pathHead)
    {
        m_Query = SearchState();
        return kNavMeshFailure;
    }
    int n = 0;
    for (NavMeshNode* node = m_Query.pathHead; node; node = m_NodePool->GetNodeAtIdx(node->ParentIndex()))
    {
        if (n >= maxCount)
            break;
        path[n++] = node->id;
        if (n == maxCount)
        {
            status |= kNavMeshBufferTooSmall;
            break;
        }
    }
    *count = n;
    m_Query = SearchState();
    return kNavMeshSuccess | status;
}

} // namespace Nav
