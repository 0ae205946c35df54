#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"

AsyncReadRequest::AsyncReadRequest() : status(kAsyncReadIdle), semaphore(CreateThreadSemaphore()) {}

AsyncReadRequest::~AsyncReadRequest()
{
    DestroyThreadSemaphore(semaphore);
}

AsyncReadManager::AsyncReadManager()
{
    m_Thread.SetName("AsyncReadManager");
}

AsyncReadManager::~AsyncReadManager()
{
    bool started;
    {
        Mutex::AutoLock lock(m_QueueLock);
        started = m_ThreadStarted;
        m_Quit = true;
    }
    if (started)
    {
        m_Wake.Signal();
        m_Thread.WaitForExit(false);
    }
}

AsyncReadStatus AsyncReadManager::Read(OpenFileCache& cache, AsyncReadRequest& request)
{
    request.bytesRead = 0;
    FileAccessor* file = cache.Get(request.path.view());
    if (file == nullptr)
    {
        ErrorString(FormatString(kCouldNotOpenFileForRead, request.path.c_str()).c_str());
        return kAsyncReadFailed;
    }
    uint64_t read = 0;
    bool ok = file->Read(request.offset, request.size, request.buffer, &read);
    request.bytesRead = read;
    return ok && read == request.size ? kAsyncReadComplete : kAsyncReadFailed;
}

void AsyncReadManager::Request(AsyncReadRequest& request)
{
    Mutex::AutoLock lock(m_QueueLock);
    if (request.GetStatus() == kAsyncReadInProgress)
    {
        AssertString(kRequestAlreadyQueued);
        return;
    }
    request.status.store(kAsyncReadInProgress, std::memory_order_release);
    m_Queue.push_back(&request);
    if (!m_ThreadStarted)
    {
        m_ThreadStarted = true;
        m_Thread.Run(&AsyncReadManager::ReaderThreadMain, this);
    }
    m_Wake.Signal();
}

void* AsyncReadManager::ReaderThreadMain(void* self)
{
    AsyncReadManager& manager = *static_cast<AsyncReadManager*>(self);
    for (;;)
    {
        manager.m_Wake.WaitForSignal();
        AsyncReadRequest* request;
        {
            Mutex::AutoLock lock(manager.m_QueueLock);
            if (manager.m_Queue.empty())
            {
                if (manager.m_Quit)
                    break;
                continue;
            }
            request = manager.m_Queue.front();
            manager.m_Queue.pop_front();
        }
        AsyncReadStatus result;
        {
            Mutex::AutoLock lock(manager.m_ReaderCacheLock);
            result = Read(manager.m_ReaderCache, *request);
        }
        // Completed under the queue lock, so that a waiter either sees the final status or is signalled.
        Mutex::AutoLock lock(manager.m_QueueLock);
        request->status.store(result, std::memory_order_release);
        if (request->waiting)
            request->semaphore->Signal();
    }
    Mutex::AutoLock lock(manager.m_ReaderCacheLock);
    manager.m_ReaderCache.CloseAll();
    return nullptr;
}

void AsyncReadManager::ReadSynchronously(AsyncReadRequest& request)
{
    Mutex::AutoLock lock(m_SynchronousLock);
    request.status.store(Read(m_SynchronousCache, request), std::memory_order_release);
}

void AsyncReadManager::WaitForRequest(AsyncReadRequest& request)
{
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (request.GetStatus() != kAsyncReadInProgress)
            return;
        request.waiting = true;
    }
    request.semaphore->WaitForSignal();
    // The reader signals under the queue lock: taking it here makes sure it is done with the request.
    Mutex::AutoLock lock(m_QueueLock);
    request.waiting = false;
}

void AsyncReadManager::CloseCachedFile(const core::string& path)
{
    {
        Mutex::AutoLock lock(m_ReaderCacheLock);
        m_ReaderCache.Close(path.view());
    }
    Mutex::AutoLock lock(m_SynchronousLock);
    m_SynchronousCache.Close(path.view());
}

void AsyncReadManager::CloseAllCachedFiles()
{
    {
        Mutex::AutoLock lock(m_ReaderCacheLock);
        m_ReaderCache.CloseAll();
    }
    Mutex::AutoLock lock(m_SynchronousLock);
    m_SynchronousCache.CloseAll();
}

bool AsyncReadManager::IsOpenOnReaderThread(const core::string& path)
{
    Mutex::AutoLock lock(m_ReaderCacheLock);
    return m_ReaderCache.IsOpen(path.view());
}

bool AsyncReadManager::IsOpenForSynchronousReads(const core::string& path)
{
    Mutex::AutoLock lock(m_SynchronousLock);
    return m_SynchronousCache.IsOpen(path.view());
}

int AsyncReadManager::GetReaderThreadOpenCount()
{
    Mutex::AutoLock lock(m_ReaderCacheLock);
    return m_ReaderCache.GetOpenCount();
}

AsyncReadManager& GetAsyncReadManager()
{
    // Never destroyed, like the file system: its reader thread may serve requests until the process
    // ends, and engine memory is no longer freed once the allocators are torn down at shut-down.
    static AsyncReadManager* manager = VELMO_NEW(AsyncReadManager, kMemFile)();
    return *manager;
}
