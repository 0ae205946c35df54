#pragma once
// The process-wide free lists of job groups and job nodes, shared by every JobQueue, with a small stash
// per thread in front of them. They exist while anyone holds a reference: the job system takes one at
// start-up before its queues and gives it back after them, and every queue holds one for its life.
// When the last reference goes, every group, group node and job node ever allocated is freed (label
// Thread); until then nothing is freed, so a group that a stale fence names stays readable. The lists'
// generation changes when they are created and when they are freed: fences remember it, and a fence of
// another generation names a group that no longer exists.
#include <cstdint>
#include "Runtime/Jobs/JobGroup.h"

class Semaphore;

namespace JobFreeLists
{
void Acquire();
void Release();

// The generation of the lists now (fences record it).
uint32_t GetGeneration();

// Every group ever allocated in this generation, linked through JobGroup::allocNext (newest first).
JobGroup* GetAllocatedGroups();

// A recycled group (its version unchanged) or a new one at version 0, with its companion node linked
// to it; the other fields are left for the caller to fill.
JobGroup* TakeGroup();
void RecycleGroup(JobGroup* group);
JobNode* TakeJobNode();
void RecycleJobNode(JobNode* node);

// The calling thread's wait semaphore (label Thread), created on first use; the main thread blocks on
// it while it waits for a running group. Freed with the free lists.
Semaphore* GetThreadWaitSemaphore();
}
