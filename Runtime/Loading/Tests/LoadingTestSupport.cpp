#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include <thread>

void OperationJournal::Add(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.push_back(entry);
}

std::vector<std::string> OperationJournal::Entries()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries;
}

std::vector<std::string> OperationJournal::With(const std::string& prefix)
{
    std::vector<std::string> result;
    for (const std::string& entry : Entries())
        if (entry.compare(0, prefix.size(), prefix) == 0)
            result.push_back(entry.substr(prefix.size()));
    return result;
}

std::atomic<int> TestPreloadOperation::destroyed{0};

TestPreloadOperation::TestPreloadOperation(const char* operationName, OperationJournal& journal, int priority)
    : PreloadManagerOperation(kMemDefault), name(operationName), m_Journal(journal)
{
    SetPriority(priority);
}

TestPreloadOperation::~TestPreloadOperation()
{
    ++destroyed;
}

void TestPreloadOperation::RunOnLoadingThread()
{
    m_Journal.Add("perform:" + name);
    m_Started.store(true);
    m_StartedSignal.Signal();
    if (m_Held)
        m_Gate.WaitForSignal();
}

void TestPreloadOperation::WaitUntilStarted()
{
    m_StartedSignal.WaitForSignal();
    m_StartedSignal.Signal();
}

void TestPreloadOperation::WaitUntilPerformed() const
{
    while (GetState() < kPreloadOperationPerformed)
        std::this_thread::yield();
}

bool TestPreloadOperation::IntegrateWithinBudget(int budgetMs)
{
    return integrateHook != nullptr ? integrateHook(*this, budgetMs) : integrateResult;
}

void TestPreloadOperation::FinishOnMainThread()
{
    m_Journal.Add("finish:" + name);
    if (clock != nullptr)
        clock->AdvanceMilliseconds(finishCostMs);
    if (finishHook != nullptr)
        finishHook(*this);
}

void TestPreloadOperation::ReportTimings(float performMs, float finishMs, float integrationMs, float totalMs)
{
    timings = {performMs, finishMs, integrationMs, totalMs};
}

TestPreloadOperation* NewTestOperation(const char* name, OperationJournal& journal, int priority)
{
    return VELMO_NEW(TestPreloadOperation, kMemDefault)(name, journal, priority);
}
