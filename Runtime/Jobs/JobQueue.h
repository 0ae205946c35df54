#pragma once
// A lock-free job queue with its worker threads. Jobs are scheduled in groups; each group hands out a
// JobFence, may depend on another group's fence, and whoever waits on a fence runs queued jobs while it
// waits (only the main thread ever blocks, on its own semaphore, when there is nothing to run).
//
// Ready jobs sit on one lock-free stack; groups kicked without kJobScheduleImmediate wait in a pending
// queue until a worker (or a waiter) starts them. A group whose dependency is still pending starts that
// dependency's chain from its root; a group whose dependency runs hangs its jobs on it, and they become
// ready when it completes. Groups and job nodes come from process-wide free lists, so steady-state
// scheduling allocates nothing.
//
// Contention on the ready stack's head is what limits throughput of small jobs: workers that find
// nothing watch the queue for a while (one closely, the others now and then) instead of sleeping at
// once, a single new job is not announced to a watching worker, and while many jobs of few groups are
// queued, threads take runs of consecutive jobs of one group at a time.
//
// The engine's queue is the job system's (Runtime/Jobs/JobSystem.h); the background worker has its own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/CountingSemaphore.h"

class AtomicStack;
class AtomicQueue;
struct AtomicNode;
class Thread;
struct JobNode;

class JobQueue
{
public:
    enum QuitMode : int
    {
        kRunning = 0,
        kQuitAtOnce = 1,   // workers leave after their current job; queued work is abandoned
        kQuitWhenIdle = 2, // workers leave once they find no work
    };

    // Starts threadCount workers (0 is allowed: waiters then run every job themselves), each named
    // threadName, with a temporary allocator of tempAllocatorSize bytes and the given priority. The
    // names are not copied.
    JobQueue(int threadCount, size_t tempAllocatorSize, const char* name, const char* threadName,
             int priority = 2);
    // Stops at once when still running, frees what it still holds. Groups of this queue that never ran
    // (their jobs are dropped) are marked complete: their fences read as done.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Scheduling. A fence that still holds a group is waited for first. Without a depends-on group the
    // new group depends on the queue's always-complete group, or on nothing with kJobScheduleIndependent.
    void ScheduleJob(JobFence& fence, JobFunction function, void* userData, int flags = kJobScheduleDefault);
    void ScheduleJobDepends(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn,
                            int flags = kJobScheduleDefault);
    // function(userData, i) for i in 0..count-1; completion(userData), when given, runs once after all of
    // them on the thread that finished the last one. A count of 0 clears the fence and calls nothing.
    void ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                            JobFunction completion = nullptr, int flags = kJobScheduleDefault);
    void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                                   JobFunction completion, const JobFence& dependsOn,
                                   int flags = kJobScheduleDefault);
    // One group of different jobs; a count of 0 does nothing (the fence keeps what it held).
    void ScheduleMultipleJobs(JobFence& fence, const JobInfo* jobs, unsigned count, const JobFence& dependsOn,
                              int flags = kJobScheduleDefault);

    // Waits until the fence's group is complete, running queued jobs meanwhile, and clears the fence.
    static void SyncFence(JobFence& fence);
    static bool IsFenceDone(const JobFence& fence);

    // Executes one ready job, or else starts one pending group; false when there was nothing.
    bool ExecuteOneJob();

    // Stops the workers (nothing when already stopping) and joins them. Jobs scheduled later run only
    // on threads that wait for them.
    void Stop(QuitMode mode);

    int GetThreadCount() const { return m_ThreadCount; }
    const char* GetName() const { return m_Name; }
    const char* GetThreadName() const { return m_ThreadName; }
    Thread* GetWorker(int index) const;
    const JobFence& GetNoDependency() const { return m_NoDependency; }
    int GetQuitMode() const { return m_QuitMode.load(std::memory_order_acquire); }
    // Jobs kicked and not yet started.
    int GetQueuedJobCount() const;
    int GetActiveWorkerCount() const { return m_ActiveWorkers.load(std::memory_order_relaxed); }

    // The pieces the batch dispatcher builds on. A created group is filled but not yet kicked.
    JobGroup* CreateSingleJobGroup(JobFunction function, void* userData, const JobFence& dependsOn, int flags);
    // Null for a count of 0.
    JobGroup* CreateForEachJobGroup(JobForEachFunction function, void* userData, unsigned count,
                                    JobFunction completion, const JobFence& dependsOn, int flags);
    // The fence of a created group before it is kicked, so that other groups can depend on it. The
    // group is then held: nothing recycles it before KickGroup or KickBatch has handed it over.
    JobFence GetFenceBeforeKick(JobGroup* group);
    // Hands a filled group over: with kJobScheduleImmediate its jobs become ready at once (or hang on
    // its dependency), else it joins the pending queue. A group already started by a waiter or by a
    // dependant stays where it is. Returns the group's fence.
    JobFence KickGroup(JobGroup* group, int flags);
    // Holds a created group for a batch (it will go through the pending queue) and counts its jobs as
    // queued. Returns its fence and its job count.
    JobFence PrepareBatchGroup(JobGroup* group, unsigned& jobCount);
    // Links a prepared group after another through their companion nodes.
    static void LinkBatchGroups(JobGroup* previous, JobGroup* next);
    // Enqueues prepared groups, linked first..last, in one step and wakes min(threadCount, jobCount)
    // workers.
    void KickBatch(JobGroup* first, JobGroup* last, unsigned jobCount);
    void WakeWorkers(unsigned jobCount);

    // Tests: called when a thread that popped a ready job is about to take the following jobs of its
    // group as a run, before it takes the rest of the ready stack. Other threads may change the stack in
    // that window; a hook can force such an interleaving. Null (the default) for none.
    typedef void (*JobRunHook)(JobQueue& queue, JobNode* popped);
    static void SetRunHookForTests(JobRunHook hook);

private:
    JobGroup* CreateGroup(unsigned jobCount, const JobFence& dependsOn, int flags);
    static void PublishPendingChain(JobGroup* group);
    static void* WorkerEntry(void* self);
    void WorkerLoop();
    bool DispatchOnePendingGroup();
    bool SpinForWork();
    bool HasWork() const;
    bool IsRealDependency(const JobGroup* dependency) const;
    static int StartGroup(JobGroup* group, AtomicNode* head, uint64_t version, bool releaseHold);
    static void AttachChain(JobGroup* owner, JobNode* first, JobNode* last);
    static bool ExecuteRun(JobNode* first, unsigned count, bool releaseHold);
    JobNode* TakeReadyJobs(unsigned& count);
    void PushReadyChains(JobNode* first, JobNode* last, unsigned chainCount);
    static void ReleaseHold(JobGroup* group);
    static void ReleaseDependants(JobNode* dependants);
    static void WaitForGroup(JobGroup* group, uint32_t fenceVersion, bool mayBlock);
    static bool WatchBeforeBlocking(JobGroup* group, uint64_t runningVersion);
    static bool DropPendingGroup(JobGroup* group, AtomicNode* head, uint64_t version);
    void DrainAfterStop();

    AtomicStack* m_ReadyJobs;
    AtomicQueue* m_PendingGroups;
    JobFence m_NoDependency;
    int m_ThreadCount;
    Thread* m_Workers;
    CountingSemaphore m_WakeSemaphore;
    // Jobs kicked and jobs started: the queued count is their difference. Two counters on lines of
    // their own, so that scheduling and executing threads do not write the same line for every job.
    alignas(64) std::atomic<uint32_t> m_KickedJobCount;
    alignas(64) std::atomic<uint32_t> m_StartedJobCount;
    alignas(64) std::atomic<int32_t> m_SpinningWorkers;
    // Chains pushed onto the ready stack and chains whose last node was taken: their difference says
    // how many chains the stack holds.
    alignas(64) std::atomic<uint32_t> m_PushedChainCount;
    alignas(64) std::atomic<uint32_t> m_FinishedChainCount;
    std::atomic<int32_t> m_ActiveWorkers;
    std::atomic<int32_t> m_QuitMode;
    const char* m_Name;
    const char* m_ThreadName;
};

// Worker count of the job system for a machine with this many processors: one fewer than the
// processors, within 1..128.
int ComputeJobWorkerCount(int processorCount);
