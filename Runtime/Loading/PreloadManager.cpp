#include "Runtime/Loading/PreloadManager.h"
#include <chrono>
#include <climits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Loading/PreloadManagerOperation.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
float TicksToMillisecondsFloat(uint64_t ticks)
{
    return static_cast<float>(TicksToMilliseconds(ticks));
}

// Whole milliseconds since start (truncated).
int ElapsedWholeMilliseconds(uint64_t start)
{
    const uint64_t now = GetClock().GetTicks();
    return now > start ? static_cast<int>(TicksToNanoseconds(now - start) / 1000000u) : 0;
}

// Sanitizer builds instrument every frame and need more stack than the loading thread gets.
#if defined(VELMO_SANITIZER)
constexpr uint32_t kStackScale = 8;
#else
constexpr uint32_t kStackScale = 1;
#endif
} // namespace

PreloadManager::PreloadManager()
    : m_WorkSemaphore(CreateThreadSemaphore()), m_Pending(kMemDynamicArray), m_Integration(kMemDynamicArray),
      m_ProgressCount(0), m_IntegrateStepCount(0)
{
    SetName(kLoadingThreadName);
    Thread::SetPriority(kInitialLoadingPriority);
}

PreloadManager::~PreloadManager()
{
    StopLoadingThread();
    DestroyThreadSemaphore(m_WorkSemaphore);
}

int PreloadManager::GetIntegrationBudgetMs(int priority)
{
    switch (priority)
    {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 10;
    case 3:
        return 4;
    case 4:
        return 50;
    default:
        return 4;
    }
}

void PreloadManager::QueueOperation(PreloadManagerOperation& operation)
{
    Mutex::AutoLock lock(m_QueueLock);
    operation.Retain();
    m_Pending.push_back(&operation);
    m_WorkSemaphore->Signal();
}

bool PreloadManager::HasPendingWork()
{
    Mutex::AutoLock lock(m_QueueLock);
    return !m_Pending.empty() || !m_Integration.empty();
}

void PreloadManager::StartLoadingThreadIfNeeded()
{
    if (Thread::IsRunning())
        return;
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (m_Pending.empty())
            return;
    }
    SetTempAllocatorSize(kLoadingThreadTempAllocatorSize);
    Run(&PreloadManager::LoadingThreadEntry, this, kLoadingThreadStackSize * kStackScale, 1);
}

void* PreloadManager::LoadingThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->RunLoadingThread();
    return nullptr;
}

void PreloadManager::RunLoadingThread()
{
    for (;;)
    {
        m_WorkSemaphore->WaitForSignal();
        if (IsQuitSignaled())
            break;
        PerformNextOperation();
        GetMemoryManager().RunThreadFrameMaintenance();
    }
    NotifyProgress();
}

void PreloadManager::PerformNextOperation()
{
    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_QueueLock);
        size_t chosen = 0;
        for (size_t i = 1; i < m_Pending.size(); ++i)
            if (m_Pending[i]->GetPriority() > m_Pending[chosen]->GetPriority())
                chosen = i;
        if (m_Pending.empty())
            return;
        operation = m_Pending[chosen];
        m_Pending.erase(m_Pending.begin() + chosen);
        m_Integration.push_back(operation);
    }
    Clock& clock = GetClock();
    operation->m_PerformStartTicks = clock.GetTicks();
    operation->RunOnLoadingThread();
    operation->m_PerformDurationTicks = clock.GetTicks() - operation->m_PerformStartTicks;
    const bool continueLoading = operation->AllowsLoadingThreadToContinue();
    m_AwaitingIntegration.store(!continueLoading, std::memory_order_release);
    // From here on the main thread may finish the operation and drop it: it is not touched again.
    operation->SetState(kPreloadOperationPerformed);
    NotifyProgress();
    if (!continueLoading)
    {
        m_IntegrationSemaphore.WaitForSignal();
        m_AwaitingIntegration.store(false, std::memory_order_release);
    }
}

namespace
{
void (*gIntegrationPump)() = nullptr;
} // namespace

void PreloadManager::SetIntegrationPump(void (*pump)())
{
    gIntegrationPump = pump;
}

bool PreloadManager::IntegrateStep(unsigned flags, int budgetMs)
{
    ++m_IntegrateStepCount;
    // Uploads of textures read so far are pumped first, so that an operation waiting for them can finish.
    if (gIntegrationPump != nullptr)
        gIntegrationPump();
    if ((flags & kIntegrateStopping) == 0)
        StartLoadingThreadIfNeeded();

    PreloadManagerOperation* operation;
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (m_Integration.empty())
            return false;
        operation = m_Integration[0];
    }

    Clock& clock = GetClock();
    // An operation whose loading half returns while this step runs is finished by a later step.
    const int stateBefore = operation->GetState();
    const uint64_t integrateStart = clock.GetTicks();
    const bool integrated = operation->IntegrateWithinBudget(budgetMs);
    operation->m_IntegrationTicks += clock.GetTicks() - integrateStart;
    if (!integrated || stateBefore != kPreloadOperationPerformed)
        return false;
    if (flags == 0 && !operation->GetAllowSceneActivation())
        return false;

    const uint64_t finishStart = clock.GetTicks();
    {
        Mutex::AutoLock lock(m_QueueLock);
        m_Integration.erase(m_Integration.begin());
    }
    operation->FinishOnMainThread();
    if (!operation->AllowsLoadingThreadToContinue())
        m_IntegrationSemaphore.Signal();

    const uint64_t now = clock.GetTicks();
    operation->ReportTimings(TicksToMillisecondsFloat(operation->m_PerformDurationTicks),
                             TicksToMillisecondsFloat(now - finishStart),
                             TicksToMillisecondsFloat(operation->m_IntegrationTicks),
                             TicksToMillisecondsFloat(now - operation->m_PerformStartTicks));
    operation->SetState(kPreloadOperationDone);
    operation->NotifyCompletion();
    operation->Release();
    return true;
}

void PreloadManager::IntegratePerFrame()
{
    bool requiresCompletion = false;
    {
        Mutex::AutoLock lock(m_QueueLock);
        for (PreloadManagerOperation* operation : m_Pending)
            requiresCompletion = operation->RequiresCompletionNextFrame() || requiresCompletion;
        for (PreloadManagerOperation* operation : m_Integration)
            requiresCompletion = operation->RequiresCompletionNextFrame() || requiresCompletion;
    }
    if (requiresCompletion)
    {
        WaitForAllOperations();
        return;
    }

    const int budget = GetIntegrationBudgetMs(GetLoadingPriority());
    const uint64_t start = GetClock().GetTicks();
    if (!IntegrateStep(0, budget))
        return;
    for (;;)
    {
        const int remaining = budget - ElapsedWholeMilliseconds(start);
        if (remaining <= 0 || !IntegrateStep(0, remaining))
            return;
    }
}

bool PreloadManager::HeadAwaitsLoadingThread()
{
    Mutex::AutoLock lock(m_QueueLock);
    if (m_Integration.empty())
        return !m_Pending.empty();
    return m_Integration[0]->GetState() == kPreloadOperationQueued;
}

void PreloadManager::WaitUntilLoadingThreadIdle()
{
    for (;;)
    {
        const uint64_t seen = GetProgressCount();
        bool idle = m_AwaitingIntegration.load(std::memory_order_acquire);
        {
            Mutex::AutoLock lock(m_QueueLock);
            idle = idle || m_Pending.empty();
            for (PreloadManagerOperation* operation : m_Integration)
                idle = idle && operation->GetState() != kPreloadOperationQueued;
        }
        if (idle || !IsLoadingThreadRunning())
            return;
        WaitForProgress(seen, 100);
    }
}

void PreloadManager::WaitForAllOperations()
{
    const int savedPriority = GetLoadingPriority();
    SetLoadingPriority(4);
    while (HasPendingWork())
    {
        const uint64_t seen = GetProgressCount();
        if (!IntegrateStep(kIntegrateBlockingWait, 16) && HeadAwaitsLoadingThread())
            WaitForProgress(seen, 11);
    }
    SetLoadingPriority(savedPriority);
}

void PreloadManager::WaitForOperation(PreloadManagerOperation& operation)
{
    while (!operation.IsDone())
    {
        const uint64_t seen = GetProgressCount();
        if (!IntegrateStep(kIntegrateBlockingWait, 16) && HeadAwaitsLoadingThread())
            WaitForProgress(seen, 11);
    }
}

void PreloadManager::StopLoadingThread()
{
    SignalQuit();
    {
        Mutex::AutoLock lock(m_QueueLock);
        m_WorkSemaphore->Signal();
    }
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_QueueLock);
            if (!Thread::IsRunning() && m_Integration.empty())
                break;
        }
        const uint64_t seen = GetProgressCount();
        if (!IntegrateStep(kIntegrateStopping, INT_MAX))
            WaitForProgress(seen, 10);
    }
    WaitForExit(false);

    dynamic_array<PreloadManagerOperation*> abandoned(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_QueueLock);
        // Signals left for operations that were never taken are dropped with the old semaphore.
        DestroyThreadSemaphore(m_WorkSemaphore);
        m_WorkSemaphore = CreateThreadSemaphore();
        abandoned.swap(m_Pending);
    }
    for (PreloadManagerOperation* operation : abandoned)
    {
        operation->Abandon();
        operation->Release();
    }
}

uint64_t PreloadManager::GetProgressCount()
{
    std::lock_guard<std::mutex> lock(m_ProgressMutex);
    return m_ProgressCount;
}

void PreloadManager::NotifyProgress()
{
    {
        std::lock_guard<std::mutex> lock(m_ProgressMutex);
        ++m_ProgressCount;
    }
    m_ProgressCondition.notify_all();
}

void PreloadManager::WaitForProgress(uint64_t seen, int maxMs)
{
    std::unique_lock<std::mutex> lock(m_ProgressMutex);
    m_ProgressCondition.wait_for(lock, std::chrono::milliseconds(maxMs),
                                 [&] { return m_ProgressCount != seen || !Thread::IsRunning(); });
}

namespace
{
PreloadManager* gPreloadManager = nullptr;
} // namespace

PreloadManager& GetPreloadManager()
{
    if (gPreloadManager == nullptr)
        gPreloadManager = new PreloadManager();
    return *gPreloadManager;
}

void DestroyPreloadManager()
{
    delete gPreloadManager;
    gPreloadManager = nullptr;
}
