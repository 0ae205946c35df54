#include "Modules/AI/Builder/NavMeshBuildManager.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Math/AABB.h"

#include <algorithm>

namespace Nav
{

namespace
{
constexpr size_t kBuilderTempAllocatorSize = 0x40000;
constexpr int kBuilderThreadPriority = 1;
} // namespace

NavMeshBuildOperation::NavMeshBuildOperation(MemLabelId label, NavMeshBuildTarget* target,
                                             const NavMeshBuildSettings& settings,
                                             const NavMeshBuildSource* sources, int count,
                                             const MinMaxAABB& localBounds, NavMeshSourceGeometry* geometry)
    : AsyncOperation(label), m_target(target), m_settings(settings), m_builder(new RuntimeNavMeshBuilder()),
      m_bounds(localBounds)
{
    m_builder->Initialize(sources, count, target ? target->GetPosition() : Vector3f::zero,
                          target ? target->GetRotation() : Quaternionf::identity(), geometry, localBounds);
}

NavMeshBuildOperation::~NavMeshBuildOperation()
{
    if (m_fence.HasGroup())
        SyncFence(m_fence);
    DestroyBuilder();
}

void NavMeshBuildOperation::DestroyBuilder()
{
    delete m_builder; // waits for its tile jobs
    m_builder = nullptr;
}

float NavMeshBuildOperation::GetProgress() const
{
    if (m_done)
        return 1.0f;
    if (!m_builder || !m_jobFinished.load())
        return 0.0f;
    return m_builder->Progress();
}

void NavMeshBuildOperation::Execute(void* userData)
{
    NavMeshBuildOperation& op = *static_cast<NavMeshBuildOperation*>(userData);
    if (op.m_target)
    {
        NavMeshBuildSettings validated;
        ValidateBuildSettings(validated, nullptr, op.m_settings, AABB(op.m_bounds));
        op.m_settings = validated;
        op.m_builder->ScheduleBuild(validated, op.m_bounds, op.m_existingHashes);
    }
    op.m_jobFinished.store(true);
}

NavMeshBuildManager::~NavMeshBuildManager()
{
    for (NavMeshBuildOperation* op : m_pending)
    {
        if (op->m_fence.HasGroup())
            SyncFence(op->m_fence);
        op->Release();
    }
    m_pending.clear();
    delete m_queue;
}

void NavMeshBuildManager::ExecuteAsync(NavMeshBuildOperation* operation)
{
    if (!m_queue)
        m_queue = new JobQueue(1, kBuilderTempAllocatorSize, "NavMesh Builder", "NavMesh Builder",
                               kBuilderThreadPriority);
    for (NavMeshBuildOperation* op : m_pending)
        if (op->m_target && op->m_target == operation->m_target)
            CancelOperation(*op);
    operation->Retain();
    m_pending.push_back(operation);
    // The tile hashes of the target are read here, on the main thread, for the preparation to compare with.
    operation->m_existingHashes.clear();
    if (operation->m_target)
        operation->m_target->GetTileHashes(operation->m_existingHashes);
    if (operation->m_fence.HasGroup())
        SyncFence(operation->m_fence);
    m_queue->ScheduleJob(operation->m_fence, NavMeshBuildOperation::Execute, operation);
}

void NavMeshBuildManager::CancelOperation(NavMeshBuildOperation& op)
{
    if (op.m_fence.HasGroup())
        SyncFence(op.m_fence);
    if (op.m_builder)
    {
        op.m_builder->Cancel();
        op.m_builder->Wait();
    }
    op.m_target = nullptr;
}

void NavMeshBuildManager::Cancel(const NavMeshBuildTarget* target)
{
    for (NavMeshBuildOperation* op : m_pending)
        if (op->m_target && op->m_target == target)
            CancelOperation(*op);
}

void NavMeshBuildManager::Sync()
{
    for (NavMeshBuildOperation* op : m_pending)
    {
        if (op->m_fence.HasGroup())
            SyncFence(op->m_fence);
        if (op->m_builder)
            op->m_builder->Wait();
    }
}

void NavMeshBuildManager::Update()
{
    std::vector<NavMeshBuildOperation*> finished;
    std::vector<NavMeshBuildOperation*> waiting;
    for (NavMeshBuildOperation* op : m_pending)
    {
        const bool ready = op->m_jobFinished.load() && (!op->m_builder || op->m_builder->TileJobsDone());
        (ready ? finished : waiting).push_back(op);
    }
    m_pending.swap(waiting);
    for (NavMeshBuildOperation* op : finished)
    {
        if (op->m_fence.HasGroup())
            SyncFence(op->m_fence);
        if (op->m_target && op->m_builder)
            op->m_builder->Apply(*op->m_target, op->m_bounds);
        op->DestroyBuilder();
        op->m_done = true;
        op->NotifyCompletion();
        op->Release();
    }
}

NavMeshBuildOperation* UpdateNavMeshDataAsync(NavMeshBuildManager& manager, NavMeshBuildTarget& target,
                                              const NavMeshBuildSettings& settings,
                                              const NavMeshBuildSource* sources, int count,
                                              const MinMaxAABB& localBounds, NavMeshSourceGeometry* geometry)
{
    NavMeshBuildOperation* op = VELMO_NEW(NavMeshBuildOperation, kMemAI)(kMemAI, &target, settings, sources,
                                                                         count, localBounds, geometry);
    manager.ExecuteAsync(op);
    return op;
}

} // namespace Nav
