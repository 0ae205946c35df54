#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include <fcntl.h>
#include <unistd.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"

AsyncReadRequest::AsyncReadRequest() : status(kAsyncReadIdle), semaphore(CreateThreadSemaphore()) {}

AsyncReadRequest::~AsyncReadRequest()
{
    DestroyThreadSemaphore(semaphore);
}

// Until the reader thread exists every request is read on the calling thread.
void AsyncReadManager::Request(AsyncReadRequest& request)
{
    ReadSynchronously(request);
}

void AsyncReadManager::ReadSynchronously(AsyncReadRequest& request)
{
    request.bytesRead = 0;
    int fd = open(request.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        ErrorString(FormatString(kCouldNotOpenFileForRead, request.path.c_str()).c_str());
        request.status.store(kAsyncReadFailed, std::memory_order_release);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(request.buffer);
    while (request.bytesRead < request.size)
    {
        ssize_t got = pread(fd, out + request.bytesRead, request.size - request.bytesRead,
                            static_cast<off_t>(request.offset + request.bytesRead));
        if (got <= 0)
            break;
        request.bytesRead += static_cast<uint64_t>(got);
    }
    close(fd);
    request.status.store(request.bytesRead == request.size ? kAsyncReadComplete : kAsyncReadFailed,
                         std::memory_order_release);
}

void AsyncReadManager::WaitForRequest(AsyncReadRequest& request) {}

void AsyncReadManager::CloseCachedFile(const core::string& path) {}

AsyncReadManager& GetAsyncReadManager()
{
    static AsyncReadManager manager;
    return manager;
}
