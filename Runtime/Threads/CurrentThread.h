#pragma once
// Identity of the calling thread, and the main thread recorded once at early start-up.
#include <pthread.h>

namespace CurrentThread
{
typedef pthread_t ThreadID;

ThreadID GetID();
// Records the calling thread as the main thread (early start-up; tests call it from their main).
void RecordAsMainThread();
// True when the main thread has been recorded and the calling thread is it.
bool IsMainThread();
}
