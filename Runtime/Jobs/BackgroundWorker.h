#pragma once
// A second job queue of 16 low-priority threads ("BackgroundWorker") for long work that must not hold up
// the job system, and a queue of callbacks that background work hands to the main thread. The player
// loop runs RunMainThreadCallbacks once per frame on the main thread.
#include "Runtime/Jobs/JobFence.h"

class AtomicQueue;
class AtomicStack;
class JobQueue;

class BackgroundWorker
{
public:
    static constexpr int kThreadCount = 16;
    static constexpr unsigned kTempAllocatorSize = 0x8000;

    explicit BackgroundWorker(int threadCount = kThreadCount);
    // Stops the queue once its work runs out; callbacks still queued are dropped without being run.
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // One job on the background queue (through its pending list), after dependsOn when it holds a group.
    JobFence ScheduleJob(JobFunction function, void* userData, const JobFence& dependsOn = JobFence());
    // Any thread: function(userData) will run on the main thread at the next RunMainThreadCallbacks.
    void QueueMainThreadCallback(JobFunction function, void* userData);
    // Main thread: runs, in queue order, every callback queued before the call (those queued meanwhile
    // wait for the next call).
    void RunMainThreadCallbacks();

    JobQueue& GetQueue() { return *m_Queue; }

private:
    JobQueue* m_Queue;
    AtomicQueue* m_Callbacks;
    AtomicStack* m_FreeCallbackNodes;
};

// The process-wide background worker of the job system; null without one.
BackgroundWorker* GetBackgroundWorker();
// Creates (label Thread) and destroys it; the job system's start-up and cleanup call these.
void CreateBackgroundWorker();
void DestroyBackgroundWorker();
// The player loop's phase: the process-wide worker's main-thread callbacks (nothing without it).
void RunBackgroundWorkerMainThreadCallbacks();
