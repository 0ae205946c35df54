#include "Runtime/Threads/Semaphore.h"
#include <cerrno>
#include <cstdio>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

Semaphore::Semaphore()
{
    if (sem_init(&m_Semaphore, 0, 0) != 0)
    {
        char message[64];
        snprintf(message, sizeof(message), "Failed to create a semaphore: %d", errno);
        FatalErrorString(message);
    }
}

Semaphore::~Semaphore()
{
    sem_destroy(&m_Semaphore);
}

void Semaphore::Signal()
{
    sem_post(&m_Semaphore);
}

void Semaphore::WaitForSignal()
{
    // A signal handler interrupting the wait is not a signal of the semaphore.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool Semaphore::TryWaitForSignal()
{
    for (;;)
    {
        if (sem_trywait(&m_Semaphore) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

Semaphore* CreateThreadSemaphore()
{
    return VELMO_NEW_ALIGNED(Semaphore, kMemThread, 16)();
}

void DestroyThreadSemaphore(Semaphore* semaphore)
{
    VELMO_DELETE(semaphore, kMemThread);
}
