#pragma once
// A lock-free job queue with its worker threads. Jobs are scheduled in groups; each group hands out a
// JobFence, may depend on another group's fence, and whoever waits on a fence runs queued jobs while it
// waits (only the main thread ever blocks, on its own semaphore, when there is nothing to run).
//
// Ready jobs sit in per-thread deques (JobQueueSlots.h): a thread pushes the chains it makes ready onto
// its own deque and takes its newest chain back from there, while idle threads steal the oldest chains
// of others; a thread without a slot of its own uses the queue's shared ready stack. Groups kicked
// without kJobScheduleImmediate wait in a pending queue until a worker (or a waiter) starts them. A
// group whose dependency is still pending starts that dependency's chain from its root; a group whose
// dependency runs hangs its jobs on it, and they become ready when it completes. Groups and job nodes
// come from process-wide free lists, so steady-state scheduling allocates nothing.
//
// Workers that find nothing watch the queue for a while (one closely, the others now and then) instead
// of sleeping at once, a single new job is not announced to a watching worker, and a thread that takes
// a long chain of one group runs a share of it at once and leaves the rest to be stolen.
//
// The engine's queue is the job system's (Runtime/Jobs/JobSystem.h); the background worker has its own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueueSlots.h"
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

private:
    // Fills job i of a new group (function, user data, flags) from the context.
    typedef void (*JobNodeFiller)(JobNode* node, unsigned index, const void* context);
    JobGroup* CreateGroup(unsigned jobCount, const JobFence& dependsOn, int flags, JobNodeFiller fill = nullptr,
                          const void* context = nullptr);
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
    JobNode* StealReadyChain(const JobQueueSlot* own);
    void PushReadyChains(JobNode* first, JobNode* last);
    bool HasReadyJobs() const;
    JobQueueSlot* LocalSlot() { return JobQueueSlots::Local(m_Serial, m_Slots, m_ThreadCount, m_UsedSlots); }
    void CountKicked(uint32_t count);
    void CountStarted(uint32_t count);
    static void DropChain(JobNode* first);
    static void ReleaseHold(JobGroup* group);
    static void ReleaseDependants(JobNode* dependants);
    static void WaitForGroup(JobGroup* group, uint32_t fenceVersion, bool mayBlock);
    static bool WatchBeforeBlocking(JobGroup* group, uint64_t runningVersion);
    static bool DropPendingGroup(JobGroup* group, AtomicNode* head, uint64_t version);
    void DrainAfterStop();

    JobQueueSlot* m_Slots; // the workers' slots, then JobQueueSlots::kExternalSlotCount for other threads
    uint64_t m_Serial;
    AtomicStack* m_ReadyJobs; // threads without a slot
    AtomicQueue* m_PendingGroups;
    JobFence m_NoDependency;
    int m_ThreadCount;
    Thread* m_Workers;
    CountingSemaphore m_WakeSemaphore;
    // Jobs kicked and jobs started by threads without a slot (the slots count their own): the queued
    // count is the difference of the sums.
    alignas(64) std::atomic<uint32_t> m_KickedJobCount;
    alignas(64) std::atomic<uint32_t> m_StartedJobCount;
    alignas(64) std::atomic<int32_t> m_SpinningWorkers;
    // Slots in use: the workers' and every external slot up to the highest ever claimed.
    std::atomic<int32_t> m_UsedSlots;
    std::atomic<int32_t> m_NextWorkerSlot;
    std::atomic<int32_t> m_ActiveWorkers;
    std::atomic<int32_t> m_QuitMode;
    const char* m_Name;
    const char* m_ThreadName;
};

// Worker count of the job system for a machine with this many processors: one fewer than the
// processors, within 1..128.
int ComputeJobWorkerCount(int processorCount);
