#pragma once
// Asynchronous run-time builds: each request is an operation whose preparation runs on the "NavMesh
// Builder" thread, whose tiles are built on the job system, and whose result is applied on the main thread
// by the per-frame update.
#include "Modules/AI/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Loading/AsyncOperation.h"

#include <atomic>
#include <vector>

class JobQueue;

namespace Nav
{

class NavMeshBuildOperation : public AsyncOperation
{
  public:
    // Initialises its builder at once with the sources and the target's placement (calling thread).
    NavMeshBuildOperation(MemLabelId label, NavMeshBuildTarget* target, const NavMeshBuildSettings& settings,
                          const NavMeshBuildSource* sources, int count, const MinMaxAABB& localBounds,
                          NavMeshSourceGeometry* geometry);
    ~NavMeshBuildOperation() override;

    bool IsDone() const override { return m_done; }
    float GetProgress() const override;

  private:
    friend class NavMeshBuildManager;
    static void Execute(void* userData);
    void DestroyBuilder();

    NavMeshBuildTarget* m_target;
    NavMeshBuildSettings m_settings;
    RuntimeNavMeshBuilder* m_builder;
    MinMaxAABB m_bounds;
    std::vector<Hash128> m_existingHashes;
    JobFence m_fence;
    std::atomic<bool> m_jobFinished{false};
    bool m_done = false;
};

class NavMeshBuildManager
{
  public:
    NavMeshBuildManager() = default;
    ~NavMeshBuildManager();
    NavMeshBuildManager(const NavMeshBuildManager&) = delete;
    NavMeshBuildManager& operator=(const NavMeshBuildManager&) = delete;

    // Cancels the pending operations of the same target, keeps a reference and queues the preparation.
    void ExecuteAsync(NavMeshBuildOperation* operation);
    // Main thread, once per frame: applies and completes the finished operations in submission order.
    void Update();
    // Cancels every pending operation of target; they complete at the next update without a result.
    void Cancel(const NavMeshBuildTarget* target);

    // Waits (helping to run jobs) until every pending operation's preparation and tile jobs have ended,
    // so that the next Update completes them all.
    void Sync();
    size_t PendingCount() const { return m_pending.size(); }

  private:
    void CancelOperation(NavMeshBuildOperation& operation);

    JobQueue* m_queue = nullptr;
    std::vector<NavMeshBuildOperation*> m_pending;
};

// Allocates an operation and hands it to the manager; the caller holds the returned reference.
NavMeshBuildOperation* UpdateNavMeshDataAsync(NavMeshBuildManager& manager, NavMeshBuildTarget& target,
                                              const NavMeshBuildSettings& settings,
                                              const NavMeshBuildSource* sources, int count,
                                              const MinMaxAABB& localBounds, NavMeshSourceGeometry* geometry);

} // namespace Nav
