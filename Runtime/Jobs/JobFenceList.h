#pragma once
// Merges the fences of several parallel-for groups into one: the list's fence completes once every
// group added to it has completed.
//
//     JobFenceList list(fence, 3);
//     list.AddJobForEach(CullRange, &culling, rangeCount, CombineRanges, occlusionFence);
//     ...
//     list.Finish(); // fence now stands for all of them
#include "Runtime/Jobs/JobFence.h"

class JobFenceList
{
public:
    // Waits for what the fence held, then makes room (label TempJobAlloc) for capacity fences.
    JobFenceList(JobFence& fence, unsigned capacity);
    // Finishes the list when Finish was not called.
    ~JobFenceList();
    JobFenceList(const JobFenceList&) = delete;
    JobFenceList& operator=(const JobFenceList&) = delete;

    // Schedules a parallel-for group with its own dependency and keeps its fence. When the list is full
    // the group is waited for here instead (after an error message).
    void AddJobForEach(JobForEachFunction function, void* userData, unsigned count, JobFunction completion,
                       const JobFence& dependsOn, int flags = kJobScheduleDefault);
    // Schedules one job without dependency that waits for every kept fence and then frees the block; the
    // list's fence becomes that job's fence. Nothing after the first call.
    void Finish();

    unsigned GetCount() const;
    unsigned GetCapacity() const;

private:
    struct Block;
    static void SyncAllAndFree(void* block);

    JobFence& m_Fence;
    Block* m_Block;
};
