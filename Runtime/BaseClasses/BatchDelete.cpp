#include "Runtime/BaseClasses/BatchDelete.h"
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// The deletion thread and its queue of committed batches (first in, first deleted).
struct BatchDeleteQueue
{
    std::mutex mutex;
    std::condition_variable wake; // a batch was queued, or the thread is asked to stop
    std::condition_variable idle; // the queue ran empty and no batch is being deleted
    BatchDelete* head = nullptr;
    BatchDelete* tail = nullptr;
    bool deleting = false;
    bool stopping = false;
    bool running = false;
    Thread thread;
};

// Never destroyed: a process that ends while the thread still waits (a failed start-up ends the process
// without stopping it) must not destroy the condition the thread waits on.
BatchDeleteQueue& GetQueue()
{
    static BatchDeleteQueue& queue = *new BatchDeleteQueue;
    return queue;
}

// Destructors and release of the prepared objects, then of the batch itself.
void DeleteBatchObjects(BatchDelete* batch)
{
    for (uint32_t i = 0; i < batch->objectCount; ++i)
        Object::DestroyAndFree(batch->objects[i]);
    VELMO_DELETE(batch, kMemGarbageCollector);
}

void* BatchDeleteThreadMain(void*)
{
    BatchDeleteQueue& queue = GetQueue();
    std::unique_lock<std::mutex> lock(queue.mutex);
    for (;;)
    {
        queue.wake.wait(lock, [&] { return queue.head != nullptr || queue.stopping; });
        if (queue.head == nullptr)
            break; // stopping, and everything committed has been deleted
        BatchDelete* batch = queue.head;
        queue.head = batch->next;
        if (queue.head == nullptr)
            queue.tail = nullptr;
        queue.deleting = true;
        lock.unlock();
        DeleteBatchObjects(batch);
        lock.lock();
        queue.deleting = false;
        if (queue.head == nullptr)
            queue.idle.notify_all();
    }
    return nullptr;
}
} // namespace

void BatchDelete::Add(Object* object)
{
    if (objectCount >= reservedCount)
    {
        ErrorString(kBatchDeleteFull);
        return;
    }
    objects[objectCount++] = object;
}

BatchDelete* CreateBatchDelete(size_t count)
{
    if (count > BatchDelete::kMaxObjects)
    {
        ErrorString(kBatchDeleteTooManyObjects);
        return nullptr;
    }
    BatchDelete* batch = VELMO_NEW(BatchDelete, kMemGarbageCollector);
    batch->reservedCount = static_cast<uint32_t>(count);
    batch->objectCount = 0;
    batch->next = nullptr;
    return batch;
}

namespace
{
// Hands a prepared batch to the deletion thread, or deletes it here while the thread is not running.
void HandOverPreparedBatch(BatchDelete* batch)
{
    BatchDeleteQueue& queue = GetQueue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (queue.running)
        {
            if (queue.tail != nullptr)
                queue.tail->next = batch;
            else
                queue.head = batch;
            queue.tail = batch;
            queue.wake.notify_one();
            return;
        }
    }
    DeleteBatchObjects(batch);
}
} // namespace

void CommitBatchDelete(BatchDelete* batch)
{
    if (batch == nullptr)
        return;
    {
        Mutex::AutoLock lock(GetObjectIDMapMutex());
        for (uint32_t i = 0; i < batch->objectCount; ++i)
            if (batch->objects[i] != nullptr)
                Object::PrepareForDelete(batch->objects[i]);
    }
    HandOverPreparedBatch(batch);
}

size_t BatchDeleteObjectsByID(const int32_t* instanceIDs, size_t count)
{
    size_t batches = 0;
    for (size_t first = 0; first < count; first += BatchDelete::kMaxObjects)
    {
        const size_t size = std::min(BatchDelete::kMaxObjects, count - first);
        BatchDelete* batch = CreateBatchDelete(size);
        {
            // Each id is resolved just before its object is prepared: preparing one object (its
            // listeners, its CleanupBeforeDelete) may delete another of the same set.
            Mutex::AutoLock lock(GetObjectIDMapMutex());
            for (size_t i = 0; i < size; ++i)
            {
                Object* object = FindLiveObject(instanceIDs[first + i]);
                if (object != nullptr)
                    Object::PrepareForDelete(object);
                batch->Add(object);
            }
        }
        HandOverPreparedBatch(batch);
        ++batches;
    }
    return batches;
}

void StartBatchDeleteThread()
{
    BatchDeleteQueue& queue = GetQueue();
    if (queue.running)
        return;
    queue.stopping = false;
    queue.thread.SetName("BatchDeleteObjects");
    queue.thread.SetPriority(kBelowNormalPriority);
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.running = true;
    }
    queue.thread.Run(&BatchDeleteThreadMain, nullptr);
}

void StopBatchDeleteThread()
{
    BatchDeleteQueue& queue = GetQueue();
    if (!queue.running)
        return;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.stopping = true;
        queue.wake.notify_one();
    }
    // The thread leaves its loop only with an empty queue; nothing can be queued meanwhile, since
    // commits come from this (the main) thread.
    queue.thread.WaitForExit(false);
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.running = false;
    queue.stopping = false;
}

bool IsBatchDeleteThreadRunning()
{
    BatchDeleteQueue& queue = GetQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return queue.running;
}

void WaitForBatchDeleteIdle()
{
    BatchDeleteQueue& queue = GetQueue();
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.idle.wait(lock, [&] { return queue.head == nullptr && !queue.deleting; });
}
