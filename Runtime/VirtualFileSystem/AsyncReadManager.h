#pragma once
// Reads of byte ranges of files for the block caches and the texture streamer. A queued request is
// read on the manager's own thread; a synchronous request on the calling thread. Each side keeps its
// own small cache of open files.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class Semaphore;

enum AsyncReadStatus : int
{
    kAsyncReadComplete = 0,  // every byte was read
    kAsyncReadInProgress = 1, // queued or being read
    kAsyncReadFailed = 2,    // the file could not be opened, or fewer bytes were read
    kAsyncReadIdle = 3,      // constructed, never submitted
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
    // The bytes actually read by the last completed read.
    uint64_t bytesRead = 0;
    void* userData = nullptr;
    // Set while a thread waits for the request; the reader then signals the semaphore.
    bool waiting = false;
    Semaphore* semaphore;
};

class AsyncReadManager
{
  public:
    // Queues the request (status 1) for the reader thread.
    void Request(AsyncReadRequest& request);
    // Reads on the calling thread; status 0 when every byte was read, else 2.
    void ReadSynchronously(AsyncReadRequest& request);
    // Returns at once unless the request is queued or being read; otherwise blocks until it is done.
    void WaitForRequest(AsyncReadRequest& request);
    // Closes and forgets the cached open file of the path.
    void CloseCachedFile(const core::string& path);
};

AsyncReadManager& GetAsyncReadManager();
