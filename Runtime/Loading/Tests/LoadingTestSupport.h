#pragma once
// Operations for the preload manager tests: each records its phases in a shared journal, can hold its
// loading half until the test releases it, and can cost virtual time when it is finished.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/PreloadManagerOperation.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/Clock.h"

// Phases of the test operations, in the order they happened (any thread).
class OperationJournal
{
  public:
    void Add(const std::string& entry);
    std::vector<std::string> Entries();
    // The entries that begin with the prefix, without it.
    std::vector<std::string> With(const std::string& prefix);

  private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Entries;
};

class TestPreloadOperation : public PreloadManagerOperation
{
  public:
    TestPreloadOperation(const char* name, OperationJournal& journal, int priority = 0);
    ~TestPreloadOperation() override;

    void RunOnLoadingThread() override;
    bool IntegrateWithinBudget(int budgetMs) override;
    void FinishOnMainThread() override;
    bool GetAllowSceneActivation() const override { return allowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { allowActivation.store(allow); }
    bool RequiresCompletionNextFrame() const override { return requiresCompletion; }
    bool AllowsLoadingThreadToContinue() const override { return letLoadingContinue; }
    void ReportTimings(float performMs, float finishMs, float integrationMs, float totalMs) override;

    // The loading half waits for one ReleaseLoadingHalf before it returns.
    void HoldLoadingHalf() { m_Held = true; }
    void ReleaseLoadingHalf() { m_Gate.Signal(); }
    // Returns once the loading half has begun.
    void WaitUntilStarted();
    bool HasStarted() const { return m_Started.load(); }
    // Spins (yielding) until the manager marked the loading half performed.
    void WaitUntilPerformed() const;

    std::string name;
    std::atomic<bool> allowActivation{true};
    bool requiresCompletion = false;
    bool letLoadingContinue = true;
    // Virtual milliseconds that finishing costs (with the test's virtual clock installed).
    uint64_t finishCostMs = 0;
    VirtualClock* clock = nullptr;
    // What IntegrateWithinBudget answers; with a hook, the hook decides.
    bool integrateResult = true;
    bool (*integrateHook)(TestPreloadOperation& self, int budgetMs) = nullptr;
    // Called by FinishOnMainThread.
    void (*finishHook)(TestPreloadOperation& self) = nullptr;
    void* user = nullptr;
    std::vector<float> timings;
    static std::atomic<int> destroyed;

  private:
    OperationJournal& m_Journal;
    bool m_Held = false;
    Semaphore m_Gate;
    Semaphore m_StartedSignal;
    std::atomic<bool> m_Started{false};
};

// A new test operation (label Default) with the creator's reference.
TestPreloadOperation* NewTestOperation(const char* name, OperationJournal& journal, int priority = 0);
