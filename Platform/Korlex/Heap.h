#pragma once
// The managed heap over Boehm's collector: start-up, object allocation, full collections, finalisers on
// a finaliser thread of their own, and the registration of native threads with the collector.
//
// Managed references may live only on the stacks of attached threads, in static data, in collector memory
// or behind a GC handle (GCHandle.h). Memory of std:: containers, malloc, thread-local variables and C++
// exception objects is not scanned: a reference kept only there does not keep its object alive.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class Exception;

// Brings the collector up on the calling thread, which becomes the runtime's main thread (attached for
// good), registers the corlib classes and starts the finaliser thread. Idempotent; false (with a log
// entry) when the collector or the class registry cannot start.
bool InitializeRuntime();
// Stops the finaliser thread (pending finalisers are run first). The collector itself stays up.
void ShutdownRuntime();
bool IsRuntimeInitialized();

// False in sanitizer builds: there the collector never reclaims (its conservative scan cannot see
// through the sanitizers' shadow stacks), so tests of reclamation are skipped.
bool CollectorEnabled();

// Zeroed memory for an object of `size` bytes. Scanned memory may hold references; atomic memory (strings,
// primitive arrays) is not looked into by the collector. Raises OutOfMemoryException when none is left.
void* AllocateManagedMemory(size_t size, bool scanned);

// A new instance of the class with all fields zero. Its static constructor has run; no instance
// constructor runs. Classes (or bases) with a finaliser get it registered.
Object* NewObject(Class* klass);

// The same for a C++ managed class T (T::StaticClass() gives its record).
template <class T> T* New()
{
    return static_cast<T*>(NewObject(T::StaticClass()));
}

// A full collection, then (optionally) waits until the finalisers it queued have run.
void Collect();
// Blocks until every finaliser queued so far has run on the finaliser thread.
void WaitForPendingFinalizers();
// The object's finaliser will not run (GC.SuppressFinalize).
void SuppressFinalize(Object* object);
// True on the finaliser thread.
bool IsFinalizerThread();

// Thread registration. Attaching is idempotent: a thread stays attached until it detaches or exits
// (an attached thread that exits is detached on its way out). The main thread cannot detach.
bool AttachCurrentThread();
void DetachCurrentThread();
bool IsCurrentThreadAttached();
bool IsMainThread();
// Threads attached right now, the main thread and the finaliser thread included.
int AttachedThreadCount();

// Starts a managed thread: attached before `entry` runs; a managed exception escaping `entry` goes to the
// unhandled-exception handler. The function object itself is not scanned: pass references through a
// GC handle, not by capture.
std::thread StartManagedThread(std::function<void()> entry);

// The process's unhandled-exception path: exceptions escaping a managed thread's entry or a finaliser.
// Exceptions caught by an invocation are returned to its caller and never come here.
using UnhandledExceptionHandler = void (*)(Exception* exception);
void SetUnhandledExceptionHandler(UnhandledExceptionHandler handler);
void ReportUnhandledException(Exception* exception);
} // namespace Korlex
