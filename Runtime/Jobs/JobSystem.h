#pragma once
// The engine's job system: one JobQueue of worker threads ("Worker Thread", queue "Velmo Job System"),
// the BackgroundWorker and the process-wide JobBatchDispatcher.
//
//     JobFence fence;
//     ScheduleJobForEach(fence, ProcessRange, &data, rangeCount, CombineRanges);
//     ...                      // other work meanwhile
//     SyncFence(fence);        // runs queued jobs while it waits; the fence is clear afterwards
//
// Start-up (engine graphics initialisation) calls InitializeJobSystem; the engine's shutdown calls
// ShutdownJobSystem (the queue stops at once, the background queue when its work runs out); the
// player's teardown calls CleanupJobSystem. Without a job system the scheduling functions run the work
// at once on the calling thread (after its dependency) and leave the fence clear.
#include "Runtime/Jobs/JobFence.h"

class JobQueue;
class JobBatchDispatcher;
class BackgroundWorker;

// Each worker's temporary allocator block.
inline constexpr unsigned kJobWorkerTempAllocatorSize = 0x40000;

// Creates the free lists, the queue (ComputeJobWorkerCount(GetProcessorCount()) workers), the
// background worker and the dispatcher. Nothing when the job system exists.
void InitializeJobSystem();
// The same with a given worker count (tests).
void InitializeJobSystemWithWorkers(int workerCount);
// The engine's shutdown request: the queue stops at once, the background queue once it runs dry.
void ShutdownJobSystem();
// Destroys the dispatcher (kicking what it holds), the background worker, the queue, then the free lists.
void CleanupJobSystem();

// Null when there is no job system.
JobQueue* GetJobQueue();
JobBatchDispatcher* GetJobBatchDispatcher();
// Worker threads of the job system; 0 without one.
int GetJobQueueThreadCount();

void ScheduleJob(JobFence& fence, JobFunction function, void* userData, int flags = kJobScheduleDefault);
void ScheduleJobDepends(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn,
                        int flags = kJobScheduleDefault);
void ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                        JobFunction completion = nullptr, int flags = kJobScheduleDefault);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                               JobFunction completion, const JobFence& dependsOn, int flags = kJobScheduleDefault);
void ScheduleMultipleJobs(JobFence& fence, const JobInfo* jobs, unsigned count, const JobFence& dependsOn,
                          int flags = kJobScheduleDefault);

// Waits for the fence's group (of any queue), running queued jobs meanwhile; clears the fence.
void SyncFence(JobFence& fence);
bool IsFenceDone(const JobFence& fence);
// Runs one ready job of the job system, or starts one pending group; false when there was nothing (or
// no job system). Code that waits for something else helps this way.
bool ExecuteOneQueuedJob();
