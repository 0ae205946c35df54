#include "Runtime/Threads/CurrentThread.h"
#include <atomic>

namespace
{
std::atomic<bool> gMainThreadRecorded{false};
pthread_t gMainThreadID;
}

namespace CurrentThread
{
ThreadID GetID()
{
    return pthread_self();
}

void RecordAsMainThread()
{
    gMainThreadID = pthread_self();
    gMainThreadRecorded.store(true, std::memory_order_release);
}

bool IsMainThread()
{
    return gMainThreadRecorded.load(std::memory_order_acquire) && pthread_equal(gMainThreadID, pthread_self());
}
}
