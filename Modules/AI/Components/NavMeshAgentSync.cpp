// The manager's agent frame: transforms moved by others are pushed into the crowd, the crowd steps, and
// its results are written back to the agents' transforms. Obstacles that do not carve avoid as crowd
// obstacles.
#include "Modules/AI/Components/NavMeshAgent.h"
#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Modules/AI/Crowd/AgentCrowd.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace Nav
{

void NavMeshManager::SetAvoidancePredictionTime(float t)
{
    m_AvoidancePredictionTime = t > 0.0f ? t : 0.0f;
    if (m_Crowd)
        m_Crowd->SetAvoidancePredictionTime(m_AvoidancePredictionTime);
}

void NavMeshManager::SetPathfindingIterationsPerFrame(int32_t n)
{
    m_PathfindingIterationsPerFrame = n > 0 ? n : 0;
    if (m_Crowd)
        m_Crowd->SetPathIterationsPerFrame(m_PathfindingIterationsPerFrame);
}

void NavMeshManager::RetryAddToCrowd()
{
    for (size_t i = 0; i < m_Agents.size(); ++i)
        if (m_Agents[i]->GetCrowdHandle() == 0)
            m_Agents[i]->AddToCrowdSystem();
}

namespace
{
NavMeshAgent* AgentOf(const TransformAccess& access)
{
    Transform* transform = access.hierarchy->m_Transforms[access.index];
    GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
    return gameObject ? gameObject->QueryComponent<NavMeshAgent>() : nullptr;
}

struct MoveJobData
{
    const dynamic_array<NavMeshAgent*>* agents;
    int count;
    int jobs;
};

struct WriteTarget
{
    NavMeshAgent* agent;
    TransformHierarchy* hierarchy;
    bool changed;
};

struct WriteJobData
{
    dynamic_array<WriteTarget>* targets;
    size_t starts[kCrowdJobSearchObjects + 1];
    int jobs;
    float deltaTime;
};

void WriteAgentsJob(void* userData, unsigned job)
{
    WriteJobData& data = *static_cast<WriteJobData*>(userData);
    for (size_t i = data.starts[job]; i < data.starts[job + 1]; ++i)
        (*data.targets)[i].changed = (*data.targets)[i].agent->UpdateTransformFromSimulation(data.deltaTime);
}

void MoveAgentsJob(void* userData, unsigned job)
{
    const MoveJobData& data = *static_cast<const MoveJobData*>(userData);
    const int begin = (int)((int64_t)data.count * job / data.jobs);
    const int end = (int)((int64_t)data.count * (job + 1) / data.jobs);
    for (int i = begin; i < end; ++i)
        (*data.agents)[(size_t)i]->SyncAgentTransformNow((int)job);
}
} // namespace

void NavMeshManager::ApplyMovedAgentTransforms()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    if (NavMeshAgent::MoveInterest() >= 0)
    {
        dispatch.GetChangedTransforms(uint64_t(1) << NavMeshAgent::MoveInterest(), changed);
        dynamic_array<NavMeshAgent*> moved(kMemTempAlloc);
        for (const TransformAccess& access : changed)
            if (NavMeshAgent* agent = AgentOf(access);
                agent && agent->GetCrowdHandle() && agent->GetUpdatePosition())
                moved.push_back(agent);
        if (!moved.empty())
        {
            // Each job moves its own members with its own search object of the crowd.
            MoveJobData data{&moved, (int)moved.size(),
                             std::min((int)moved.size() / 10 + 1, kCrowdJobSearchObjects)};
            JobFence fence;
            ScheduleJobForEach(fence, MoveAgentsJob, &data, (unsigned)data.jobs);
            SyncFence(fence);
        }
    }
    if (NavMeshAgent::ScaleInterest() >= 0)
    {
        dispatch.GetChangedTransforms(uint64_t(1) << NavMeshAgent::ScaleInterest(), changed);
        for (const TransformAccess& access : changed)
            if (NavMeshAgent* agent = AgentOf(access))
                agent->UpdateActiveAgentParameters();
    }
}

void NavMeshManager::WriteAgentTransforms(float deltaTime)
{
    // Agents grouped by transform hierarchy; each job writes whole groups, so no two jobs touch one
    // hierarchy. The hierarchies that changed are queued with the dispatch afterwards, on this thread.
    dynamic_array<WriteTarget> targets(kMemTempAlloc);
    targets.reserve(m_Agents.size());
    for (size_t i = 0; i < m_Agents.size(); ++i)
        if (Transform* transform = m_Agents[i]->GetCrowdHandle() ? m_Agents[i]->GetTransformPtr() : nullptr)
            targets.push_back(WriteTarget{m_Agents[i], transform->GetTransformAccess().hierarchy, false});
    if (targets.empty())
        return;
    std::stable_sort(targets.begin(), targets.end(),
                     [](const WriteTarget& a, const WriteTarget& b)
                     { return std::less<const TransformHierarchy*>()(a.hierarchy, b.hierarchy); });
    WriteJobData data{&targets, {}, 0, deltaTime};
    const int wanted = std::min((int)targets.size() / 10 + 1, kCrowdJobSearchObjects);
    data.starts[0] = 0;
    for (int job = 1; job < wanted; ++job)
    {
        size_t start = targets.size() * (size_t)job / (size_t)wanted;
        while (start < targets.size() && start > data.starts[data.jobs] &&
               targets[start].hierarchy == targets[start - 1].hierarchy)
            ++start;
        if (start > data.starts[data.jobs] && start < targets.size())
            data.starts[++data.jobs] = start;
    }
    data.starts[++data.jobs] = targets.size();
    JobFence fence;
    ScheduleJobForEach(fence, WriteAgentsJob, &data, (unsigned)data.jobs);
    SyncFence(fence);
    bool groupChanged = false;
    for (size_t i = 0; i < targets.size(); ++i)
    {
        groupChanged |= targets[i].changed;
        const bool groupEnds = i + 1 == targets.size() || targets[i + 1].hierarchy != targets[i].hierarchy;
        if (groupEnds && std::exchange(groupChanged, false))
            TransformHierarchy::QueueChanged(*targets[i].hierarchy);
    }
    // What the crowd wrote is not a move to push back into the crowd next frame.
    if (NavMeshAgent::MoveInterest() >= 0)
    {
        dynamic_array<TransformAccess> written(kMemTempAlloc);
        GetTransformChangeDispatch().GetChangedTransforms(uint64_t(1) << NavMeshAgent::MoveInterest(),
                                                          written);
    }
}

void NavMeshManager::UpdateAgents(float deltaTime)
{
    if (deltaTime == 0.0f || m_Agents.empty() || !m_Crowd)
        return;
    ApplyMovedAgentTransforms();
    m_Crowd->Update(deltaTime);
    WriteAgentTransforms(deltaTime);
}

void NavMeshManager::UpdateObstacleAvoidance(NavMeshObstacle& obstacle)
{
    if (!m_Crowd)
        return;
    uint64_t& handle = obstacle.CrowdObstacleHandle();
    if (obstacle.GetCarving() && !obstacle.IsMoving())
    {
        if (handle)
            m_Crowd->RemoveObstacle(handle);
        handle = 0;
        return;
    }
    if (!handle)
        handle = m_Crowd->AddObstacle();
    Vector3f centre, x, y, z;
    obstacle.GetWorldCenterAndAxes(centre, x, y, z);
    m_Crowd->SetObstaclePositionVelocity(handle, centre, obstacle.GetVelocity());
    if (obstacle.GetShape() == kObstacleShapeCapsule)
        m_Crowd->SetObstacleCapsule(handle, obstacle.GetScaledExtents(), x, y, z);
    else
        m_Crowd->SetObstacleBox(handle, obstacle.GetScaledExtents(), x, y, z);
}

} // namespace Nav
