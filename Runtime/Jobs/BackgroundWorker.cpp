#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Thread.h"

namespace
{
BackgroundWorker* gBackgroundWorker = nullptr;
}

BackgroundWorker::BackgroundWorker(int threadCount)
{
    m_Queue = VELMO_NEW(JobQueue, kMemJobScheduler)(threadCount, kTempAllocatorSize, "BackgroundWorker",
                                                    "BackgroundWorker", kLowPriority);
    m_Callbacks = CreateAtomicQueue(kMemThread);
    m_FreeCallbackNodes = CreateAtomicStack();
}

BackgroundWorker::~BackgroundWorker()
{
    m_Queue->Stop(JobQueue::kQuitWhenIdle);
    VELMO_DELETE(m_Queue, kMemJobScheduler);
    m_Queue = nullptr;
    while (AtomicNode* node = m_Callbacks->Dequeue())
        m_FreeCallbackNodes->Push(node);
    for (AtomicNode* node = m_FreeCallbackNodes->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        VELMO_FREE(kMemThread, node);
        node = next;
    }
    DestroyAtomicQueue(m_Callbacks, kMemThread);
    DestroyAtomicStack(m_FreeCallbackNodes);
}

JobFence BackgroundWorker::ScheduleJob(JobFunction function, void* userData, const JobFence& dependsOn)
{
    JobFence fence;
    m_Queue->ScheduleJobDepends(fence, function, userData, dependsOn, kJobScheduleDefault);
    return fence;
}

void BackgroundWorker::QueueMainThreadCallback(JobFunction function, void* userData)
{
    AtomicNode* node = m_FreeCallbackNodes->Pop();
    if (node == nullptr)
        node = static_cast<AtomicNode*>(VELMO_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
    node->data[0] = reinterpret_cast<void*>(function);
    node->data[1] = userData;
    node->data[2] = nullptr;
    m_Callbacks->Enqueue(node);
}

void BackgroundWorker::RunMainThreadCallbacks()
{
    // Everything queued so far is taken first, so a callback that queues another (to run again next
    // frame) does not keep this run going.
    AtomicNode* first = nullptr;
    AtomicNode* last = nullptr;
    while (AtomicNode* node = m_Callbacks->Dequeue())
    {
        node->Link(nullptr);
        if (last != nullptr)
            last->Link(node);
        else
            first = node;
        last = node;
    }
    for (AtomicNode* node = first; node != nullptr;)
    {
        AtomicNode* next = node->Next();
        JobFunction function = reinterpret_cast<JobFunction>(node->data[0]);
        void* userData = node->data[1];
        m_FreeCallbackNodes->Push(node);
        function(userData);
        node = next;
    }
}

BackgroundWorker* GetBackgroundWorker()
{
    return gBackgroundWorker;
}

void CreateBackgroundWorker()
{
    if (gBackgroundWorker == nullptr)
        gBackgroundWorker = VELMO_NEW(BackgroundWorker, kMemThread)();
}

void DestroyBackgroundWorker()
{
    VELMO_DELETE(gBackgroundWorker, kMemThread);
    gBackgroundWorker = nullptr;
}

void RunBackgroundWorkerMainThreadCallbacks()
{
    if (gBackgroundWorker != nullptr)
        gBackgroundWorker->RunMainThreadCallbacks();
}
