#include "Platform/Korlex/Heap.h"
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/CollectorApi.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Runtime/Logging/LogAssert.h"

namespace Korlex
{
namespace
{
std::atomic<bool> gInitialized{false};
std::thread::id gMainThread;
std::atomic<UnhandledExceptionHandler> gUnhandledHandler{nullptr};
std::atomic<int> gAttachedThreads{0};

#if defined(VELMO_SANITIZER)
constexpr bool kCollectorEnabled = false;
#else
constexpr bool kCollectorEnabled = true;
#endif

// Detaches a thread that exits attached, so that the collector keeps no record of a dead stack.
struct ThreadRegistration
{
    bool attached = false;
    bool isFinalizerThread = false;
    ~ThreadRegistration()
    {
        if (attached && std::this_thread::get_id() != gMainThread)
        {
            GC_unregister_my_thread();
            gAttachedThreads.fetch_sub(1, std::memory_order_relaxed);
        }
    }
};
thread_local ThreadRegistration tThread;

// The finaliser thread: woken by the collector's notifier and by WaitForPendingFinalizers.
struct FinalizerThread
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable passDone;
    bool pending = false;
    bool stop = false;
    // Set once the thread is attached: the runtime's start waits for it, so that the attached-thread
    // count includes the finaliser thread from then on.
    bool attached = false;
    uint64_t requestedPasses = 0;
    uint64_t completedPasses = 0;
    std::thread thread;

    // A process that ends without ShutdownRuntime stops the thread here instead of being terminated by a
    // joinable thread's destruction.
    ~FinalizerThread()
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            wake.notify_one();
        }
        thread.join();
    }
};
FinalizerThread gFinalizer;

void RunFinalizersCatching()
{
    while (GC_should_invoke_finalizers())
        GC_invoke_finalizers();
}

void FinalizerLoop()
{
    AttachCurrentThread();
    tThread.isFinalizerThread = true;
    std::unique_lock<std::mutex> lock(gFinalizer.mutex);
    gFinalizer.attached = true;
    gFinalizer.passDone.notify_all();
    for (;;)
    {
        gFinalizer.wake.wait(lock, [] { return gFinalizer.pending || gFinalizer.stop; });
        bool stopping = gFinalizer.stop;
        gFinalizer.pending = false;
        uint64_t pass = gFinalizer.requestedPasses;
        lock.unlock();
        RunFinalizersCatching();
        lock.lock();
        gFinalizer.completedPasses = pass;
        gFinalizer.passDone.notify_all();
        if (stopping)
            break;
    }
}

void NotifyFinalizerThread()
{
    std::lock_guard<std::mutex> lock(gFinalizer.mutex);
    gFinalizer.pending = true;
    gFinalizer.wake.notify_one();
}

// The collector calls this for an unreachable object with a finaliser: the class's (or nearest base's).
// Nothing may unwind out of it: the collector's frames are C.
void FinalizeObject(void* memory, void*)
{
    Object* object = static_cast<Object*>(memory);
    try
    {
        for (Class* klass = object->GetClass(); klass != nullptr; klass = klass->parent)
        {
            if (klass->finalize != nullptr)
            {
                klass->finalize(object);
                return;
            }
        }
    }
    catch (...)
    {
        ReportUnhandledException(TranslateCurrentException());
    }
}

bool HasFinalizer(const Class* klass)
{
    for (; klass != nullptr; klass = klass->parent)
    {
        if (klass->finalize != nullptr)
            return true;
    }
    return false;
}

Object* ConstructObject(Class* klass, void* memory)
{
    for (Class* c = klass; c != nullptr; c = c->parent)
    {
        if (c->construct != nullptr)
            return c->construct(memory);
    }
    return ConstructAs<Object>(memory);
}
} // namespace

int32_t Object::GetIdentityHash() const
{
    // Objects are at least 8-byte aligned: the low bits carry nothing.
    uint64_t bits = reinterpret_cast<uintptr_t>(this) >> 3;
    bits ^= bits >> 29;
    return static_cast<int32_t>(bits * 0x9E3779B1u);
}

bool InitializeRuntime()
{
    if (gInitialized.load(std::memory_order_acquire))
        return true;
    GC_INIT();
    GC_allow_register_threads();
    if (!kCollectorEnabled)
        GC_disable();
    gMainThread = std::this_thread::get_id();
    if (!tThread.attached)
        gAttachedThreads.fetch_add(1, std::memory_order_relaxed);
    tThread.attached = true;
    // The corlib classes are registered once per process: a runtime started again after ShutdownRuntime
    // finds them in place.
    static const bool corlibRegistered = RegisterCorlibClasses();
    if (!corlibRegistered)
    {
        ErrorString("Korlex: the corlib classes could not be registered");
        return false;
    }
    PrepareOutOfMemoryException();
    GC_set_finalize_on_demand(1);
    GC_set_finalizer_notifier(&NotifyFinalizerThread);
    {
        std::lock_guard<std::mutex> lock(gFinalizer.mutex);
        gFinalizer.stop = false;
        gFinalizer.pending = false;
        gFinalizer.attached = false;
    }
    gFinalizer.thread = std::thread(&FinalizerLoop);
    {
        std::unique_lock<std::mutex> lock(gFinalizer.mutex);
        gFinalizer.passDone.wait(lock, [] { return gFinalizer.attached; });
    }
    gInitialized.store(true, std::memory_order_release);
    return true;
}

void ShutdownRuntime()
{
    if (!gInitialized.load(std::memory_order_acquire))
        return;
    {
        std::lock_guard<std::mutex> lock(gFinalizer.mutex);
        gFinalizer.stop = true;
        gFinalizer.wake.notify_one();
    }
    gFinalizer.thread.join();
    gInitialized.store(false, std::memory_order_release);
}

bool IsRuntimeInitialized()
{
    return gInitialized.load(std::memory_order_acquire);
}

bool CollectorEnabled()
{
    return kCollectorEnabled;
}

void* AllocateManagedMemory(size_t size, bool scanned)
{
    // Memory of a thread the collector does not know would be reclaimed while that thread still uses it.
    assert(tThread.attached && "Korlex: allocation on a thread that is not attached");
    void* memory = scanned ? GC_MALLOC(size) : GC_MALLOC_ATOMIC(size);
    if (memory == nullptr)
        RaiseOutOfMemory();
    // The collector zeroes scanned memory; atomic memory arrives as it was left.
    if (!scanned)
        std::memset(memory, 0, size);
    return memory;
}

Object* NewObject(Class* klass)
{
    EnsureClassInitialized(klass);
    void* memory = AllocateManagedMemory(klass->instanceSize, klass->containsReferences);
    Object* object = ConstructObject(klass, memory);
    ObjectAccess::SetClass(object, klass);
    if (HasFinalizer(klass))
        GC_REGISTER_FINALIZER_NO_ORDER(object, &FinalizeObject, nullptr, nullptr, nullptr);
    return object;
}

void Collect()
{
    if (kCollectorEnabled)
        GC_gcollect();
}

void WaitForPendingFinalizers()
{
    if (tThread.isFinalizerThread)
    {
        RunFinalizersCatching();
        return;
    }
    std::unique_lock<std::mutex> lock(gFinalizer.mutex);
    if (gFinalizer.stop || !gFinalizer.thread.joinable())
        return;
    uint64_t pass = ++gFinalizer.requestedPasses;
    gFinalizer.pending = true;
    gFinalizer.wake.notify_one();
    gFinalizer.passDone.wait(lock, [pass] { return gFinalizer.completedPasses >= pass || gFinalizer.stop; });
}

void SuppressFinalize(Object* object)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    GC_REGISTER_FINALIZER_NO_ORDER(object, nullptr, nullptr, nullptr, nullptr);
}

bool IsFinalizerThread()
{
    return tThread.isFinalizerThread;
}

bool AttachCurrentThread()
{
    if (tThread.attached)
        return true;
    GC_stack_base base;
    if (GC_get_stack_base(&base) != GC_SUCCESS)
    {
        ErrorString("Korlex: the stack of the thread to attach could not be found");
        return false;
    }
    int result = GC_register_my_thread(&base);
    if (result != GC_SUCCESS && result != GC_DUPLICATE)
    {
        ErrorString("Korlex: the collector refused to register the thread");
        return false;
    }
    tThread.attached = true;
    gAttachedThreads.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void DetachCurrentThread()
{
    if (!tThread.attached || IsMainThread())
        return;
    GC_unregister_my_thread();
    tThread.attached = false;
    gAttachedThreads.fetch_sub(1, std::memory_order_relaxed);
}

int AttachedThreadCount()
{
    return gAttachedThreads.load(std::memory_order_relaxed);
}

bool IsCurrentThreadAttached()
{
    return tThread.attached;
}

bool IsMainThread()
{
    return std::this_thread::get_id() == gMainThread;
}

std::thread StartManagedThread(std::function<void()> entry)
{
    return std::thread([entry = std::move(entry)] {
        if (!AttachCurrentThread())
            return;
        try
        {
            entry();
        }
        catch (...)
        {
            ReportUnhandledException(TranslateCurrentException());
        }
        DetachCurrentThread();
    });
}

void SetUnhandledExceptionHandler(UnhandledExceptionHandler handler)
{
    gUnhandledHandler.store(handler, std::memory_order_release);
}

void ReportUnhandledException(Exception* exception)
{
    UnhandledExceptionHandler handler = gUnhandledHandler.load(std::memory_order_acquire);
    if (handler != nullptr)
    {
        handler(exception);
        return;
    }
    std::string text = FormatExceptionText(exception);
    LogEngineMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace Korlex
