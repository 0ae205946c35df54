#include "Runtime/Jobs/JobFreeLists.h"
#include <atomic>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

// Each thread keeps a small stash of recycled nodes and groups in front of the shared lists: a thread
// that schedules takes from its stash, a thread that finishes jobs fills its own, and the stashes
// trade with the shared lists a whole chain at a time. The shared lists' heads are then touched once
// per chain instead of once per job. Every node and group ever allocated is also linked into a
// registry, so the last release frees everything, wherever it sits (a stash, a list, abandoned work).
namespace
{
constexpr int kJobStashFlushCount = 64;
// Job nodes are allocated this many at a time in one block, so that a thread that takes many nodes in a
// row walks neighbouring memory.
constexpr int kJobNodeSlabCount = 64;

Mutex gJobFreeListsMutex;
int gJobFreeListsReferences = 0;
AtomicStack* gJobFreeGroups = nullptr;
AtomicStack* gJobFreeNodes = nullptr;
// Incremented by every first Acquire and every last Release: stashes and fences of an earlier generation
// refer to freed memory.
std::atomic<uint32_t> gJobFreeListsGeneration{0};
std::atomic<JobNode*> gJobNodeRegistry{nullptr}; // the first node of every slab
std::atomic<JobGroup*> gJobGroupRegistry{nullptr};

// Every thread that ever blocked on a group keeps its semaphore here, so that the last release can free
// them; a thread's own pointer to it is thread-local.
struct JobWaitSemaphoreRecord
{
    AtomicNode link;
    Semaphore* semaphore;
};
AtomicStack* gJobWaitSemaphores = nullptr;

// A stash of one kind: recycled items (counted, with their tail, so they can go back to the shared list
// as one chain) and a chain taken from the shared list.
struct JobStashList
{
    AtomicNode* recycled = nullptr;
    AtomicNode* recycledTail = nullptr;
    int recycledCount = 0;
    AtomicNode* taken = nullptr;

    AtomicNode* Take(AtomicStack* shared)
    {
        AtomicNode* node = recycled;
        if (node != nullptr)
        {
            recycled = node->Next();
            if (--recycledCount == 0)
                recycledTail = nullptr;
            return node;
        }
        if (taken == nullptr)
            taken = shared->PopAll();
        node = taken;
        if (node != nullptr)
            taken = node->Next();
        return node;
    }

    void Recycle(AtomicNode* node, AtomicStack* shared)
    {
        node->Link(recycled);
        if (recycled == nullptr)
            recycledTail = node;
        recycled = node;
        if (++recycledCount >= kJobStashFlushCount)
            FlushRecycled(shared);
    }

    void FlushRecycled(AtomicStack* shared)
    {
        if (recycled != nullptr)
            shared->PushAll(recycled, recycledTail);
        recycled = recycledTail = nullptr;
        recycledCount = 0;
    }

    void FlushAll(AtomicStack* shared)
    {
        FlushRecycled(shared);
        if (taken != nullptr)
        {
            AtomicNode* last = taken;
            while (last->Next() != nullptr)
                last = last->Next();
            shared->PushAll(taken, last);
            taken = nullptr;
        }
    }

    void Forget() { *this = JobStashList(); }
};

struct JobThreadStash
{
    uint32_t generation = UINT32_MAX;
    JobStashList nodes;
    JobStashList groups; // linked through the groups' companion nodes
    Semaphore* waitSemaphore = nullptr;

    // A thread that ends gives its stash back while the lists it came from still exist.
    ~JobThreadStash()
    {
        Mutex::AutoLock lock(gJobFreeListsMutex);
        if (gJobFreeListsReferences > 0 && generation == gJobFreeListsGeneration.load(std::memory_order_relaxed))
        {
            nodes.FlushAll(gJobFreeNodes);
            groups.FlushAll(gJobFreeGroups);
        }
    }
};
thread_local JobThreadStash tJobThreadStash;

JobThreadStash& LocalJobStash()
{
    JobThreadStash& stash = tJobThreadStash;
    uint32_t generation = gJobFreeListsGeneration.load(std::memory_order_relaxed);
    if (stash.generation != generation)
    {
        stash.nodes.Forget();
        stash.groups.Forget();
        stash.waitSemaphore = nullptr;
        stash.generation = generation;
    }
    return stash;
}

void FreeEverythingAllocated()
{
    for (JobGroup* group = gJobGroupRegistry.exchange(nullptr); group != nullptr;)
    {
        JobGroup* next = group->allocNext;
        VELMO_FREE(kMemThread, group->node);
        group->~JobGroup();
        VELMO_FREE(kMemThread, group);
        group = next;
    }
    for (JobNode* node = gJobNodeRegistry.exchange(nullptr); node != nullptr;)
    {
        JobNode* next = node->allocNext;
        VELMO_FREE(kMemThread, node);
        node = next;
    }
    for (AtomicNode* node = gJobWaitSemaphores->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        JobWaitSemaphoreRecord* record = reinterpret_cast<JobWaitSemaphoreRecord*>(node);
        DestroyThreadSemaphore(record->semaphore);
        VELMO_FREE(kMemThread, record);
        node = next;
    }
}
} // namespace

namespace JobFreeLists
{
void Acquire()
{
    Mutex::AutoLock lock(gJobFreeListsMutex);
    if (gJobFreeListsReferences++ == 0)
    {
        gJobFreeGroups = CreateAtomicStack();
        gJobFreeNodes = CreateAtomicStack();
        gJobWaitSemaphores = CreateAtomicStack();
        gJobFreeListsGeneration.fetch_add(1, std::memory_order_release);
    }
}

void Release()
{
    Mutex::AutoLock lock(gJobFreeListsMutex);
    if (gJobFreeListsReferences == 0 || --gJobFreeListsReferences != 0)
        return;
    gJobFreeListsGeneration.fetch_add(1, std::memory_order_release);
    FreeEverythingAllocated();
    DestroyAtomicStack(gJobFreeGroups);
    DestroyAtomicStack(gJobFreeNodes);
    DestroyAtomicStack(gJobWaitSemaphores);
    gJobFreeGroups = nullptr;
    gJobFreeNodes = nullptr;
    gJobWaitSemaphores = nullptr;
}

uint32_t GetGeneration()
{
    return gJobFreeListsGeneration.load(std::memory_order_acquire);
}

JobGroup* GetAllocatedGroups()
{
    return gJobGroupRegistry.load(std::memory_order_acquire);
}

JobGroup* TakeGroup()
{
    if (AtomicNode* node = LocalJobStash().groups.Take(gJobFreeGroups))
        return static_cast<JobGroup*>(node->data[0]);
    AtomicNode* node = static_cast<AtomicNode*>(VELMO_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
    void* memory = VELMO_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), 16);
    JobGroup* group = new (memory) JobGroup();
    group->jobs.Init();
    group->remainingJobs.store(0, std::memory_order_relaxed);
    group->node = node;
    node->Link(nullptr);
    node->data[0] = group;
    node->data[1] = nullptr;
    node->data[2] = nullptr;
    group->allocNext = gJobGroupRegistry.load(std::memory_order_relaxed);
    while (!gJobGroupRegistry.compare_exchange_weak(group->allocNext, group, std::memory_order_release,
                                                   std::memory_order_relaxed))
    {
    }
    return group;
}

void RecycleGroup(JobGroup* group)
{
    AtomicNode* node = group->node;
    node->data[0] = group;
    LocalJobStash().groups.Recycle(node, gJobFreeGroups);
}

JobNode* TakeJobNode()
{
    JobThreadStash& stash = LocalJobStash();
    if (AtomicNode* node = stash.nodes.Take(gJobFreeNodes))
        return JobNode::From(node);
    // Nothing anywhere (so the stash's taken chain is empty): a new slab, whose other nodes become the
    // stash's taken chain in address order.
    JobNode* node =
        static_cast<JobNode*>(VELMO_MALLOC_ALIGNED(kMemThread, sizeof(JobNode) * kJobNodeSlabCount, 64));
    for (int i = 1; i + 1 < kJobNodeSlabCount; ++i)
        node[i].link.Link(&node[i + 1].link);
    node[kJobNodeSlabCount - 1].link.Link(nullptr);
    stash.nodes.taken = &node[1].link;
    node->allocNext = gJobNodeRegistry.load(std::memory_order_relaxed);
    while (!gJobNodeRegistry.compare_exchange_weak(node->allocNext, node, std::memory_order_release,
                                                  std::memory_order_relaxed))
    {
    }
    return node;
}

void RecycleJobNode(JobNode* node)
{
    LocalJobStash().nodes.Recycle(&node->link, gJobFreeNodes);
}

Semaphore* GetThreadWaitSemaphore()
{
    JobThreadStash& stash = LocalJobStash();
    if (stash.waitSemaphore == nullptr)
    {
        JobWaitSemaphoreRecord* record = static_cast<JobWaitSemaphoreRecord*>(
            VELMO_MALLOC_ALIGNED(kMemThread, sizeof(JobWaitSemaphoreRecord), 16));
        record->semaphore = CreateThreadSemaphore();
        gJobWaitSemaphores->Push(&record->link);
        stash.waitSemaphore = record->semaphore;
    }
    return stash.waitSemaphore;
}
} // namespace JobFreeLists
