// The movement steps of the crowd: neighbours and walls, steering, avoidance, integration, collision
// pushes, keeping members on the mesh, off-mesh links and the frame's displacement velocity.
#include "Modules/AI/Crowd/AgentCrowd.h"

#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/NavMesh/ObstacleShapeGeometry.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Nav
{

namespace
{
Vector3f NormalizeOrKeep(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 0.0f ? v / len : v;
}

Vector3f MoveToward(const Vector3f& from, const Vector3f& to, float maxDelta)
{
    const Vector3f d = to - from;
    const float len = Magnitude(d);
    if (len <= maxDelta)
        return to;
    return from + d * (maxDelta / len);
}

bool SameSurfaceRotation(const Quaternionf& a, const Quaternionf& b)
{
    const Quaternionf d(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
    const Quaternionf e(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
    return SqrMagnitude(d) <= 1e-10f || SqrMagnitude(e) <= 1e-10f;
}
} // namespace

// ---- neighbours and walls ----

void AgentCrowd::RebuildNeighbourGrid()
{
    if (m_ActiveMembers.empty() && m_ActiveObstacles.empty())
    {
        m_Grid.Clear();
        m_Grid.SetInverseCellSize(1.0f, 1.0f);
        return;
    }
    const float T = m_PredictionTime;
    float sx = 0.0f, sz = 0.0f;
    for (int index : m_ActiveMembers)
    {
        const CrowdMember& m = m_Members[(size_t)index];
        sx += 2.0f * m.params.radius + std::fabs(m.velocity.x) * T;
        sz += 2.0f * m.params.radius + std::fabs(m.velocity.z) * T;
    }
    for (int index : m_ActiveObstacles)
    {
        const CrowdObstacle& o = m_Obstacles[(size_t)index];
        sx += 2.0f * o.worldExtents.x + std::fabs(o.velocity.x) * T;
        sz += 2.0f * o.worldExtents.z + std::fabs(o.velocity.z) * T;
    }
    const float k = (float)(m_ActiveMembers.size() + m_ActiveObstacles.size());
    m_Grid.Clear();
    m_Grid.SetInverseCellSize(1.0f / std::max(1.0f, sx / k), 1.0f / std::max(1.0f, sz / k));
    auto add = [&](CrowdHandle id, const Vector3f& p, const Vector3f& v, float ex, float ez)
    {
        const Vector3f q = p + v * T;
        m_Grid.AddItem(id, std::min(p.x, q.x) - ex, std::min(p.z, q.z) - ez, std::max(p.x, q.x) + ex,
                       std::max(p.z, q.z) + ez);
    };
    for (int index : m_ActiveMembers)
    {
        const CrowdMember& m = m_Members[(size_t)index];
        add(HandleOf(index), m.position, m.velocity, m.params.radius, m.params.radius);
    }
    for (int index : m_ActiveObstacles)
    {
        const CrowdObstacle& o = m_Obstacles[(size_t)index];
        add(MakeCrowdHandle(kCrowdKindObstacle, (uint32_t)index, o.version), o.position, o.velocity,
            o.worldExtents.x, o.worldExtents.z);
    }
}

void AgentCrowd::CollectNeighbours(CrowdMember& m, int index)
{
    m.neighbourCount = 0;
    if (m_Links[(size_t)index].link || !m.Avoids())
        return;
    const float r = m.params.radius, T = m_PredictionTime;
    const Vector3f p = m.position;
    const float q = r + m.params.maxSpeed * T;
    CrowdHandle ids[64];
    const int n = m_Grid.QueryItems(p.x - q, p.z - q, p.x + q, p.z + q, ids, 64);
    const bool hasDirection = SqrMagnitude(m.desiredVelocity) > 0.01f;
    const Vector3f d = hasDirection ? Normalize(m.desiredVelocity) : Vector3f::zero;
    CrowdNeighbour found[64];
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        const uint32_t kind = CrowdHandleKind(ids[i]);
        const uint32_t slot = CrowdHandleIndex(ids[i]);
        float u;
        Vector3f position, velocity;
        if (kind == kCrowdKindObstacle)
        {
            const CrowdObstacle& o = m_Obstacles[slot];
            u = std::sqrt(o.worldExtents.x * o.worldExtents.x + o.worldExtents.z * o.worldExtents.z);
            position = o.position;
            velocity = o.velocity;
        }
        else if (kind == kCrowdKindMember)
        {
            if ((int)slot == index)
                continue;
            const CrowdMember& other = m_Members[slot];
            if (other.params.priority < m.params.priority)
                continue;
            u = other.params.radius;
            position = other.position;
            velocity = other.velocity;
        }
        else
        {
            char text[96];
            std::snprintf(text, sizeof(text), "CollectNeighbourObstacles. Unknown neighbour type %i",
                          (int)kind);
            ErrorString(text);
            continue;
        }
        if (hasDirection && Dot(d, position - p) < -(r + u))
            continue;
        const float t = (Distance(p, position) - u - r) / (m.params.maxSpeed + Magnitude(velocity));
        if (t > T)
            continue;
        found[count++] = CrowdNeighbour{ids[i], t};
    }
    const int keep = std::min(count, kCrowdMaxNeighbours);
    std::partial_sort(found, found + keep, found + count,
                      [](const CrowdNeighbour& a, const CrowdNeighbour& b) { return a.time < b.time; });
    std::copy(found, found + keep, m.neighbours);
    m.neighbourCount = keep;
}

void AgentCrowd::UpdateWallBoundary(CrowdMember& m, NavMeshQuery& query)
{
    const int index = IndexOf(m);
    if (m_Links[(size_t)index].link || !m.Avoids())
        return;
    const float f = m.params.radius + 0.5f * m_PredictionTime * m.params.maxSpeed;
    bool hasGoal = false;
    Vector3f goal;
    if (m.cornerCount == 0)
    {
        hasGoal = true;
        goal = m.corridor.target;
    }
    else if (m.cornerFlags[0] & (kStraightPathEnd | kStraightPathOffMeshConnection))
    {
        hasGoal = true;
        goal = m.cornerPoints[0];
    }
    if (hasGoal && Distance(goal, m.position) < f)
    {
        m.boundary.Clear();
        return;
    }
    const NavMeshPolyRef P = m.corridor.First();
    if (m.boundary.polygon == P && DistanceSqrXZ(m.position, m.boundary.centre) <= (f * 0.25f) * (f * 0.25f))
        return;
    m.boundary.Clear();
    if (!P)
        return;
    m.boundary.centre = m.position;
    m.boundary.polygon = P;
    m.boundary.range = f;
    const QueryFilter& filter = m_Filters[(size_t)index];
    NavMeshPolyRef polys[16], parents[16];
    int npolys = 0;
    query.CollectLocalPolygons(P, m.position, f, filter, polys, parents, &npolys, 16);
    const NavMeshTile* tile = m_Mesh ? m_Mesh->GetTileByRef(P) : nullptr;
    for (int i = 0; i < npolys; ++i)
    {
        float segs[18 * 6];
        NavMeshPolyRef refs[18];
        int nsegs = 0;
        query.GetPolyEdgeSegments(polys[i], filter, segs, refs, &nsegs, 18);
        for (int k = 0; k < nsegs; ++k)
        {
            if (refs[k] && filter.PassFilter(m_Mesh->GetPolyFlags(refs[k])))
                continue;
            Vector3f a(segs[6 * k], segs[6 * k + 1], segs[6 * k + 2]),
                b(segs[6 * k + 3], segs[6 * k + 4], segs[6 * k + 5]);
            if (tile)
            {
                a = tile->TileToWorld(a);
                b = tile->TileToWorld(b);
            }
            // Squared x-z distance from the centre to the segment.
            const float dx = b.x - a.x, dz = b.z - a.z;
            const float len = dx * dx + dz * dz;
            float t = len > 0.0f ? ((m.position.x - a.x) * dx + (m.position.z - a.z) * dz) / len : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            const float d2 = DistanceSqrXZ(m.position, Vector3f(a.x + dx * t, 0.0f, a.z + dz * t));
            if (d2 > f * f)
                continue;
            WallBoundary& wb = m.boundary;
            int at = wb.count;
            while (at > 0 && wb.segments[at - 1].distanceSqr > d2)
                --at;
            if (at >= kCrowdMaxWalls)
                continue;
            const int last = std::min(wb.count, kCrowdMaxWalls - 1);
            for (int j = last; j > at; --j)
                wb.segments[j] = wb.segments[j - 1];
            wb.segments[at] = WallBoundary::Segment{a, b, d2};
            wb.count = std::min(wb.count + 1, kCrowdMaxWalls);
        }
    }
}

void AgentCrowd::NeighboursStep(int job, const Range& range)
{
    for (int k = range.begin; k < range.end; ++k)
    {
        const int index = m_ActiveMembers[(size_t)k];
        CollectNeighbours(m_Members[(size_t)index], index);
    }
    for (int k = range.begin; k < range.end; ++k)
        UpdateWallBoundary(m_Members[(size_t)m_ActiveMembers[(size_t)k]], *m_JobQueries[job]);
}

// ---- steering ----

void AgentCrowd::Steer(CrowdMember& m)
{
    const float dt = m_TimeStep;
    m.flags &= (uint8_t)~kMemberBraking;
    if (m.moveState != kMoveWalking)
    {
        m.desiredSpeed = 0.0f;
        m.desiredVelocity = Vector3f::zero;
        return;
    }
    Vector3f direction = Vector3f::zero;
    if (m.cornerCount > 0)
        direction = m.cornerPoints[0] - m.position;
    else if (!m.corridor.path.empty() && m.corridor.First())
        direction = m.corridor.target - m.position;
    direction = NormalizeOrKeep(direction);

    float speed = (m.flags & kMemberStopped) ? 0.0f : m.params.maxSpeed;
    if (m.remainingDistance >= 0.0f && m.remainingDistance < m.params.stoppingDistance &&
        (m.cornerCount > 0 || m.corridor.path.size() >= 2))
        speed = 0.0f;
    if (m.params.updateFlags & kCrowdAutoBraking)
    {
        const float R = 2.0f * m.params.radius;
        const float D = DistanceToPathEnd(m, R);
        const float v = Magnitude(m.velocity);
        const float s = dt * v;
        if ((D < R && D < s + 0.0001f) || (R < s && DistanceToPathEnd(m, s) < s))
        {
            speed = 0.0f;
            m.corridor.TruncateToTarget();
            m.position = m.corridor.position;
            m.velocity = Vector3f::zero;
            m.boundary.Clear();
            m.flags |= kMemberBraking;
        }
        else if (D < R && D * m.params.maxSpeed < R * v)
        {
            speed = v - dt * v * v / (2.0f * D);
            m.boundary.Clear();
            m.flags |= kMemberBraking;
        }
    }
    m.desiredSpeed = speed;
    m.desiredVelocity = direction * speed;

    // Separation from neighbouring members, read from the frame's copy.
    const float S = 2.5f * m.params.radius;
    Vector3f sum = Vector3f::zero;
    float count = 0.0f;
    for (int i = 0; i < m.neighbourCount; ++i)
    {
        if (CrowdHandleKind(m.neighbours[i].id) != kCrowdKindMember)
            continue;
        const MemberSnapshot& other = m_Snapshot[CrowdHandleIndex(m.neighbours[i].id)];
        const Vector3f diff = m.position - other.position;
        const float d2 = SqrMagnitude(diff);
        if (d2 < 0.00001f || d2 > S * S)
            continue;
        const float d = std::sqrt(d2);
        const float f =
            other.priority > m.params.priority ? 2.0f : (other.priority == m.params.priority ? 1.0f : 0.0f);
        const float weight = (1.0f - (d / S) * (d / S)) * 0.7f * f / d;
        sum = sum + diff * weight;
        count += 1.0f;
    }
    if (count > 0.0001f)
    {
        m.desiredVelocity = m.desiredVelocity + sum / count;
        const float len2 = SqrMagnitude(m.desiredVelocity);
        if (len2 > speed * speed)
            m.desiredVelocity = m.desiredVelocity * (speed * speed / len2);
    }
}

void AgentCrowd::SteeringStep(int job, const Range& range)
{
    NavMeshQuery& query = *m_JobQueries[job];
    for (int k = range.begin; k < range.end; ++k)
    {
        CrowdMember& m = m_Members[(size_t)m_ActiveMembers[(size_t)k]];
        if (m.moveState == kMoveWalking)
            ExtractCornersAndShortcut(m, query);
    }
    for (int k = range.begin; k < range.end; ++k)
        Steer(m_Members[(size_t)m_ActiveMembers[(size_t)k]]);
}

// ---- avoidance and integration ----

void AgentCrowd::SampleAvoidance(CrowdMember& m, int index, AvoidanceSampler& sampler)
{
    if (m_Links[(size_t)index].link)
        return;
    if (!m.Avoids())
    {
        m.avoidanceVelocity = m.desiredVelocity;
        return;
    }
    const Quaternionf rotation = TileRotation(m.corridor.First());
    sampler.Reset(rotation, m.position, m.params.radius, m.params.height);
    const CrowdHandle self = HandleOf(index);
    for (int i = 0; i < m.neighbourCount; ++i)
    {
        const CrowdHandle id = m.neighbours[i].id;
        const uint32_t slot = CrowdHandleIndex(id);
        if (CrowdHandleKind(id) == kCrowdKindObstacle)
        {
            const CrowdObstacle& o = m_Obstacles[slot];
            if (o.shape == kCrowdObstacleBox)
                sampler.AddBoxObstacle(o.position, o.size, o.axisX, o.axisY, o.axisZ, o.velocity);
            else if (o.shape == kCrowdObstacleCapsule)
                sampler.AddCapsuleObstacle(o.position, o.size, o.axisX, o.axisY, o.axisZ, o.velocity);
            continue;
        }
        const CrowdMember& other = m_Members[slot];
        const MemberSnapshot& os = m_Snapshot[slot];
        bool listsMe = false;
        for (int j = 0; j < other.neighbourCount; ++j)
            listsMe |= other.neighbours[j].id == self;
        float weight = 1.0f;
        if (listsMe)
            weight =
                os.priority == m.params.priority ? 0.5f : (os.priority > m.params.priority ? 1.0f : 0.0f);
        const Quaternionf otherRotation = TileRotation(other.corridor.First());
        const Vector3f otherUp = otherRotation * Vector3f(0, 1, 0);
        if (SameSurfaceRotation(otherRotation, rotation))
        {
            const float h = Dot(os.position - m.position, otherUp);
            if (h >= -os.height && h <= m.params.height)
                sampler.AddCircle(os.position, os.velocity, os.radius, weight);
        }
        else
        {
            const Vector3f centre = os.position + otherUp * (os.height * 0.5f);
            sampler.AddCapsuleObstacle(centre, Vector3f(os.radius, os.height * 0.5f, os.radius),
                                       Vector3f(1, 0, 0), otherUp, Vector3f(0, 0, 1), os.velocity);
        }
    }
    for (int i = 0; i < m.boundary.count; ++i)
        sampler.AddSegment(m.boundary.segments[i].start, m.boundary.segments[i].end);
    const int type = std::clamp((int)m.params.avoidanceType, 0, kCrowdAvoidanceTypes - 1);
    sampler.SampleVelocityRings(m.avoidanceVelocity, m.velocity, m.desiredVelocity, m_AvoidanceParams[type],
                                m.desiredSpeed, m_PredictionTime);
}

void AgentCrowd::AvoidanceStep(int, const Range& range)
{
    AvoidanceSampler sampler;
    for (int k = range.begin; k < range.end; ++k)
    {
        const int index = m_ActiveMembers[(size_t)k];
        SampleAvoidance(m_Members[(size_t)index], index, sampler);
    }
}

void AgentCrowd::Integrate(CrowdMember& m)
{
    const float dt = m_TimeStep;
    m.displacementVelocity = m.position;
    if (m_Links[(size_t)IndexOf(m)].link)
        return;
    m.position = m.position + m.velocity * dt;
    const float maxDelta = dt * m.params.maxAcceleration;
    if (!(m.flags & kMemberBraking))
        m.velocity = MoveToward(m.velocity, m.avoidanceVelocity, maxDelta);
    else if (SqrMagnitude(m.desiredVelocity) > SqrMagnitude(m.velocity))
    {
        m.velocity = MoveToward(m.velocity, m.desiredVelocity, maxDelta);
        m.desiredVelocity = m.velocity;
        m.avoidanceVelocity = m.velocity;
    }
    else
    {
        m.velocity = m.desiredVelocity;
        m.avoidanceVelocity = m.desiredVelocity;
    }
}

void AgentCrowd::IntegrationStep(int, const Range& range)
{
    for (int k = range.begin; k < range.end; ++k)
        Integrate(m_Members[(size_t)m_ActiveMembers[(size_t)k]]);
}

// ---- collisions ----

void AgentCrowd::ResolveCollisions()
{
    for (int iteration = 0; iteration < 4; ++iteration)
    {
        for (int index : m_ActiveMembers)
        {
            CrowdMember& m = m_Members[(size_t)index];
            m.displacement = Vector3f::zero;
            if (m_Links[(size_t)index].link || m.neighbourCount == 0)
                continue;
            const Quaternionf rotation = TileRotation(m.corridor.First());
            const Quaternionf toSurface = Conjugate(rotation);
            float count = 0.0f;
            for (int i = 0; i < m.neighbourCount; ++i)
            {
                const CrowdHandle id = m.neighbours[i].id;
                const uint32_t slot = CrowdHandleIndex(id);
                if (CrowdHandleKind(id) == kCrowdKindObstacle)
                {
                    const CrowdObstacle& o = m_Obstacles[slot];
                    const Vector3f rel = toSurface * (o.position - m.position);
                    float depth = 0.0f;
                    bool hit = false;
                    if (o.shape == kCrowdObstacleBox)
                    {
                        Vector3f corners[8];
                        CalcBoxCorners(corners, rel, o.size, toSurface * o.axisX, toSurface * o.axisY,
                                       toSurface * o.axisZ);
                        hit = CalcBoxPenetration(depth, corners, Vector2f::zero, m.params.radius, 0.0f,
                                                 m.params.height);
                    }
                    else if (o.shape == kCrowdObstacleCapsule)
                        hit = CalcCapsulePenetration(depth, rel, o.size, toSurface * o.axisY, Vector2f::zero,
                                                     m.params.radius, 0.0f, m.params.height);
                    if (!hit || depth <= 0.0f)
                        continue;
                    const float len = Magnitude(rel);
                    const Vector3f away = len > 0.0001f ? rel * (-1.0f / len) : Vector3f(1, 0, 0);
                    // The push is found in the surface frame and turned back to world space.
                    m.displacement = m.displacement + rotation * (away * (0.7f * depth));
                    count += 1.0f;
                    continue;
                }
                const CrowdMember& other = m_Members[slot];
                const Vector3f diff = m.position - other.position;
                const float R = m.params.radius + other.params.radius;
                const float d2 = SqrMagnitude(diff);
                if (d2 > R * R)
                    continue;
                const float d = std::sqrt(d2);
                Vector3f push;
                if (d < 0.0001f)
                {
                    const float dx = m.desiredVelocity.x, dz = m.desiredVelocity.z;
                    push =
                        (int)slot < index ? Vector3f(-dz, 0.0f, dx) * 0.01f : Vector3f(dz, 0.0f, -dx) * 0.01f;
                }
                else
                {
                    const float w = other.params.priority > m.params.priority
                                        ? 1.0f
                                        : (other.params.priority == m.params.priority ? 0.5f : 0.0f);
                    push = diff * ((R - d) * w * 0.7f / d);
                }
                m.displacement = m.displacement + push;
                count += 1.0f;
            }
            if (count > 0.0001f)
                m.displacement = m.displacement / count;
        }
        for (int index : m_ActiveMembers)
        {
            CrowdMember& m = m_Members[(size_t)index];
            if (!m_Links[(size_t)index].link)
                m.position = m.position + m.displacement;
        }
    }
}

// ---- on the mesh ----

void AgentCrowd::KeepOnMeshStep(int job, const Range& range)
{
    NavMeshQuery& query = *m_JobQueries[job];
    for (int k = range.begin; k < range.end; ++k)
    {
        const int index = m_ActiveMembers[(size_t)k];
        CrowdMember& m = m_Members[(size_t)index];
        if (m_Links[(size_t)index].link)
        {
            m.remainingDistance = INFINITY;
            continue;
        }
        m.corridor.MovePosition(query, m_Filters[(size_t)index], m.position);
        m.position = m.corridor.position;
        if (m.moveState == kMoveIdle)
            m.corridor.Reset(m.corridor.First(), m.position);
        FindCorners(m, query);
        m.remainingDistance = DistanceMeasure(m);
    }
    if (m_HeightQuery)
        for (int k = range.begin; k < range.end; ++k)
        {
            const int index = m_ActiveMembers[(size_t)k];
            if (!m_Links[(size_t)index].link)
                AdjustHeight(m_Members[(size_t)index].position);
        }
}

void AgentCrowd::HandleOffMeshLinks()
{
    const float dt = m_TimeStep;
    for (int index : m_ActiveMembers)
    {
        CrowdMember& m = m_Members[(size_t)index];
        LinkTraversal& t = m_Links[(size_t)index];
        if (!t.link && (m.moveState == kMoveWalking || m.moveState == kMoveWaitingAtLink))
        {
            const int last = m.cornerCount - 1;
            bool near = false;
            if (last >= 0 && (m.cornerFlags[last] & kStraightPathOffMeshConnection))
            {
                const float d2 = DistanceSqrXZ(m.position, m.cornerPoints[last]);
                const float r = 2.25f * m.params.radius;
                near = d2 < r * r || d2 < dt * dt * SqrMagnitude(m.velocity);
            }
            if (!near)
            {
                if (m.moveState == kMoveWaitingAtLink)
                    m.moveState = kMoveWalking;
            }
            else
            {
                m.moveState = kMoveWaitingAtLink;
                const NavMeshPolyRef link = m.cornerPolys[last];
                if (!m_LinksInUse.count(link))
                {
                    Vector3f start, end;
                    if (!m.corridor.TraverseOffMeshConnection(link, m.position, start, end))
                        m.corridor.flags &= (uint8_t)~kCorridorValid;
                    else
                    {
                        m_LinksInUse.insert(link);
                        t.startPosition = m.position;
                        t.startPoint = m.cornerPoints[last];
                        t.endPoint = end;
                        t.link = link;
                        t.progress = 0.0f;
                        t.length = Distance(t.startPoint, t.endPoint);
                        m.moveState = kMoveOnLink;
                        m.cornerCount = 0;
                        m.neighbourCount = 0;
                    }
                }
            }
        }
        if (!t.link || (m.flags & kMemberStopped) || !(m.params.updateFlags & kCrowdAutoTraverseLinks))
            continue;
        t.progress += 2.0f * m.params.maxSpeed * dt;
        const float A = std::min(0.15f * t.length, 2.25f * m.params.radius);
        Vector3f direction;
        if (t.progress < A)
        {
            m.position = Lerp(t.startPosition, t.startPoint, A > 0.0f ? t.progress / A : 1.0f);
            direction = t.startPoint - t.startPosition;
        }
        else if (t.progress < t.length)
        {
            const float span = t.length - A;
            m.position = Lerp(t.startPoint, t.endPoint, span > 0.0f ? (t.progress - A) / span : 1.0f);
            direction = t.endPoint - t.startPoint;
        }
        else
        {
            m_LinksInUse.erase(t.link);
            t.link = 0;
            m.moveState = kMoveWalking;
            m.remainingDistance = -1.0f;
            const float span = t.length - A;
            const Vector3f p = Lerp(t.startPoint, t.endPoint, span > 0.0f ? (t.progress - A) / span : 1.0f);
            m.corridor.MovePosition(*m_MainQuery, m_Filters[(size_t)index], p);
            m.position = m.corridor.position;
            direction = m.position - t.endPoint;
        }
        direction = NormalizeOrKeep(direction);
        m.velocity = direction * m.params.maxSpeed;
        m.avoidanceVelocity = m.velocity;
    }
}

void AgentCrowd::DisplacementVelocityStep(int, const Range& range)
{
    const float inv = m_TimeStep != 0.0f ? 1.0f / m_TimeStep : 0.0f;
    for (int k = range.begin; k < range.end; ++k)
    {
        CrowdMember& m = m_Members[(size_t)m_ActiveMembers[(size_t)k]];
        m.displacementVelocity = (m.position - m.displacementVelocity) * inv;
    }
}

} // namespace Nav
