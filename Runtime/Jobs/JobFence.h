#pragma once
// The handle of a scheduled group of jobs, and the job function types. A fence names a group and the
// version at which that group counts as complete; groups are recycled, and a recycled group's version
// moves past every fence handed out for its earlier uses, so an old fence always reads as done. It also
// carries the generation of the job free lists that the group came from: once the last user of the lists
// lets go, every group is freed, and a fence of an earlier generation reads as done without looking at
// its group.
// Light header: schedule and wait through Runtime/Jobs/JobSystem.h.
#include <cstdint>

struct JobGroup;

typedef void (*JobFunction)(void* userData);
typedef void (*JobForEachFunction)(void* userData, unsigned index);

// One (function, user data) pair of a group of different jobs (ScheduleMultipleJobs).
struct JobInfo
{
    JobFunction function;
    void* userData;
};

enum JobScheduleFlags : int
{
    kJobScheduleDefault = 0,
    // The group's jobs become runnable when it is kicked (or wait on its dependency); without the flag
    // the group waits in the queue's pending list until a worker (or a waiter) starts it.
    kJobScheduleImmediate = 1,
    // No implicit dependency on the queue's always-complete group.
    kJobScheduleIndependent = 2,
};

struct JobFence
{
    JobGroup* group = nullptr;
    uint32_t version = 0;
    uint32_t generation = 0;

    void Clear()
    {
        group = nullptr;
        version = 0;
        generation = 0;
    }
    bool HasGroup() const { return group != nullptr; }
};
