#include "Runtime/Jobs/JobQueue.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobFreeLists.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// The function of a waiter node: a thread blocked on its semaphore until the group completes.
void JobQueueWaiterMarker(void*)
{
}

// Idle rounds a worker yields (while there seem to be more queued jobs than awake workers) before it
// goes to sleep on the wake semaphore.
constexpr int kJobQueueIdleYields = 10;

constexpr size_t kJobQueueCacheLine = 64;

// Runs of jobs taken at once from a chain (see TakeReadyJobs): at most this share of what falls to each
// thread of the chain, so that the jobs left at the end spread over all threads.
constexpr unsigned kJobQueueRunShareDivisor = 8;
constexpr unsigned kJobQueueMaxRun = 512;
// Rounds of steal attempts over all slots while other thieves keep winning the race for entries.
constexpr int kJobQueueStealRounds = 8;
// The rest of a chain this short, once a thread took its run, goes back as single jobs, so that idle
// threads can take one each at once instead of handing the rest on from one thief to the next.
constexpr unsigned kJobQueueSplitLimit = 32;

// How long a worker that found no work keeps watching the queue (see SpinForWork). The first watcher
// looks after every pause and gives its processor away every kJobQueueEagerYieldEvery rounds; the
// others give it away between looks. On a busy machine a watcher must not hold a processor that a
// thread with work is waiting for.
constexpr int kJobQueueEagerSpinRounds = 4000;
constexpr int kJobQueueEagerYieldEvery = 64;
constexpr int kJobQueueCalmSpinRounds = 400;

inline void JobQueueCpuRelax()
{
#if defined(__x86_64__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

void JobQueueIdlePause(bool eager, int round)
{
    if (eager && (round + 1) % kJobQueueEagerYieldEvery != 0)
        JobQueueCpuRelax();
    else
        Thread::Sleep(0);
}

// The counters wrap around; their difference, taken in unsigned arithmetic, stays right.
inline int32_t JobQueueCounterDifference(const std::atomic<uint32_t>& added, const std::atomic<uint32_t>& removed)
{
    return static_cast<int32_t>(added.load(std::memory_order_relaxed) - removed.load(std::memory_order_relaxed));
}

// Node indices have 30 bits: a larger group is cut to that size, with an error.
unsigned JobQueueLimitJobCount(unsigned count)
{
    if (count <= kJobIndexMask + 1)
        return count;
    ErrorString("A job group cannot hold more than 2^30 jobs; the rest were not scheduled");
    return kJobIndexMask + 1;
}

inline AtomicNode* JobLink(JobNode* node)
{
    return node != nullptr ? &node->link : nullptr;
}

// The fence of a group filled at filledVersion: complete at filledVersion + 2, in this generation of the
// free lists.
JobFence MakeJobFence(JobGroup* group, uint64_t filledVersion)
{
    JobFence fence;
    fence.group = group;
    fence.version = static_cast<uint32_t>(filledVersion + 2);
    fence.generation = JobFreeLists::GetGeneration();
    return fence;
}

// Whether the fence names a group that still exists: the free lists it came from have not been freed
// since (a fence of an earlier generation reads as done).
inline bool NamesLiveJobGroup(const JobFence& fence)
{
    return fence.group != nullptr && fence.generation == JobFreeLists::GetGeneration();
}
} // namespace

int ComputeJobWorkerCount(int processorCount)
{
    return std::clamp(processorCount - 1, 1, 128);
}

JobQueue::JobQueue(int threadCount, size_t tempAllocatorSize, const char* name, const char* threadName, int priority)
    : m_Slots(nullptr)
    , m_Serial(0)
    , m_ReadyJobs(nullptr)
    , m_PendingGroups(nullptr)
    , m_ThreadCount(std::max(threadCount, 0))
    , m_Workers(nullptr)
    , m_WakeSemaphore(std::max(threadCount, 0), 0)
    , m_KickedJobCount(0)
    , m_StartedJobCount(0)
    , m_SpinningWorkers(0)
    , m_UsedSlots(std::max(threadCount, 0))
    , m_NextWorkerSlot(0)
    , m_ActiveWorkers(0)
    , m_QuitMode(kRunning)
    , m_Name(name)
    , m_ThreadName(threadName)
{
    JobFreeLists::Acquire();
    // The shared ready stack (threads without a slot of their own): its head on a cache line of its own.
    m_ReadyJobs = new (VELMO_MALLOC_ALIGNED(kMemThread, kJobQueueCacheLine, kJobQueueCacheLine)) AtomicStack();
    m_PendingGroups = CreateAtomicQueue(kMemThread);
    int slotCount = m_ThreadCount + JobQueueSlots::kExternalSlotCount;
    m_Slots = static_cast<JobQueueSlot*>(
        VELMO_MALLOC_ALIGNED(kMemThread, sizeof(JobQueueSlot) * slotCount, alignof(JobQueueSlot)));
    for (int i = 0; i < slotCount; ++i)
        new (&m_Slots[i]) JobQueueSlot();
    m_Serial = JobQueueSlots::Register(this);

    // The group that stands for "no dependency": empty and complete from the start, so that a fence or
    // a dependency naming it reads as done even where it is not recognised.
    JobGroup* none = CreateGroup(0, JobFence(), kJobScheduleIndependent);
    uint64_t version = none->jobs.GetVersion();
    none->jobs.Store(nullptr, version + 2);
    m_NoDependency = MakeJobFence(none, version);

    if (m_ThreadCount > 0)
    {
        m_Workers = static_cast<Thread*>(VELMO_MALLOC_ALIGNED(kMemThread, sizeof(Thread) * m_ThreadCount, alignof(Thread)));
        for (int i = 0; i < m_ThreadCount; ++i)
        {
            Thread* worker = new (&m_Workers[i]) Thread();
            worker->SetName(threadName);
            worker->SetTempAllocatorSize(tempAllocatorSize);
            worker->SetPriority(priority);
        }
        for (int i = 0; i < m_ThreadCount; ++i)
            m_Workers[i].Run(&JobQueue::WorkerEntry, this, 0, -1);
    }
}

JobQueue::~JobQueue()
{
    Stop(kQuitAtOnce);
    DrainAfterStop();
    for (int i = 0; i < m_ThreadCount; ++i)
        m_Workers[i].~Thread();
    VELMO_FREE(kMemThread, m_Workers);
    m_Workers = nullptr;
    JobFreeLists::RecycleGroup(m_NoDependency.group);
    m_NoDependency.Clear();
    JobQueueSlots::Unregister(m_Serial);
    for (int i = 0; i < m_ThreadCount + JobQueueSlots::kExternalSlotCount; ++i)
        m_Slots[i].~JobQueueSlot();
    VELMO_FREE(kMemThread, m_Slots);
    m_Slots = nullptr;
    DestroyAtomicQueue(m_PendingGroups, kMemThread);
    m_ReadyJobs->~AtomicStack();
    VELMO_FREE(kMemThread, m_ReadyJobs);
    m_PendingGroups = nullptr;
    m_ReadyJobs = nullptr;
    JobFreeLists::Release();
}

Thread* JobQueue::GetWorker(int index) const
{
    return &m_Workers[index];
}

// ---- Groups ------------------------------------------------------------------------------------------

JobGroup* JobQueue::CreateGroup(unsigned jobCount, const JobFence& dependsOn, int flags, JobNodeFiller fill,
                                const void* context)
{
    JobGroup* group = JobFreeLists::TakeGroup();
    JobNode* first = nullptr;
    JobNode* last = nullptr;
    for (unsigned i = 0; i < jobCount; ++i)
    {
        // Filled as it is taken: one pass over the nodes.
        JobNode* node = JobFreeLists::TakeJobNode();
        node->group = group;
        if (fill != nullptr)
        {
            fill(node, i, context);
        }
        else
        {
            node->function = nullptr;
            node->userData = nullptr;
            node->jobFlags = 0;
        }
        if (last != nullptr)
            last->link.Link(&node->link);
        else
            first = node;
        last = node;
    }
    if (last != nullptr)
        last->link.Link(nullptr);

    // The chain is published in `jobs` when the group is kicked or its fence handed out early.
    group->filledVersion = group->jobs.GetVersion();
    group->firstJob = first;
    group->remainingJobs.store(jobCount, std::memory_order_relaxed);
    group->kickFlags = 0;
    group->lastJob = last;
    group->completion = nullptr;
    group->completionUserData = nullptr;
    group->jobCount = jobCount;
    group->queue.store(this, std::memory_order_relaxed);
    // A dependency whose group is gone (earlier generation) has completed: it is left out.
    if (NamesLiveJobGroup(dependsOn))
    {
        group->dependency = dependsOn.group;
        group->dependencyVersion = dependsOn.version;
    }
    else if ((flags & kJobScheduleIndependent) != 0 || m_NoDependency.group == nullptr)
    {
        group->dependency = nullptr;
        group->dependencyVersion = 0;
    }
    else
    {
        group->dependency = m_NoDependency.group;
        group->dependencyVersion = m_NoDependency.version;
    }
    return group;
}

JobGroup* JobQueue::CreateSingleJobGroup(JobFunction function, void* userData, const JobFence& dependsOn, int flags)
{
    JobGroup* group = CreateGroup(1, dependsOn, flags);
    JobNode* node = group->lastJob;
    node->function = reinterpret_cast<void*>(function);
    node->userData = userData;
    return group;
}

JobGroup* JobQueue::CreateForEachJobGroup(JobForEachFunction function, void* userData, unsigned count,
                                          JobFunction completion, const JobFence& dependsOn, int flags)
{
    if (count == 0)
        return nullptr;
    count = JobQueueLimitJobCount(count);
    struct ForEach
    {
        JobForEachFunction function;
        void* userData;
    } forEach{function, userData};
    JobGroup* group = CreateGroup(count, dependsOn, flags, [](JobNode* node, unsigned i, const void* context) {
        const ForEach& job = *static_cast<const ForEach*>(context);
        node->function = reinterpret_cast<void*>(job.function);
        node->userData = job.userData;
        node->jobFlags = i | kJobCallWithIndex | kJobInBatch;
    }, &forEach);
    if (completion != nullptr)
    {
        group->completion = completion;
        group->completionUserData = userData;
        group->remainingJobs.store(count + 1, std::memory_order_relaxed);
    }
    return group;
}

bool JobQueue::IsRealDependency(const JobGroup* dependency) const
{
    return dependency != nullptr && dependency != m_NoDependency.group;
}

// The pending state: the group's own chain in `jobs` at the version it was filled at.
void JobQueue::PublishPendingChain(JobGroup* group)
{
    group->jobs.Store(JobLink(group->firstJob), group->filledVersion);
}

JobFence JobQueue::GetFenceBeforeKick(JobGroup* group)
{
    if ((group->remainingJobs.fetch_or(kJobGroupHold, std::memory_order_relaxed) & kJobGroupHold) == 0)
        PublishPendingChain(group);
    return MakeJobFence(group, group->filledVersion);
}

JobFence JobQueue::KickGroup(JobGroup* group, int flags)
{
    unsigned jobCount = group->jobCount;
    if (jobCount == 0)
    {
        JobFreeLists::RecycleGroup(group);
        return JobFence();
    }
    CountKicked(jobCount);
    group->kickFlags = static_cast<uint32_t>(flags & kJobScheduleImmediate);

    // Everything needed is read before the group is published: from then on it may run, complete and
    // be recycled at any moment. A group whose fence went out before the kick carries the hold and is
    // already published as pending; any other group is known to nobody yet.
    uint64_t version = group->filledVersion;
    JobFence fence = MakeJobFence(group, version);
    bool held = (group->remainingJobs.load(std::memory_order_relaxed) & kJobGroupHold) != 0;
    if ((flags & kJobScheduleImmediate) != 0)
    {
        JobNode* first = group->firstJob;
        JobNode* last = group->lastJob;
        bool dependent = IsRealDependency(group->dependency);
        bool taken = true;
        if (!held)
            group->jobs.Store(nullptr, version + 1);
        else // fails when a waiter or a dependant's kick has already started the group
            taken = group->jobs.TakeIfMatch(&first->link, version) != nullptr;
        if (taken)
        {
            if (dependent)
                AttachChain(group, first, last);
            else
                PushReadyChains(first, last);
        }
        if (held)
            ReleaseHold(group);
    }
    else
    {
        if (!held)
        {
            group->remainingJobs.fetch_or(kJobGroupHold, std::memory_order_relaxed);
            PublishPendingChain(group);
        }
        m_PendingGroups->Enqueue(group->node);
    }
    WakeWorkers(jobCount);
    return fence;
}

JobFence JobQueue::PrepareBatchGroup(JobGroup* group, unsigned& jobCount)
{
    jobCount = group->jobCount;
    CountKicked(jobCount);
    group->node->data[0] = group;
    return GetFenceBeforeKick(group);
}

int JobQueue::GetQueuedJobCount() const
{
    int32_t queued = JobQueueCounterDifference(m_KickedJobCount, m_StartedJobCount);
    int used = m_UsedSlots.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i)
        queued += JobQueueCounterDifference(m_Slots[i].kickedJobs, m_Slots[i].startedJobs);
    return queued;
}

void JobQueue::CountKicked(uint32_t count)
{
    if (JobQueueSlot* slot = LocalSlot())
        slot->AddKicked(count);
    else
        m_KickedJobCount.fetch_add(count, std::memory_order_relaxed);
}

void JobQueue::CountStarted(uint32_t count)
{
    if (JobQueueSlot* slot = LocalSlot())
        slot->AddStarted(count);
    else
        m_StartedJobCount.fetch_add(count, std::memory_order_relaxed);
}

void JobQueue::LinkBatchGroups(JobGroup* previous, JobGroup* next)
{
    previous->node->Link(next->node);
}

void JobQueue::KickBatch(JobGroup* first, JobGroup* last, unsigned jobCount)
{
    m_PendingGroups->EnqueueAll(first->node, last->node);
    WakeWorkers(jobCount);
}

void JobQueue::WakeWorkers(unsigned jobCount)
{
    if (m_ThreadCount == 0 || jobCount == 0)
        return;
    int32_t wake = static_cast<int32_t>(std::min<unsigned>(jobCount, static_cast<unsigned>(m_ThreadCount)));
    // Enough wake-ups already stored for workers that have not gone to sleep yet.
    if (m_WakeSemaphore.GetCount() >= wake)
        return;
    // One new job and a worker watching the queue: it takes the job (it looks once more before it
    // stops watching), and a wake-up would only cost a system call.
    if (wake == 1 && m_SpinningWorkers.load(std::memory_order_seq_cst) > 0)
        return;
    m_WakeSemaphore.Signal(wake);
}

// Places a chain of the owner's jobs (first..last, already taken out of the owner) after the owner's
// dependency. A pending dependency is started here: its own chain is taken, the owner's chain hangs on
// it, and its chain is placed after its own dependency in turn, so a pending chain of groups starts
// from its root.
void JobQueue::AttachChain(JobGroup* owner, JobNode* first, JobNode* last)
{
    for (;;)
    {
        JobQueue* queue = owner->queue.load(std::memory_order_relaxed);
        JobGroup* dependency = owner->dependency;
        if (!queue->IsRealDependency(dependency))
        {
            queue->PushReadyChains(first, last);
            return;
        }
        uint32_t expected = owner->dependencyVersion;
        uint64_t version = LoadJobGroupVersion(dependency);
        AtomicNode* head = dependency->jobs.GetHead();
        uint32_t state = static_cast<uint32_t>(version);
        if (state == expected - 2)
        {
            if (head == nullptr || dependency->jobs.TakeIfMatch(head, version) == nullptr)
            {
                // Started by someone else meanwhile: hang on it while it runs.
                if (!dependency->jobs.AddIfVersion(&first->link, &last->link, version + 1))
                    queue->PushReadyChains(first, last);
                return;
            }
            // The dependency's jobs are in hand, so it cannot complete before they are placed.
            dependency->jobs.AddIfVersion(&first->link, &last->link, version + 1);
            first = JobNode::From(head);
            last = dependency->lastJob;
            owner = dependency;
            continue;
        }
        if (state == expected - 1 && dependency->jobs.AddIfVersion(&first->link, &last->link, version))
            return;
        // Complete (or completed meanwhile).
        queue->PushReadyChains(first, last);
        return;
    }
}

// Takes a pending group's chain (head at version) and runs it: after its dependency, or here, where this
// thread executes the first job itself. 1: that job completed the group; -1: it did not; 0: nothing was
// executed here (already taken, or placed after the dependency). With releaseHold the pending queue's
// hold on the group is given up.
int JobQueue::StartGroup(JobGroup* group, AtomicNode* head, uint64_t version, bool releaseHold)
{
    if (head == nullptr || group->jobs.TakeIfMatch(head, version) == nullptr)
    {
        if (releaseHold)
            ReleaseHold(group);
        return 0;
    }
    JobNode* first = JobNode::From(head);
    JobNode* last = group->lastJob;
    JobQueue* queue = group->queue.load(std::memory_order_relaxed);
    if (queue->IsRealDependency(group->dependency))
    {
        AttachChain(group, first, last);
        if (releaseHold)
            ReleaseHold(group);
        return 0;
    }
    if (first != last)
        queue->PushReadyChains(first->NextJob(), last);
    return ExecuteRun(first, 1, releaseHold) ? 1 : -1;
}

void JobQueue::ReleaseHold(JobGroup* group)
{
    uint32_t remaining = group->remainingJobs.fetch_add(kJobGroupHold, std::memory_order_acq_rel) + kJobGroupHold;
    if (remaining != 0)
        return;
    // The last job has finished but its thread may not have marked the group complete yet.
    while ((LoadJobGroupVersion(group) & 1) != 0)
        Thread::Sleep(0);
    JobFreeLists::RecycleGroup(group);
}

// Runs count consecutive jobs of one group (first and the nodes linked after it) and then counts them
// finished in one step.
bool JobQueue::ExecuteRun(JobNode* first, unsigned count, bool releaseHold)
{
    JobGroup* group = first->group;
    JobQueue* queue = group->queue.load(std::memory_order_relaxed);
    queue->CountStarted(count);

    // Jobs are released only after their dependency completes; this covers a chain placed while the
    // dependency was finishing.
    JobGroup* dependency = group->dependency;
    if (queue->IsRealDependency(dependency) &&
        !IsJobGroupVersionDone(LoadJobGroupVersion(dependency), group->dependencyVersion))
        WaitForGroup(dependency, group->dependencyVersion, false);

    // Read before this run's decrement: once the count reaches zero elsewhere the group may be reused.
    JobFunction completion = group->completion;
    void* completionUserData = group->completionUserData;
    JobNode* node = first;
    for (unsigned i = 0; i < count; ++i)
    {
        JobNode* next = i + 1 < count ? node->NextJob() : nullptr;
        if ((node->jobFlags & kJobCallWithIndex) != 0)
            reinterpret_cast<JobForEachFunction>(node->function)(node->userData, node->jobFlags & kJobIndexMask);
        else
            reinterpret_cast<JobFunction>(node->function)(node->userData);
        JobFreeLists::RecycleJobNode(node);
        node = next;
    }

    uint32_t decrement = releaseHold ? count + kJobGroupHold : count;
    uint32_t remaining = group->remainingJobs.fetch_sub(decrement, std::memory_order_acq_rel) - decrement;
    if (completion != nullptr && (remaining & kJobGroupCountMask) == 1)
    {
        completion(completionUserData);
        remaining = group->remainingJobs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    if ((remaining & kJobGroupCountMask) != 0)
        return false;

    uint64_t running = group->jobs.GetVersion();
    JobNode* dependants = JobNode::From(group->jobs.ClearAndSetVersion(running + 1));
    // With the hold still set, whoever releases it recycles the group.
    if (remaining == 0)
        JobFreeLists::RecycleGroup(group);
    ReleaseDependants(dependants);
    return true;
}

// Places ready chains (first..last: one chain or several linked one after another, each ending at its
// group's last job) on this thread's deque, one entry per chain, or on the shared stack as they are.
void JobQueue::PushReadyChains(JobNode* first, JobNode* last)
{
    JobQueueSlot* slot = LocalSlot();
    if (slot == nullptr)
    {
        m_ReadyJobs->PushAll(&first->link, &last->link);
        return;
    }
    for (JobNode* chain = first; chain != nullptr;)
    {
        JobNode* end = chain->group->lastJob;
        JobNode* next = end == last ? nullptr : end->NextJob();
        chain->chainLength = chain->group->jobCount - (chain->jobFlags & kJobIndexMask);
        slot->deque.Push(chain);
        chain = next;
    }
}

bool JobQueue::HasReadyJobs() const
{
    if (!m_ReadyJobs->IsEmpty())
        return true;
    int used = m_UsedSlots.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i)
        if (!m_Slots[i].deque.IsEmpty())
            return true;
    return false;
}

// The oldest chain of another thread's deque, visiting the slots from the one after this thread's.
JobNode* JobQueue::StealReadyChain(const JobQueueSlot* own)
{
    int used = m_UsedSlots.load(std::memory_order_acquire);
    int start = own != nullptr ? static_cast<int>(own - m_Slots) + 1 : 0;
    for (int round = 0; round < kJobQueueStealRounds; ++round)
    {
        bool lost = false;
        for (int i = 0; i < used; ++i)
        {
            JobQueueSlot& slot = m_Slots[(start + i) % used];
            if (&slot == own)
                continue;
            if (JobNode* chain = slot.deque.Steal(lost))
                return chain;
        }
        if (!lost)
            break;
        // Other thieves took the entries first: let them clear the line before trying again.
        for (int pause = 0; pause < (2 << round); ++pause)
            JobQueueCpuRelax();
    }
    return nullptr;
}

// Takes ready jobs: this thread's newest chain, else a job of the shared stack, else another thread's
// oldest chain. Of a long chain a run of consecutive jobs is kept (a share of the chain per thread, at
// most kJobQueueMaxRun) and the rest goes back on this thread's deque, where others can steal it before
// the run is over.
JobNode* JobQueue::TakeReadyJobs(unsigned& count)
{
    count = 1;
    JobQueueSlot* own = LocalSlot();
    JobNode* first = own != nullptr ? own->deque.Pop() : nullptr;
    if (first == nullptr)
    {
        // A node of the shared stack stands alone: the rest of its chain stays on the stack.
        if (JobNode* shared = JobNode::From(m_ReadyJobs->Pop()))
            return shared;
        first = StealReadyChain(own);
        if (first == nullptr)
            return nullptr;
    }
    unsigned length = first->chainLength;
    if (length <= 1)
        return first;
    unsigned run = length / static_cast<unsigned>(m_ThreadCount + 1) / kJobQueueRunShareDivisor;
    run = std::clamp(run, 1u, kJobQueueMaxRun);
    JobNode* last = first;
    for (; count < run; ++count)
        last = last->NextJob();
    unsigned rest = length - count;
    if (rest == 0)
        return first;
    JobNode* next = last->NextJob();
    if (rest > kJobQueueSplitLimit || own == nullptr)
    {
        // A chain of more than one job always ends at its group's last job.
        PushReadyChains(next, next->group->lastJob);
        return first;
    }
    // Pushed last job first, so that this thread takes them back in order.
    JobNode* single[kJobQueueSplitLimit];
    single[0] = next;
    for (unsigned i = 1; i < rest; ++i)
        single[i] = single[i - 1]->NextJob();
    for (unsigned i = rest; i-- > 0;)
    {
        single[i]->chainLength = 1;
        own->deque.Push(single[i]);
    }
    return first;
}

// Dependants of a completed group: waiter nodes wake their threads; job chains become ready on their
// own groups' queues (consecutive jobs of one queue in one push).
void JobQueue::ReleaseDependants(JobNode* dependants)
{
    JobQueue* chainQueue = nullptr;
    JobNode* chainFirst = nullptr;
    JobNode* chainLast = nullptr;
    unsigned chainCount = 0;
    auto flush = [&]() {
        if (chainFirst == nullptr)
            return;
        chainQueue->PushReadyChains(chainFirst, chainLast);
        chainQueue->WakeWorkers(chainCount);
        chainFirst = chainLast = nullptr;
        chainCount = 0;
    };
    for (JobNode* node = dependants; node != nullptr;)
    {
        JobNode* next = node->NextJob();
        if (node->function == reinterpret_cast<void*>(&JobQueueWaiterMarker))
        {
            Semaphore* semaphore = static_cast<Semaphore*>(node->userData);
            JobFreeLists::RecycleJobNode(node);
            semaphore->Signal();
        }
        else
        {
            JobQueue* queue = node->Queue();
            if (queue != chainQueue)
            {
                flush();
                chainQueue = queue;
            }
            if (chainLast != nullptr)
                chainLast->link.Link(&node->link);
            else
                chainFirst = node;
            chainLast = node;
            ++chainCount;
        }
        node = next;
    }
    flush();
}

// ---- Waiting -----------------------------------------------------------------------------------------

void JobQueue::WaitForGroup(JobGroup* group, uint32_t fenceVersion, bool mayBlock)
{
    for (;;)
    {
        uint64_t version = LoadJobGroupVersion(group);
        uint32_t state = static_cast<uint32_t>(version);
        if (state == fenceVersion - 2)
        {
            // Still pending: this thread starts it and runs its first job.
            StartGroup(group, group->jobs.GetHead(), version, false);
            continue;
        }
        if (state != fenceVersion - 1)
            return;
        JobQueue* queue = group->queue.load(std::memory_order_relaxed);
        unsigned count;
        if (JobNode* ready = queue->TakeReadyJobs(count))
        {
            ExecuteRun(ready, count, false);
            continue;
        }
        if (!mayBlock)
        {
            Thread::Sleep(0);
            continue;
        }
        // Nothing to help with. The last jobs are often about to end: watch a short while first, since
        // a wake-up from the semaphore takes far longer.
        if (WatchBeforeBlocking(group, version))
            continue;
        // Sleep until the group completes. The waiter is added only while the
        // group still runs at this version; otherwise it has just completed.
        JobNode* waiter = JobFreeLists::TakeJobNode();
        Semaphore* semaphore = JobFreeLists::GetThreadWaitSemaphore();
        waiter->function = reinterpret_cast<void*>(&JobQueueWaiterMarker);
        waiter->userData = semaphore;
        waiter->group = nullptr;
        waiter->jobFlags = 0;
        if (group->jobs.AddIfVersion(&waiter->link, &waiter->link, version))
            semaphore->WaitForSignal();
        else
            JobFreeLists::RecycleJobNode(waiter);
    }
}

bool JobQueue::WatchBeforeBlocking(JobGroup* group, uint64_t runningVersion)
{
    JobQueue* queue = group->queue.load(std::memory_order_relaxed);
    for (int i = 0; i < kJobQueueEagerSpinRounds; ++i)
    {
        if (group->jobs.GetVersion() != runningVersion || queue->HasReadyJobs())
            return true;
        JobQueueIdlePause(true, i);
    }
    return false;
}

void JobQueue::SyncFence(JobFence& fence)
{
    if (NamesLiveJobGroup(fence))
        WaitForGroup(fence.group, fence.version, CurrentThread::IsMainThread());
    fence.Clear();
}

bool JobQueue::IsFenceDone(const JobFence& fence)
{
    return !NamesLiveJobGroup(fence) || IsJobGroupVersionDone(LoadJobGroupVersion(fence.group), fence.version);
}

// ---- Scheduling --------------------------------------------------------------------------------------

void JobQueue::ScheduleJob(JobFence& fence, JobFunction function, void* userData, int flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void JobQueue::ScheduleJobDepends(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn,
                                  int flags)
{
    JobFence dependency = dependsOn; // the caller may pass the output fence itself
    SyncFence(fence);
    fence = KickGroup(CreateSingleJobGroup(function, userData, dependency, flags), flags);
}

void JobQueue::ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                                  JobFunction completion, int flags)
{
    ScheduleJobForEachDepends(fence, function, userData, count, completion, JobFence(), flags);
}

void JobQueue::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* userData,
                                         unsigned count, JobFunction completion, const JobFence& dependsOn,
                                         int flags)
{
    JobFence dependency = dependsOn;
    SyncFence(fence);
    JobGroup* group = CreateForEachJobGroup(function, userData, count, completion, dependency, flags);
    if (group != nullptr)
        fence = KickGroup(group, flags);
}

void JobQueue::ScheduleMultipleJobs(JobFence& fence, const JobInfo* jobs, unsigned count, const JobFence& dependsOn,
                                    int flags)
{
    if (count == 0)
        return;
    JobFence dependency = dependsOn;
    SyncFence(fence);
    count = JobQueueLimitJobCount(count);
    JobGroup* group = CreateGroup(count, dependency, flags, [](JobNode* node, unsigned i, const void* context) {
        const JobInfo& job = static_cast<const JobInfo*>(context)[i];
        node->function = reinterpret_cast<void*>(job.function);
        node->userData = job.userData;
        node->jobFlags = i | kJobInBatch; // the position, without kJobCallWithIndex
    }, jobs);
    fence = KickGroup(group, flags);
}

// ---- Workers -----------------------------------------------------------------------------------------

bool JobQueue::ExecuteOneJob()
{
    unsigned count;
    if (JobNode* ready = TakeReadyJobs(count))
    {
        ExecuteRun(ready, count, false);
        return true;
    }
    return DispatchOnePendingGroup();
}

bool JobQueue::DispatchOnePendingGroup()
{
    AtomicNode* node = m_PendingGroups->Dequeue();
    if (node == nullptr)
        return false;
    // The queue hands back another node than the one enqueued (the old dummy, carrying the group): it
    // becomes the group's companion node from now on.
    JobGroup* group = static_cast<JobGroup*>(node->data[0]);
    group->node = node;
    uint64_t version = LoadJobGroupVersion(group);
    AtomicNode* head = group->jobs.GetHead();
    if ((version & 1) == 0 && head != nullptr)
        StartGroup(group, head, version, true);
    else
        ReleaseHold(group);
    return true;
}

void* JobQueue::WorkerEntry(void* self)
{
    static_cast<JobQueue*>(self)->WorkerLoop();
    return nullptr;
}

void JobQueue::WorkerLoop()
{
    JobQueueSlots::BindWorker(m_Serial, &m_Slots[m_NextWorkerSlot.fetch_add(1, std::memory_order_relaxed)]);
    m_ActiveWorkers.fetch_add(1, std::memory_order_relaxed);
    int idleRounds = 0;
    while (m_QuitMode.load(std::memory_order_acquire) != kQuitAtOnce)
    {
        if (ExecuteOneJob())
        {
            idleRounds = 0;
            continue;
        }
        if (m_QuitMode.load(std::memory_order_acquire) == kQuitWhenIdle)
            break;
        if (SpinForWork())
            continue;
        if (idleRounds < kJobQueueIdleYields &&
            GetQueuedJobCount() >= m_ActiveWorkers.load(std::memory_order_relaxed))
        {
            Thread::Sleep(0);
            ++idleRounds;
            continue;
        }
        m_ActiveWorkers.fetch_sub(1, std::memory_order_relaxed);
        m_WakeSemaphore.Wait();
        m_ActiveWorkers.fetch_add(1, std::memory_order_relaxed);
        idleRounds = 0;
    }
    m_ActiveWorkers.fetch_sub(1, std::memory_order_relaxed);
}

// A worker that found no work watches the queue a while before it yields or sleeps, so that jobs
// scheduled one after another find it awake instead of paying a wake-up each. The first watcher looks
// continuously; the others look only now and then, since workers that all read and fight over the head
// of the ready stack at every new job would slow each other and the scheduling thread down.
bool JobQueue::SpinForWork()
{
    bool eager = m_SpinningWorkers.fetch_add(1, std::memory_order_seq_cst) == 0;
    int rounds = eager ? kJobQueueEagerSpinRounds : kJobQueueCalmSpinRounds;
    bool found = false;
    for (int i = 0; i < rounds && !found; ++i)
    {
        if (m_QuitMode.load(std::memory_order_relaxed) != kRunning)
            break;
        found = HasWork();
        if (!found)
            JobQueueIdlePause(eager, i);
    }
    m_SpinningWorkers.fetch_sub(1, std::memory_order_seq_cst);
    // A kick that saw this worker watching did not wake anyone: look once more after leaving.
    return found || HasWork();
}

bool JobQueue::HasWork() const
{
    return HasReadyJobs() || !m_PendingGroups->IsEmpty();
}

void JobQueue::Stop(QuitMode mode)
{
    int32_t running = kRunning;
    if (!m_QuitMode.compare_exchange_strong(running, mode, std::memory_order_acq_rel))
        return;
    if (m_ThreadCount > 0)
        m_WakeSemaphore.Signal(m_ThreadCount);
    for (int i = 0; i < m_ThreadCount; ++i)
        m_Workers[i].WaitForExit(true);
}

// Drops a pending group's own chain (head at the pending version) and marks the group complete without
// running it; false when someone else took the chain first.
bool JobQueue::DropPendingGroup(JobGroup* group, AtomicNode* head, uint64_t version)
{
    if (head == nullptr || group->jobs.TakeIfMatch(head, version) == nullptr)
        return false;
    for (JobNode* job = JobNode::From(head); job != nullptr;)
    {
        JobNode* next = job == group->lastJob ? nullptr : job->NextJob();
        JobFreeLists::RecycleJobNode(job);
        job = next;
    }
    // Complete, so that the group is reused at an even version.
    group->jobs.Store(nullptr, version + 2);
    return true;
}

// Recycles the nodes of a ready chain that will not run.
void JobQueue::DropChain(JobNode* first)
{
    unsigned length = first->chainLength;
    for (JobNode* node = first; length-- > 0;)
    {
        JobNode* next = length != 0 ? node->NextJob() : nullptr;
        JobFreeLists::RecycleJobNode(node);
        node = next;
    }
}

// Returns what a stopped queue still holds to the free lists: pending groups not yet started (their
// jobs are dropped) and ready job nodes. A group whose jobs are dropped this way never completes by
// itself, and its fence names a queue that is going away: every group of this queue still pending or
// running is marked complete here without running. Fences then read as done, threads blocked on the
// groups wake, and jobs of other queues that wait for them are released.
void JobQueue::DrainAfterStop()
{
    while (AtomicNode* node = m_PendingGroups->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(node->data[0]);
        group->node = node;
        uint64_t version = LoadJobGroupVersion(group);
        if ((version & 1) == 0 && DropPendingGroup(group, group->jobs.GetHead(), version))
            JobFreeLists::RecycleGroup(group);
        else
            ReleaseHold(group);
    }
    for (bool completed = true; completed;)
    {
        while (AtomicNode* ready = m_ReadyJobs->Pop())
            JobFreeLists::RecycleJobNode(JobNode::From(ready));
        for (int i = 0; i < m_UsedSlots.load(std::memory_order_acquire); ++i)
        {
            bool lost = false;
            while (JobNode* chain = m_Slots[i].deque.Steal(lost))
                DropChain(chain);
        }
        // Dependants of this queue released below land on the ready stack again: repeat until a pass
        // finds nothing left to complete.
        completed = false;
        for (JobGroup* group = JobFreeLists::GetAllocatedGroups(); group != nullptr; group = group->allocNext)
        {
            if (group->queue.load(std::memory_order_relaxed) != this)
                continue;
            uint64_t version = LoadJobGroupVersion(group);
            if ((version & 1) == 0)
            {
                completed |= DropPendingGroup(group, group->jobs.GetHead(), version);
                continue;
            }
            ReleaseDependants(JobNode::From(group->jobs.ClearAndSetVersion(version + 1)));
            completed = true;
        }
    }
}
