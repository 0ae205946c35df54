#pragma once
// An operation of the preload manager's family: the state, timings, priority and progress the manager
// needs, and the three phases it drives.
//
//   1. RunOnLoadingThread: the loading half, on the loading thread, one operation at a time, highest
//      priority first.
//   2. IntegrateWithinBudget: main thread, once per integration step while the operation is at the head
//      of the manager's integration list (also while its loading half still runs); true when nothing is
//      left to integrate.
//   3. FinishOnMainThread: main thread, once, after the loading half has returned, integration is over
//      and activation is allowed; then the operation is done and completes.
//
// State: queued (0) -> performed (1, written by the loading thread after its half returned) -> done (2,
// written by the main thread after the finish). Each is stored with release order and read with acquire
// order, so whatever a phase wrote is visible to the next.
#include <atomic>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Loading/AsyncOperation.h"

enum PreloadOperationState : int
{
    kPreloadOperationQueued = 0,
    kPreloadOperationPerformed = 1,
    kPreloadOperationDone = 2,
};

class PreloadManagerOperation : public AsyncOperation
{
  public:
    explicit PreloadManagerOperation(MemLabelId label);

    bool IsDone() const override { return GetState() == kPreloadOperationDone; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // The times of the finished operation in milliseconds: its loading half, its finish on the main
    // thread, its time-sliced integration, and all of it from the start of the loading half.
    virtual void ReportTimings(float performMs, float finishMs, float integrationMs, float totalMs) {}
    virtual void RunOnLoadingThread() = 0;
    virtual bool IntegrateWithinBudget(int budgetMs) { return true; }
    virtual void FinishOnMainThread() {}
    // True: the next per-frame integration waits until every operation is finished.
    virtual bool RequiresCompletionNextFrame() const { return false; }
    // False: the loading thread takes no further operation until the main thread has finished this one.
    virtual bool AllowsLoadingThreadToContinue() const { return true; }
    virtual core::string GetDescription() const { return core::string(); }

    int GetState() const { return m_State.load(std::memory_order_acquire); }
    void SetState(PreloadOperationState state) { m_State.store(state, std::memory_order_release); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    // The progress field, for the persistent manager's load requests to write into.
    std::atomic<float>& GetProgressTarget() { return m_Progress; }

    // A load that could not do what was asked (a scene whose level file does not open, a bundle that
    // fails its checks) completes like any other, with this flag set; the reason was logged.
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    void SetFailed() { m_Failed.store(true, std::memory_order_release); }

    // Ticks of the installed clock, written by the preload manager.
    uint64_t m_PerformStartTicks;
    uint64_t m_PerformDurationTicks;
    uint64_t m_IntegrationTicks;

  private:
    std::atomic<int> m_State;
    std::atomic<int> m_Priority;
    std::atomic<float> m_Progress;
    std::atomic<bool> m_Failed;
};
