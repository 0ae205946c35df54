// The agent's path and link operations: handing paths to the crowd member and copying them back, sampling
// along the corners ahead, the off-mesh link being crossed (switching it, describing it), the owner and
// area mask under the member, and fitting the agent's size to its renderers.
#include "Modules/AI/Components/NavMeshAgent.h"

#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshProjectSettings.h"
#include "Modules/AI/Components/OffMeshLink.h"
#include "Modules/AI/Crowd/AgentCrowd.h"
#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/NavMesh/NavMeshBuildSettings.h"
#include "Modules/AI/NavMesh/NavMeshQuery.h"
#include "Modules/AI/NavMesh/QueryFilter.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Transform/RendererBounds.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace Nav
{
namespace
{
const NavMesh* CurrentMesh()
{
    const NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetInternalNavMesh() : nullptr;
}

// The connection's record as a script sees it, with the given end points.
OffMeshLinkInfo DescribeLink(const OffMeshConnection& connection, const Vector3f& start, const Vector3f& end)
{
    OffMeshLinkInfo info;
    info.valid = 1;
    info.activated = connection.flags != 0;
    info.ownerInstanceID = connection.userID;
    info.linkType = connection.linkType;
    info.start = start;
    info.end = end;
    return info;
}
} // namespace

Vector3f NavMeshAgent::GetPathEndPosition() const
{
    if (const CrowdMember* m = Member())
        return m->corridor.target;
    return const_cast<NavMeshAgent*>(this)->GetNextPosition();
}

void NavMeshAgent::SetNextPosition(const Vector3f& position)
{
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    if (!crowd)
        return;
    SynchronizeSimulationIfMoved();
    crowd->MoveAgent(m_CrowdHandle, 0, position - crowd->GetUpAxis(m_CrowdHandle) * BaseOffsetScaled());
    if (GetUpdatePosition())
        SetPositionFromSimulation();
}

bool NavMeshAgent::SetPath(const NavMeshPath& path)
{
    if (!RequireCrowd("SetPath"))
        return false;
    SynchronizeSimulationIfMoved();
    AgentCrowd* crowd = Crowd();
    if (path.status == 2 || path.polygons.empty())
    {
        crowd->ResetPath(m_CrowdHandle);
        return false;
    }
    crowd->SetPath(m_CrowdHandle, path.sourcePosition, path.targetPosition, path.polygons.data(),
                   (int)path.polygons.size(), path.status == 1);
    const CrowdMember* m = crowd->GetAgent(m_CrowdHandle);
    return m && m->corridor.Last() == path.polygons.back();
}

void NavMeshAgent::CopyPathTo(NavMeshPath& path) const
{
    const CrowdMember* m = Member();
    if (!m)
    {
        path.polygons.clear();
        path.status = 2;
        return;
    }
    path.polygons.assign(m->corridor.path.begin(), m->corridor.path.end());
    path.sourcePosition = m->corridor.position;
    path.targetPosition = m->corridor.target;
    path.status = GetPathStatus();
}

bool NavMeshAgent::SamplePathPosition(uint32_t areaMask, float maxDistance, NavMeshHit& hit)
{
    if (!RequireCrowd("SamplePathPosition"))
        return false;
    SynchronizeSimulationIfMoved();
    AgentCrowd* crowd = Crowd();
    const CrowdMember* m = crowd->GetAgent(m_CrowdHandle);
    const NavMesh* mesh = CurrentMesh();
    bool result;
    if (!(maxDistance > 0.0f) || m->cornerCount == 0 || !mesh)
    {
        hit.position = m->position;
        hit.normal = Vector3f::zero;
        hit.distance = 0.0f;
        result = false;
    }
    else
    {
        QueryFilter filter = *crowd->GetAgentFilter(m_CrowdHandle);
        filter.SetAreaMask(filter.GetAreaMask() & areaMask);
        if (!filter.PassFilter(mesh->GetPolyFlags(m->corridor.First())))
        {
            hit.position = m->corridor.position;
            hit.normal = Vector3f::zero;
            hit.distance = 0.0f;
            result = true;
        }
        else
        {
            // Segment by segment along the corners; each one is checked with a ray cast.
            result = false;
            Vector3f from = m->corridor.position;
            float travelled = 0.0f;
            for (int i = 0; i < m->cornerCount; ++i)
            {
                Vector3f to = m->cornerPoints[i];
                const float length = Magnitude(to - from);
                const bool cut = length >= maxDistance - travelled;
                if (cut)
                    to = length > 0.0f ? from + (to - from) * ((maxDistance - travelled) / length) : from;
                if (GetNavMeshManager()->Raycast(hit, from, to, filter))
                {
                    hit.distance += travelled;
                    result = true;
                    break;
                }
                if (cut)
                {
                    hit.distance = maxDistance;
                    break;
                }
                travelled += length;
                from = to;
            }
        }
    }
    hit.mask = (int32_t)GetCurrentPolygonMask();
    hit.hit = result;
    return result;
}

void NavMeshAgent::ActivateCurrentOffMeshLink(bool activated)
{
    NavMeshManager* manager = GetNavMeshManager();
    const NavMesh* mesh = CurrentMesh();
    if (!manager || !mesh)
        return;
    // Switching off needs the link being crossed; switching on also reaches a link this agent switched
    // off before, after it has left it.
    if (!activated)
    {
        if (!IsOnOffMeshLink())
            return;
        m_RememberedLink = GetCurrentOffMeshLink();
        int32_t owner = 0;
        mesh->GetOffMeshConnectionUserId(m_RememberedLink, owner);
        m_RememberedLinkOwner = owner;
    }
    else if (!IsOnOffMeshLink() && m_RememberedLink == 0 && m_RememberedLinkOwner == 0)
        return;
    OffMeshLink* component = m_RememberedLinkOwner != 0
                                 ? ObjectDynamicCast<OffMeshLink>(Object::IDToPointer(m_RememberedLinkOwner))
                                 : nullptr;
    if (component)
        component->SetActivated(activated);
    else if (m_RememberedLink != 0)
        manager->SetOffMeshLinkActivated(m_RememberedLink, activated);
    if (activated)
    {
        m_RememberedLink = 0;
        m_RememberedLinkOwner = 0;
    }
}

OffMeshLinkInfo NavMeshAgent::GetCurrentOffMeshLinkData() const
{
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    const LinkTraversal* traversal =
        crowd && IsOnOffMeshLink() ? crowd->GetLinkTraversal(m_CrowdHandle) : nullptr;
    const NavMesh* mesh = CurrentMesh();
    const OffMeshConnection* connection =
        traversal && mesh ? mesh->GetOffMeshConnectionByRef(traversal->link) : nullptr;
    return connection ? DescribeLink(*connection, traversal->startPoint, traversal->endPoint)
                      : OffMeshLinkInfo();
}

OffMeshLinkInfo NavMeshAgent::GetNextOffMeshLinkData() const
{
    const CrowdMember* m = Member();
    const NavMesh* mesh = CurrentMesh();
    if (!m || !mesh || !m->corridor.IsValid() || m->corridor.path.size() < 2)
        return OffMeshLinkInfo();
    const std::vector<NavMeshPolyRef>& path = m->corridor.path;
    for (size_t i = 1; i < path.size(); ++i)
    {
        if (!IsOffMeshRef(path[i]))
            continue;
        const OffMeshConnection* connection = mesh->GetOffMeshConnectionByRef(path[i]);
        if (!connection)
            return OffMeshLinkInfo();
        const NavMeshPolyRef before = path[i - 1];
        const NavMeshPolyRef after = i + 1 < path.size() ? path[i + 1] : 0;
        Vector3f start, end;
        NavMeshStatus status;
        if (connection->width > 0.0f)
        {
            // A wide link is crossed where the agent meets it: at the corner that starts the link, or
            // from where the member stands.
            Vector3f crossing = m->position;
            for (int c = 0; c < m->cornerCount; ++c)
                if (m->cornerFlags[c] & kStraightPathOffMeshConnection)
                {
                    crossing = m->cornerPoints[c];
                    break;
                }
            status = mesh->GetOffMeshConnectionEndPointsAt(before, path[i], after, crossing, start, end);
        }
        else
            status = mesh->GetOffMeshConnectionEndPoints(before, path[i], start, end);
        return NavMeshStatusSucceed(status) ? DescribeLink(*connection, start, end) : OffMeshLinkInfo();
    }
    return OffMeshLinkInfo();
}

Object* NavMeshAgent::GetOwner() const
{
    const CrowdMember* m = Member();
    const NavMeshManager* manager = GetNavMeshManager();
    if (!m || !manager)
        return nullptr;
    const NavMeshPolyRef polygon = IsOnOffMeshLink() ? GetCurrentOffMeshLink() : m->corridor.First();
    const int32_t owner = manager->GetPolygonOwner(polygon);
    return owner != 0 ? Object::IDToPointer(owner) : nullptr;
}

uint32_t NavMeshAgent::GetCurrentPolygonMask() const
{
    const CrowdMember* m = Member();
    const NavMesh* mesh = CurrentMesh();
    if (!m || !mesh)
        return 0;
    const NavMeshPolyRef polygon = IsOnOffMeshLink() ? GetCurrentOffMeshLink() : m->corridor.First();
    return polygon != 0 ? mesh->GetPolyFlags(polygon) : 0;
}

Vector3f NavMeshAgent::GetUpAxis() const
{
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    return crowd ? crowd->GetUpAxis(m_CrowdHandle) : Vector3f(0, 1, 0);
}

NavMeshPolyRef NavMeshAgent::GetCurrentOffMeshLink() const
{
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    const LinkTraversal* traversal =
        crowd && IsOnOffMeshLink() ? crowd->GetLinkTraversal(m_CrowdHandle) : nullptr;
    return traversal ? traversal->link : 0;
}

void NavMeshAgent::SetCurrentOffMeshLink(NavMeshPolyRef link)
{
    if (AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr)
        crowd->SetCurrentLink(m_CrowdHandle, link);
}

void NavMeshAgent::FitToBounds()
{
    AABB bounds;
    if (GetGameObjectPtr() && GetGameObjectRendererBounds(GetGameObject(), bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
        SetBaseOffset(c.y + e.y);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
        SetBaseOffset(0.0f);
    }

    // The agent type whose size is nearest the scaled size, the first on ties.
    const NavMeshProjectSettings* settings = GetNavMeshProjectSettingsIfExists();
    if (!settings || settings->GetSettingsCount() == 0)
    {
        SetAgentTypeID(0);
        return;
    }
    const CrowdMemberParams scaled = MakeCrowdParams();
    int32_t best = 0;
    float bestScore = INFINITY;
    for (int32_t i = 0; i < settings->GetSettingsCount(); ++i)
    {
        const NavMeshBuildSettings* type = settings->GetSettingsByIndex(i);
        const float dr = type->agentRadius - scaled.radius;
        const float score = dr * dr + std::fabs(type->agentHeight - scaled.height);
        if (score < bestScore)
        {
            bestScore = score;
            best = type->agentTypeID;
        }
    }
    SetAgentTypeID(best);
}

} // namespace Nav
