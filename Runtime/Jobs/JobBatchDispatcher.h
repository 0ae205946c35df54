#pragma once
// Collects job groups and hands them to a queue in batches: one enqueue into the queue's pending list
// for the whole batch. A dispatcher belongs to the thread that fills it; workers see its groups only
// after KickJobs (which the destructor calls for what is left). Fences handed out before the kick are
// valid: waiting on one starts its group on the waiting thread.
//
//     JobBatchDispatcher dispatcher;
//     for (int i = 0; i < rangeCount; ++i)
//         dispatcher.ScheduleJob(fences[i], ProcessRange, &ranges[i]);
//     dispatcher.KickJobs();
#include <cstdint>
#include "Runtime/Jobs/JobFence.h"

class JobQueue;

class JobBatchDispatcher
{
public:
    // kickThreshold: -1 never kick by itself; -2 the queue's thread count (at least 1); otherwise kick
    // once that many jobs are prepared. flags: kJobScheduleIndependent drops the implicit dependency on
    // the queue's always-complete group. The queue defaults to the job system's; without one, jobs run
    // at once on the scheduling thread.
    explicit JobBatchDispatcher(int flags = 0, int kickThreshold = -1, JobQueue* queue = nullptr);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    // A fence that still holds a group is waited for first. Without a depends-on group the dispatcher's
    // own dependency applies.
    void ScheduleJob(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn = JobFence());
    void ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                            JobFunction completion = nullptr, const JobFence& dependsOn = JobFence());
    void KickJobs();

    int GetKickThreshold() const { return m_KickThreshold; }
    // Jobs prepared and not yet handed over.
    int GetPendingCount() const { return m_PendingCount; }

private:
    void Prepare(JobFence& fence, JobGroup* group);

    JobQueue* m_Queue;
    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobFence m_Dependency;
    int m_Flags;
    int m_KickThreshold;
    int m_PendingCount;
};
