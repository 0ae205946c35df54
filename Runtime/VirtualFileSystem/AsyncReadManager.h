#pragma once
// Reads of byte ranges of files for the block caches and the texture streamer, through the engine file
// system. A queued request is read on the manager's own thread "AsyncReadManager", which keeps at most
// 10 files open (the least recently used is closed for an eleventh). A synchronous read runs on the
// calling thread under a second lock, through a second cache of open files.
//
// Every read either delivers all of its bytes (status 0) or fails (status 2); a file that cannot be
// opened logs "Could not open file %s for read".
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/OpenFileCache.h"

enum AsyncReadStatus : int
{
    kAsyncReadComplete = 0,   // every byte was read
    kAsyncReadInProgress = 1, // queued or being read
    kAsyncReadFailed = 2,     // the file could not be opened, or fewer bytes were read
    kAsyncReadIdle = 3,       // constructed, never submitted
};

struct AsyncReadRequest
{
    AsyncReadRequest();
    ~AsyncReadRequest();
    AsyncReadRequest(const AsyncReadRequest&) = delete;
    AsyncReadRequest& operator=(const AsyncReadRequest&) = delete;

    AsyncReadStatus GetStatus() const { return static_cast<AsyncReadStatus>(status.load(std::memory_order_acquire)); }

    core::string path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::atomic<int> status;
    // The bytes read by the last completed read.
    uint64_t bytesRead = 0;
    void* userData = nullptr;
    // Set (under the manager's lock) while a thread waits for the request; the reader thread then
    // signals the semaphore when it completes the request.
    bool waiting = false;
    Semaphore* semaphore;
};

class AsyncReadManager
{
  public:
    AsyncReadManager();
    // Stops the reader thread after the queued requests are read.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Queues the request (status 1) and wakes the reader thread, starting it the first time. The
    // request and its buffer must stay alive until it is done.
    void Request(AsyncReadRequest& request);
    // Reads on the calling thread; status 0 when every byte was read, else 2.
    void ReadSynchronously(AsyncReadRequest& request);
    // Returns at once unless the request is queued or being read; otherwise blocks until it is done.
    void WaitForRequest(AsyncReadRequest& request);
    // Closes and forgets the path's file in both caches.
    void CloseCachedFile(const core::string& path);
    // Closes and forgets every cached file (engine shut-down: nothing allocated before it stays held).
    void CloseAllCachedFiles();

    // What the caches hold (for tests and diagnostics).
    bool IsOpenOnReaderThread(const core::string& path);
    bool IsOpenForSynchronousReads(const core::string& path);
    int GetReaderThreadOpenCount();

  private:
    static void* ReaderThreadMain(void* self);
    // Reads the request through the cache and answers its status; the caller holds the cache's lock.
    static AsyncReadStatus Read(OpenFileCache& cache, AsyncReadRequest& request);

    Mutex m_QueueLock;
    std::deque<AsyncReadRequest*> m_Queue;
    Semaphore m_Wake;
    Thread m_Thread;
    bool m_ThreadStarted = false;
    bool m_Quit = false;
    Mutex m_ReaderCacheLock;
    OpenFileCache m_ReaderCache;
    Mutex m_SynchronousLock;
    OpenFileCache m_SynchronousCache;
};

// The process-wide manager, created on first use and never destroyed.
AsyncReadManager& GetAsyncReadManager();
