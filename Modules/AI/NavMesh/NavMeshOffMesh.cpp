// Off-mesh connections: point links snap each end to the nearest polygon, wide links attach each end
// segment to every polygon it crosses.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/Logging/LogAssert.h"

namespace Nav
{
namespace
{
constexpr int kMaxSegmentPolys = 32;

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 0.00001f ? v / len : Vector3f::zero;
}
} // namespace

int32_t NavMesh::AllocOffMesh()
{
    if (m_OffMeshFree < 0)
    {
        if (m_OffMesh.size() >= (size_t)kMaxOffMeshConnections)
            return -1;
        GrowNavPool(m_OffMesh, m_OffMeshFree);
    }
    const int32_t index = m_OffMeshFree;
    if (index >= kMaxOffMeshConnections)
        return -1; // stays on the free list
    m_OffMeshFree = m_OffMesh[index].next;
    return index;
}

void NavMesh::BumpOffMeshChangeCount()
{
    m_OffMeshChangeCount = m_OffMeshChangeCount == -1 ? 1 : m_OffMeshChangeCount + 1;
    if (m_OffMeshChangeCount == 0)
        m_OffMeshChangeCount = 1;
}

const OffMeshConnection* NavMesh::GetOffMeshConnectionByRef(NavMeshPolyRef ref) const
{
    if (!IsOffMeshRef(ref))
        return nullptr;
    const uint32_t index = DecodePolyIndex(ref);
    if (index >= m_OffMesh.size() || m_OffMesh[index].salt != DecodeSalt(ref))
        return nullptr;
    return &m_OffMesh[index];
}

NavMeshPolyRef NavMesh::GetOffMeshConnectionRef(const OffMeshConnection* con) const
{
    if (!con)
        return 0;
    return EncodeOffMeshRef(con->salt, (uint32_t)(con - m_OffMesh.data()));
}

const OffMeshConnection* NavMesh::GetFirstOffMeshConnection() const
{
    return GetOffMeshConnection(m_FirstOffMesh);
}

NavMeshPolyRef NavMesh::AddOffMeshConnection(const OffMeshConnectionParams& params, float agentRadius,
                                             float agentClimb)
{
    if (params.area > 31)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "OffMeshLink area %d is outside the range 0 to 31.",
                      (int)params.area);
        ErrorString(message);
        return 0;
    }
    const int32_t index = AllocOffMesh();
    if (index < 0)
    {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Failed to allocate OffMeshLink. Exceeding maximum count of %d.",
                      kMaxOffMeshConnections);
        ErrorString(message);
        return 0;
    }
    OffMeshConnection& con = m_OffMesh[index];
    const uint32_t salt = con.salt;
    con = OffMeshConnection();
    con.salt = salt;
    con.next = m_FirstOffMesh;
    m_FirstOffMesh = index;

    con.ends[0].pos = params.startPos;
    con.ends[1].pos = params.endPos;
    Vector3f dir = NormalizeOrZero(params.endPos - params.startPos);
    if (dir == Vector3f::zero)
        dir = Vector3f(0.0f, 0.0f, 1.0f);
    con.axis = Cross(params.up, dir);
    con.up = params.up;
    con.forward = Cross(con.axis, params.up);
    con.width = params.width;
    con.costModifier = params.costModifier;
    con.linkFlags = params.twoWay ? 1 : 0;
    con.flags = params.flags;
    con.area = params.area;
    con.linkType = params.linkType;
    con.userID = params.userID;
    con.agentTypeID = params.agentTypeID;
    if (con.width > 0.0f)
    {
        const Vector3f a = NormalizeOrZero(con.axis) * (con.width * 0.5f);
        for (int e = 0; e < 2; ++e)
        {
            con.bounds.Encapsulate(con.ends[e].pos - a);
            con.bounds.Encapsulate(con.ends[e].pos + a);
        }
    }
    else
    {
        con.bounds.Encapsulate(con.ends[0].pos);
        con.bounds.Encapsulate(con.ends[1].pos);
    }
    con.firstLink = -1;
    ConnectOffMesh(index, agentRadius, agentClimb);
    BumpOffMeshChangeCount();
    return EncodeOffMeshRef(m_OffMesh[index].salt, (uint32_t)index);
}

void NavMesh::ConnectOffMesh(int32_t index, float agentRadius, float agentClimb)
{
    if (m_OffMesh[index].width <= 0.0f)
    {
        for (int end = 0; end < 2; ++end)
            if (m_OffMesh[index].ends[end].anchor == 0)
                ConnectPointEnd(index, end, agentRadius, agentClimb);
        return;
    }
    DisconnectOffMesh(index);
    const NavMeshPolyRef conRef = EncodeOffMeshRef(m_OffMesh[index].salt, (uint32_t)index);
    for (int end = 0; end < 2; ++end)
    {
        const OffMeshConnection& con = m_OffMesh[index];
        Vector3f u = NormalizeOrZero(con.axis) * (con.width * 0.5f);
        if (end == 1)
            u = -u;
        const Vector3f s0 = con.ends[end].pos - u, s1 = con.ends[end].pos + u;
        m_OffMesh[index].ends[end].seg[0] = s0;
        m_OffMesh[index].ends[end].seg[1] = s1;
        NavMeshPolyRef refs[kMaxSegmentPolys];
        float ranges[kMaxSegmentPolys * 2];
        int count = 0;
        FindPolygonsOverlappingSegment(con.agentTypeID, s0, s1, agentClimb, refs, ranges, &count,
                                       kMaxSegmentPolys);
        for (int k = 0; k < count; ++k)
        {
            if (NavMeshStatusFailed(ResolvePolyRef(refs[k], nullptr, nullptr)))
                continue;
            m_OffMesh[index].ends[end].anchor = refs[k];
            const uint8_t bmin = (uint8_t)(ranges[k * 2] * 255.0f),
                          bmax = (uint8_t)(ranges[k * 2 + 1] * 255.0f);
            if (bmin >= bmax)
                continue;
            const int32_t l = AllocLink();
            m_Links[l] = NavMeshPolyLink{
                refs[k], m_OffMesh[index].firstLink, (uint8_t)end, kLinkSideInternal, bmin, bmax};
            m_OffMesh[index].firstLink = l;
            if (end == 0 || m_OffMesh[index].IsBidirectional())
            {
                int32_t* head = LinkHeadOf(refs[k]);
                const int32_t b = AllocLink();
                m_Links[b] = NavMeshPolyLink{conRef, *head, (uint8_t)end, kLinkSideInternal, bmin, bmax};
                *head = b;
            }
        }
    }
}

void NavMesh::ConnectPointEnd(int32_t index, int end, float agentRadius, float agentClimb)
{
    const OffMeshConnection& con = m_OffMesh[index];
    const Vector3f pos = con.ends[end].pos;
    Vector3f nearest;
    const NavMeshPolyRef ref =
        FindNearestPoly(con.agentTypeID, pos, Vector3f(agentRadius, agentClimb, agentRadius), &nearest);
    if (ref == 0)
        return;
    const float dx = nearest.x - pos.x, dz = nearest.z - pos.z;
    if (dx * dx + dz * dz > agentRadius * agentRadius || std::fabs(nearest.y - pos.y) > agentClimb)
        return;
    if (NavMeshStatusFailed(ResolvePolyRef(ref, nullptr, nullptr)))
        return;
    OffMeshConnectionEnd& e = m_OffMesh[index].ends[end];
    e.seg[0] = e.seg[1] = nearest;
    e.anchor = ref;
    const int32_t l = AllocLink();
    m_Links[l] = NavMeshPolyLink{ref, m_OffMesh[index].firstLink, (uint8_t)end, kLinkSideInternal, 0, 0};
    m_OffMesh[index].firstLink = l;
    if (end == 0 || m_OffMesh[index].IsBidirectional())
    {
        int32_t* head = LinkHeadOf(ref);
        const int32_t b = AllocLink();
        m_Links[b] = NavMeshPolyLink{EncodeOffMeshRef(m_OffMesh[index].salt, (uint32_t)index),
                                     *head,
                                     (uint8_t)end,
                                     kLinkSideInternal,
                                     0,
                                     0};
        *head = b;
    }
}

void NavMesh::DisconnectOffMesh(int32_t index)
{
    const NavMeshPolyRef conRef = EncodeOffMeshRef(m_OffMesh[index].salt, (uint32_t)index);
    int32_t l = m_OffMesh[index].firstLink;
    while (l >= 0)
    {
        const int32_t next = m_Links[l].next;
        if (int32_t* head = LinkHeadOf(m_Links[l].ref))
            UnlinkFromList(*head, conRef);
        FreeLink(l);
        l = next;
    }
    m_OffMesh[index].firstLink = -1;
    m_OffMesh[index].ends[0].anchor = 0;
    m_OffMesh[index].ends[1].anchor = 0;
}

NavMeshStatus NavMesh::RemoveOffMeshConnection(NavMeshPolyRef ref)
{
    if (!GetOffMeshConnectionByRef(ref))
        return kNavMeshFailure | kNavMeshInvalidParam;
    const int32_t index = (int32_t)DecodePolyIndex(ref);
    DisconnectOffMesh(index);
    for (int32_t* prev = &m_FirstOffMesh; *prev >= 0; prev = &m_OffMesh[*prev].next)
        if (*prev == index)
        {
            *prev = m_OffMesh[index].next;
            break;
        }
    OffMeshConnection& con = m_OffMesh[index];
    con.salt = NextSalt(con.salt);
    con.next = m_OffMeshFree;
    m_OffMeshFree = index;
    BumpOffMeshChangeCount();
    return kNavMeshSuccess;
}

NavMeshStatus NavMesh::GetOffMeshConnectionEndPoints(NavMeshPolyRef prevRef, NavMeshPolyRef conRef,
                                                     Vector3f& start, Vector3f& end) const
{
    const OffMeshConnection* con = GetOffMeshConnectionByRef(conRef);
    if (!con)
        return kNavMeshFailure | kNavMeshInvalidParam;
    for (int32_t l = con->firstLink; l >= 0; l = m_Links[l].next)
        if (m_Links[l].ref == prevRef)
        {
            const int e = m_Links[l].edge ? 1 : 0;
            start = con->ends[e].pos;
            end = con->ends[1 - e].pos;
            return kNavMeshSuccess;
        }
    return kNavMeshFailure;
}

NavMeshStatus NavMesh::GetOffMeshConnectionEndPointsAt(NavMeshPolyRef prevRef, NavMeshPolyRef conRef,
                                                       NavMeshPolyRef nextRef, const Vector3f& agentPos,
                                                       Vector3f& start, Vector3f& end) const
{
    const OffMeshConnection* con = GetOffMeshConnectionByRef(conRef);
    if (!con)
        return kNavMeshFailure | kNavMeshInvalidParam;
    const NavMeshPolyLink* entry = nullptr;
    const NavMeshPolyLink* exit = nullptr;
    for (int32_t l = con->firstLink; l >= 0; l = m_Links[l].next)
    {
        if (!entry && m_Links[l].ref == prevRef)
            entry = &m_Links[l];
        if (!exit && m_Links[l].ref == nextRef)
            exit = &m_Links[l];
    }
    if (!entry || !exit)
        return kNavMeshFailure;
    const int e = entry->edge ? 1 : 0;
    if (con->width <= 0.0f)
    {
        start = con->ends[e].pos;
        end = con->ends[1 - e].pos;
        return kNavMeshSuccess;
    }
    const OffMeshConnectionEnd& in = con->ends[e];
    const OffMeshConnectionEnd& out = con->ends[1 - e];
    float t;
    PointSegmentDistSqXZ(t, agentPos, in.seg[0], in.seg[1]);
    const float tin = std::clamp(t, entry->bmin / 255.0f,
                                 std::max(entry->bmin / 255.0f, std::min(entry->bmax / 255.0f, 1.0f)));
    const float tout = std::clamp(1.0f - t, exit->bmin / 255.0f,
                                  std::max(exit->bmin / 255.0f, std::min(exit->bmax / 255.0f, 1.0f)));
    start = in.seg[0] + (in.seg[1] - in.seg[0]) * tin;
    end = out.seg[0] + (out.seg[1] - out.seg[0]) * tout;
    return kNavMeshSuccess;
}

NavMeshStatus NavMesh::SetOffMeshConnectionCostModifier(NavMeshPolyRef ref, float cost)
{
    if (!GetOffMeshConnectionByRef(ref))
        return kNavMeshFailure | kNavMeshInvalidParam;
    m_OffMesh[DecodePolyIndex(ref)].costModifier = cost >= 0.0f ? cost : -1.0f;
    BumpOffMeshChangeCount();
    return kNavMeshSuccess;
}

NavMeshStatus NavMesh::SetOffMeshConnectionFlags(NavMeshPolyRef ref, uint32_t flags)
{
    if (!GetOffMeshConnectionByRef(ref))
        return kNavMeshFailure | kNavMeshInvalidParam;
    m_OffMesh[DecodePolyIndex(ref)].flags = flags;
    BumpOffMeshChangeCount();
    return kNavMeshSuccess;
}

NavMeshStatus NavMesh::GetOffMeshConnectionUserId(NavMeshPolyRef ref, int32_t& userID) const
{
    const OffMeshConnection* con = GetOffMeshConnectionByRef(ref);
    if (!con)
        return kNavMeshFailure | kNavMeshInvalidParam;
    userID = con->userID;
    return kNavMeshSuccess;
}

NavMeshStatus NavMesh::SetOffMeshConnectionUserId(NavMeshPolyRef ref, int32_t userID)
{
    if (!GetOffMeshConnectionByRef(ref))
        return kNavMeshFailure | kNavMeshInvalidParam;
    m_OffMesh[DecodePolyIndex(ref)].userID = userID;
    return kNavMeshSuccess;
}

} // namespace Nav
