#pragma once
// A counting kernel semaphore that starts at 0: Signal adds one and wakes one waiter, WaitForSignal
// waits without time limit for a signal and takes it. Engine code allocates semaphore objects with the
// label Thread (11), alignment 16.
#include <semaphore.h>

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Signal();
    void WaitForSignal();
    // Takes a pending signal without waiting; false when there is none.
    bool TryWaitForSignal();

private:
    sem_t m_Semaphore;
};

// A Semaphore allocated with label Thread (11), alignment 16, and its release.
Semaphore* CreateThreadSemaphore();
void DestroyThreadSemaphore(Semaphore* semaphore);
