#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobFreeLists.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/ProcessorCount.h"

namespace
{
JobQueue* gJobSystemQueue = nullptr;
JobBatchDispatcher* gJobSystemDispatcher = nullptr;

// Without a job system the work runs on this thread: first the fence's old group, then the dependency
// (copied first: the caller may pass the output fence itself).
void SyncBeforeInlineJob(JobFence& fence, const JobFence& dependsOn)
{
    JobFence dependency = dependsOn;
    SyncFence(fence);
    SyncFence(dependency);
}
} // namespace

void InitializeJobSystem()
{
    InitializeJobSystemWithWorkers(ComputeJobWorkerCount(GetProcessorCount()));
}

void InitializeJobSystemWithWorkers(int workerCount)
{
    if (gJobSystemQueue != nullptr)
        return;
    JobFreeLists::Acquire();
    gJobSystemQueue = VELMO_NEW(JobQueue, kMemJobScheduler)(workerCount, kJobWorkerTempAllocatorSize,
                                                            "Velmo Job System", "Worker Thread");
    CreateBackgroundWorker();
    gJobSystemDispatcher = VELMO_NEW(JobBatchDispatcher, kMemJobScheduler)(0, -1);
}

void ShutdownJobSystem()
{
    if (gJobSystemQueue != nullptr)
        gJobSystemQueue->Stop(JobQueue::kQuitAtOnce);
    if (BackgroundWorker* worker = GetBackgroundWorker())
        worker->GetQueue().Stop(JobQueue::kQuitWhenIdle);
}

void CleanupJobSystem()
{
    if (gJobSystemQueue == nullptr)
        return;
    VELMO_DELETE(gJobSystemDispatcher, kMemJobScheduler);
    gJobSystemDispatcher = nullptr;
    DestroyBackgroundWorker();
    VELMO_DELETE(gJobSystemQueue, kMemJobScheduler);
    gJobSystemQueue = nullptr;
    JobFreeLists::Release();
}

JobQueue* GetJobQueue()
{
    return gJobSystemQueue;
}

JobBatchDispatcher* GetJobBatchDispatcher()
{
    return gJobSystemDispatcher;
}

int GetJobQueueThreadCount()
{
    return gJobSystemQueue != nullptr ? gJobSystemQueue->GetThreadCount() : 0;
}

void ScheduleJob(JobFence& fence, JobFunction function, void* userData, int flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void ScheduleJobDepends(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn, int flags)
{
    if (gJobSystemQueue != nullptr)
    {
        gJobSystemQueue->ScheduleJobDepends(fence, function, userData, dependsOn, flags);
        return;
    }
    SyncBeforeInlineJob(fence, dependsOn);
    function(userData);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                        JobFunction completion, int flags)
{
    ScheduleJobForEachDepends(fence, function, userData, count, completion, JobFence(), flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                               JobFunction completion, const JobFence& dependsOn, int flags)
{
    if (gJobSystemQueue != nullptr)
    {
        gJobSystemQueue->ScheduleJobForEachDepends(fence, function, userData, count, completion, dependsOn, flags);
        return;
    }
    if (count == 0)
    {
        SyncFence(fence);
        return;
    }
    SyncBeforeInlineJob(fence, dependsOn);
    for (unsigned i = 0; i < count; ++i)
        function(userData, i);
    if (completion != nullptr)
        completion(userData);
}

void ScheduleMultipleJobs(JobFence& fence, const JobInfo* jobs, unsigned count, const JobFence& dependsOn, int flags)
{
    if (gJobSystemQueue != nullptr)
    {
        gJobSystemQueue->ScheduleMultipleJobs(fence, jobs, count, dependsOn, flags);
        return;
    }
    if (count == 0)
        return;
    SyncBeforeInlineJob(fence, dependsOn);
    for (unsigned i = 0; i < count; ++i)
        jobs[i].function(jobs[i].userData);
}

void SyncFence(JobFence& fence)
{
    JobQueue::SyncFence(fence);
}

bool IsFenceDone(const JobFence& fence)
{
    return JobQueue::IsFenceDone(fence);
}

bool ExecuteOneQueuedJob()
{
    return gJobSystemQueue != nullptr && gJobSystemQueue->ExecuteOneJob();
}
