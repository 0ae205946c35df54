#pragma once
// The one scheduler of asynchronous loading. Every load or unload request of the engine is an operation
// of the preload family (Runtime/Loading/PreloadManagerOperation.h) handed to this manager. It performs
// the loading half of each operation on its own thread, "VelmoPreload" (128 KB stack, 256 KB temporary
// allocator), one operation at a time, highest priority first (queue order among equals); then it
// finishes the operations on the main thread within a time budget per frame, strictly in the order in
// which the loading thread took them.
//
// Two lists, guarded by the queue lock (held only for short edits and reads): the pending list, in
// queue order, of operations the loading thread has not taken; and the integration list, in the order
// taken, of operations from the moment the loading thread takes them until the main thread finishes
// them. Only the first entry of the integration list is ever integrated, so an operation that holds its
// activation holds every operation behind it. Each list entry holds one reference on its operation.
//
// The loading thread is started by the first integration step that finds queued work and is never
// stopped between loads (it waits on its work semaphore); StopLoadingThread stops it, and the next step
// with queued work starts a new one.
//
// The per-frame budget comes from the loading priority: 0 -> 2 ms, 1 -> 4, 2 -> 10, 3 -> 4, 4 -> 50,
// anything else 4. Time is read from the installed clock (Runtime/Utilities/Clock.h).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class PreloadManagerOperation;

class PreloadManager : private Thread
{
  public:
    static constexpr const char* kLoadingThreadName = "VelmoPreload";
    static constexpr uint32_t kLoadingThreadStackSize = 128 * 1024;
    static constexpr size_t kLoadingThreadTempAllocatorSize = 256 * 1024;
    static constexpr int kInitialLoadingPriority = 1;
    // Flags of IntegrateStep.
    enum IntegrateFlags : unsigned
    {
        // Stopping: the loading thread is not started, activation holds are ignored.
        kIntegrateStopping = 1,
        // A blocking wait: activation holds are ignored.
        kIntegrateBlockingWait = 2,
    };

    PreloadManager();
    // Stops the loading thread first.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Any thread: adds a reference and appends the operation to the pending list. It is performed once
    // the loading thread runs (started by the next integration step).
    void QueueOperation(PreloadManagerOperation& operation);

    // Main thread, once per frame: when any operation asks for completion next frame, waits for all of
    // them; otherwise integrates within the budget of the loading priority.
    void IntegratePerFrame();
    // Main thread: integrates the head of the integration list and finishes it when it can; true when an
    // operation was finished.
    bool IntegrateStep(unsigned flags, int budgetMs);
    // Main thread: returns when both lists are empty (activation holds are ignored). The loading
    // priority is 4 meanwhile.
    void WaitForAllOperations();
    // Main thread: returns when the queued operation is done, finishing the operations ahead of it
    // (activation holds are ignored). The wait sleeps while the loading thread works.
    void WaitForOperation(PreloadManagerOperation& operation);
    bool HasPendingWork();
    // Main thread: returns once the loading thread has performed every operation it can take now (none is
    // pending, or it waits for the main thread to finish the one it performed), or it is not running.
    // Loops that step frames faster than the loading thread works (tests) call it before each frame.
    void WaitUntilLoadingThreadIdle();

    // The loading priority: the operating-system priority of the loading thread and the budget.
    int GetLoadingPriority() const { return Thread::GetPriority(); }
    void SetLoadingPriority(int priority) { Thread::SetPriority(priority); }
    static int GetIntegrationBudgetMs(int priority);

    // Main thread: the loading thread finishes what it is performing and ends; every operation it took
    // is finished on the main thread; operations still pending are abandoned (their clean-up callback
    // runs; they never complete) and dropped. The manager can be used again afterwards.
    void StopLoadingThread();
    bool IsLoadingThreadRunning() const { return Thread::IsRunning(); }
    // Work that every integration step runs first on the main thread (the graphics layer's texture upload
    // pump, which lives above the loading layer); null: none.
    static void SetIntegrationPump(void (*pump)());
    // Integration steps run so far (main thread; tests see whether a wait stepped in a loop).
    uint64_t GetIntegrateStepCount() const { return m_IntegrateStepCount; }
    // Set from the start of StopLoadingThread until the next loading thread starts.
    bool IsStopRequested() const { return Thread::IsQuitSignaled(); }

  private:
    static void* LoadingThreadEntry(void* self);
    void RunLoadingThread();
    void PerformNextOperation();
    void StartLoadingThreadIfNeeded();
    // Whether the head of the work waits for the loading thread (nothing taken yet, or the head's loading
    // half still runs).
    bool HeadAwaitsLoadingThread();
    // The loading thread tells waiting main-thread loops that it performed an operation or ended.
    uint64_t GetProgressCount();
    void NotifyProgress();
    // Waits until the progress count differs from seen, the loading thread has ended, or maxMs passed
    // (real time: the loops that wait for the loading thread recheck at least that often).
    void WaitForProgress(uint64_t seen, int maxMs);

    Semaphore* m_WorkSemaphore;
    // Set while the loading thread waits for the main thread to finish the operation it performed.
    std::atomic<bool> m_AwaitingIntegration{false};
    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueLock;
    dynamic_array<PreloadManagerOperation*> m_Pending;
    dynamic_array<PreloadManagerOperation*> m_Integration;

    std::mutex m_ProgressMutex;
    std::condition_variable m_ProgressCondition;
    uint64_t m_ProgressCount;
    uint64_t m_IntegrateStepCount;
};

// The process's manager, created on first use (main thread).
PreloadManager& GetPreloadManager();
// Stops the loading thread and destroys the manager (the player's final clean-up).
void DestroyPreloadManager();
