#pragma once
// Internal records of the job queues: one node per job and one group per scheduled batch. Both are
// recycled through process-wide free lists (JobFreeLists) and never freed while any queue lives, so a
// stale fence of the lists' current generation or a racing reader may always look at a group's version.
#include <atomic>
#include <cstdint>
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/TaggedList.h"
#if defined(VELMO_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

class JobQueue;

// Bits of JobNode::jobFlags. Every node carries its position in its group's chain in the index bits
// (the index passed to a parallel-for job; kept for the jobs of other groups too).
inline constexpr uint32_t kJobIndexMask = 0x3fffffffu;
inline constexpr uint32_t kJobCallWithIndex = 0x40000000u;
inline constexpr uint32_t kJobInBatch = 0x80000000u;

// Bit 31 of JobGroup::remainingJobs: a queue's pending list or a batch dispatcher still refers to the
// group. The group is recycled only by whoever brings the whole value to exactly 0.
inline constexpr uint32_t kJobGroupHold = 0x80000000u;
inline constexpr uint32_t kJobGroupCountMask = 0x7fffffffu;

struct alignas(16) JobNode
{
    AtomicNode link; // the link only; the payload words are unused
    void* function;  // JobFunction, JobForEachFunction (with kJobCallWithIndex), or the waiter marker
    void* userData;  // for waiter nodes: the Semaphore to signal
    JobGroup* group;
    uint32_t jobFlags;
    uint32_t chainLength; // jobs of the ready chain this node heads in a thread's deque (JobDeque)
    JobNode* allocNext; // first nodes of the allocated slabs, for the final release

    static JobNode* From(AtomicNode* node) { return reinterpret_cast<JobNode*>(node); }
    JobNode* NextJob() const { return From(link.Next()); }
    inline JobQueue* Queue() const;
};

// Group states by the version V of its jobs list when it was filled (V even; its fence is V + 2):
// V pending (the list holds the group's own chain), V + 1 running (the list collects dependants: job
// chains of groups that wait for this one, and waiter nodes), V + 2 and later complete.
struct alignas(16) JobGroup
{
    TaggedList jobs;
    std::atomic<uint32_t> remainingJobs; // jobs not finished, + 1 for a completion, | kJobGroupHold
    uint32_t kickFlags;
    JobNode* firstJob; // the group's own chain until it is published in `jobs`
    JobNode* lastJob;
    JobFunction completion;
    void* completionUserData;
    AtomicNode* node; // companion node (data[0] = this) for the free list and the pending queue
    JobGroup* dependency;
    uint32_t dependencyVersion;
    uint32_t jobCount;
    // The queue whose ready list receives the group's jobs. Atomic: a thread that waits with a stale
    // fence may read it while the recycled group is being refilled (it then finds the fence done).
    std::atomic<JobQueue*> queue;
    uint64_t filledVersion; // the version at which the group was filled (its fence is this + 2)
    JobGroup* allocNext;    // every group ever allocated, for the final release
};

inline JobQueue* JobNode::Queue() const
{
    return group->queue.load(std::memory_order_relaxed);
}

// The version of a group's jobs list, read with acquire order. The list changes state only through
// 16-byte compare-and-swaps, while the version is read as the 8-byte upper half; the thread sanitizer
// keys synchronisation by address, so it is told that this read acquires what the last change of the
// pair released.
inline uint64_t LoadJobGroupVersion(JobGroup* group)
{
    uint64_t version = group->jobs.GetVersion();
#if defined(VELMO_TSAN)
    __tsan_acquire(&group->jobs);
#endif
    return version;
}

// Completion test of a fence {group, version}: the group has moved past pending (version - 2) and
// running (version - 1). Versions are compared in 32 bits, as fences store them.
inline bool IsJobGroupVersionDone(uint64_t groupVersion, uint32_t fenceVersion)
{
    uint32_t v = static_cast<uint32_t>(groupVersion);
    return v != fenceVersion - 2 && v != fenceVersion - 1;
}
