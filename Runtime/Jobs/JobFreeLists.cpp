#include "Runtime/Jobs/JobFreeLists.h"
#include <atomic>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

namespace
{
Mutex gJobFreeListsMutex;
int gJobFreeListsReferences = 0;
AtomicStack* gJobFreeGroups = nullptr;
AtomicStack* gJobFreeNodes = nullptr;

// Every thread that ever blocked on a group keeps its semaphore here, so that the last release can free
// them; a thread's own pointer to it is thread-local.
struct JobWaitSemaphoreRecord
{
    AtomicNode link;
    Semaphore* semaphore;
};
AtomicStack* gJobWaitSemaphores = nullptr;
thread_local Semaphore* tJobWaitSemaphore = nullptr;
thread_local int tJobWaitSemaphoreGeneration = -1;
std::atomic<int> gJobFreeListsGeneration{0};

void FreeJobFreeListsContents()
{
    for (AtomicNode* node = gJobFreeGroups->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        JobGroup* group = static_cast<JobGroup*>(node->data[0]);
        group->~JobGroup();
        VELMO_FREE(kMemThread, group);
        VELMO_FREE(kMemThread, node);
        node = next;
    }
    for (AtomicNode* node = gJobFreeNodes->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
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
        gJobFreeListsGeneration.fetch_add(1, std::memory_order_relaxed);
    }
}

void Release()
{
    Mutex::AutoLock lock(gJobFreeListsMutex);
    if (gJobFreeListsReferences == 0 || --gJobFreeListsReferences != 0)
        return;
    FreeJobFreeListsContents();
    DestroyAtomicStack(gJobFreeGroups);
    DestroyAtomicStack(gJobFreeNodes);
    DestroyAtomicStack(gJobWaitSemaphores);
    gJobFreeGroups = nullptr;
    gJobFreeNodes = nullptr;
    gJobWaitSemaphores = nullptr;
}

bool Exist()
{
    Mutex::AutoLock lock(gJobFreeListsMutex);
    return gJobFreeListsReferences > 0;
}

JobGroup* TakeGroup()
{
    if (AtomicNode* node = gJobFreeGroups->Pop())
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
    return group;
}

void RecycleGroup(JobGroup* group)
{
    AtomicNode* node = group->node;
    node->data[0] = group;
    gJobFreeGroups->Push(node);
}

JobNode* TakeJobNode()
{
    if (AtomicNode* node = gJobFreeNodes->Pop())
        return JobNode::From(node);
    return static_cast<JobNode*>(VELMO_MALLOC_ALIGNED(kMemThread, sizeof(JobNode), 16));
}

void RecycleJobNode(JobNode* node)
{
    gJobFreeNodes->Push(&node->link);
}

Semaphore* GetThreadWaitSemaphore()
{
    // A semaphore of an earlier generation of the free lists has been freed with them.
    int generation = gJobFreeListsGeneration.load(std::memory_order_relaxed);
    if (tJobWaitSemaphore == nullptr || tJobWaitSemaphoreGeneration != generation)
    {
        JobWaitSemaphoreRecord* record = static_cast<JobWaitSemaphoreRecord*>(
            VELMO_MALLOC_ALIGNED(kMemThread, sizeof(JobWaitSemaphoreRecord), 16));
        record->semaphore = CreateThreadSemaphore();
        gJobWaitSemaphores->Push(&record->link);
        tJobWaitSemaphore = record->semaphore;
        tJobWaitSemaphoreGeneration = generation;
    }
    return tJobWaitSemaphore;
}
} // namespace JobFreeLists
