#include "Runtime/Threads/Thread.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The quality-of-service setter of the platforms that have one, looked up by name once. Linux has
// none: the lookup finds nothing and no class is set.
typedef int (*ThreadQosClassSetter)(pthread_attr_t* attributes, int qosClass, int relativePriority);

ThreadQosClassSetter LookUpThreadQosClassSetter()
{
    static ThreadQosClassSetter setter =
        reinterpret_cast<ThreadQosClassSetter>(dlsym(RTLD_DEFAULT, "pthread_attr_set_qos_class_np"));
    return setter;
}
}

Thread::Thread()
    : m_Handle()
    , m_HasHandle(false)
    , m_DefaultSchedPriority(0)
    , m_ProcessorMask(0)
    , m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_QuitSignaled(false)
    , m_Priority(kNormalPriority)
    , m_TempAllocatorSize(kDefaultTempAllocatorSize)
    , m_Name(nullptr)
{
}

Thread::~Thread() = default;

void Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int processor)
{
    m_QuitSignaled.store(false, std::memory_order_seq_cst);
    m_EntryPoint = entry;
    m_UserData = userData;
    m_ProcessorMask = processor;
    m_Running.store(true, std::memory_order_seq_cst);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    else if (ThreadQosClassSetter setQosClass = LookUpThreadQosClassSetter())
        setQosClass(&attributes, GetQosClassForPriority(m_Priority), 0);
    // Set before the thread starts: the thread itself may read it (a thread that joins itself).
    m_HasHandle = true;
    int error = pthread_create(&m_Handle, &attributes, &Thread::RunThreadWrapper, this);
    pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        m_HasHandle = false;
        m_Running.store(false, std::memory_order_seq_cst);
        char message[256];
        snprintf(message, sizeof(message), "Error creating thread '%s': %d", m_Name != nullptr ? m_Name : "", error);
        ErrorString(message);
        return;
    }

    int policy;
    sched_param parameters;
    if (pthread_getschedparam(m_Handle, &policy, &parameters) == 0)
        m_DefaultSchedPriority = parameters.sched_priority;
    if (m_Priority != kNormalPriority)
        ApplyPriority();
}

void* Thread::RunThreadWrapper(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    GetMemoryManager().InitializeThreadAllocator(thread->m_TempAllocatorSize);
    if (thread->m_Name != nullptr)
    {
        char systemName[kMaxNameLength + 1];
        GetSystemName(thread->m_Name, systemName);
        pthread_setname_np(pthread_self(), systemName);
    }
    void* result = thread->m_EntryPoint(thread->m_UserData);
    // The owner may destroy the Thread once it has joined; nothing of it is touched after this.
    thread->m_Running.store(false, std::memory_order_seq_cst);
    GetMemoryManager().CleanupThreadAllocator();
    return result;
}

void Thread::SignalQuit()
{
    m_QuitSignaled.store(true, std::memory_order_seq_cst);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (signalQuit && IsRunning())
        SignalQuit();
    // Never started, start failed, or already joined: there is no thread to join.
    if (!m_HasHandle)
    {
        m_Running.store(false, std::memory_order_seq_cst);
        return;
    }
    bool joiningItself = pthread_equal(m_Handle, pthread_self()) != 0;
    if (joiningItself)
    {
        char message[256];
        snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", m_Name != nullptr ? m_Name : "");
        ErrorString(message);
    }
    int error = pthread_join(m_Handle, nullptr);
    if (error != 0)
    {
        char message[64];
        snprintf(message, sizeof(message), "Error joining threads: %d", error);
        ErrorString(message);
        // The handle is given up below: a thread that cannot be joined frees its resources when it ends.
        // (The thread sanitizer loses track of a thread after its failed self-join and stops the process
        // on the detach; there the thread keeps its resources until the process ends.)
#if !defined(VELMO_TSAN)
        if (joiningItself)
            pthread_detach(m_Handle);
#endif
    }
    m_Handle = ThreadID();
    m_HasHandle = false;
    m_Running.store(false, std::memory_order_seq_cst);
}

void Thread::SetPriority(int priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (IsRunning() && m_HasHandle)
        ApplyPriority();
}

void Thread::ApplyPriority()
{
    int policy;
    sched_param parameters;
    if (pthread_getschedparam(m_Handle, &policy, &parameters) != 0)
        return;
    parameters.sched_priority = GetSchedulingPriority(m_Priority, sched_get_priority_min(policy),
                                                      sched_get_priority_max(policy), m_DefaultSchedPriority);
    pthread_setschedparam(m_Handle, policy, &parameters);
}

int Thread::GetQosClassForPriority(int priority)
{
    switch (priority)
    {
        case kLowPriority: return kQosBackground;
        case kBelowNormalPriority: return kQosUtility;
        case kHighPriority: return kQosUserInitiated;
        case kRealtimePriority: return kQosUserInteractive;
        default: return kQosDefault;
    }
}

int Thread::GetSchedulingPriority(int priority, int minimum, int maximum, int defaultPriority)
{
    switch (priority)
    {
        case kBelowNormalPriority: return minimum + (defaultPriority - minimum) / 2; // truncates toward zero
        case kNormalPriority: return defaultPriority;
        case kHighPriority:
        case kRealtimePriority: return maximum;
        default: return minimum; // 0, 3 and every other value
    }
}

void Thread::GetSystemName(const char* name, char (&out)[kMaxNameLength + 1])
{
    size_t length = strnlen(name, kMaxNameLength);
    memcpy(out, name, length);
    out[length] = '\0';
}

timespec Thread::GetSleepTime(double seconds)
{
    // The conversions below have no defined result for NaN or for values beyond their range.
    if (std::isnan(seconds))
        seconds = 0.0;
    seconds = std::clamp(seconds, -kMaxSleepSeconds, kMaxSleepSeconds);
    float whole = floorf(static_cast<float>(seconds));
    double rest = seconds - whole;
    timespec time;
    time.tv_sec = static_cast<time_t>(whole);
    // Single precision can round the value up to the next whole second (the rest is then negative) or,
    // for large values, down by more than a second: keep the rest within [0, 1) for values of 0 or more.
    if (whole >= 0.0f)
    {
        if (rest < 0.0)
            rest = 0.0;
        else if (rest >= 1.0)
        {
            double carried = floor(rest);
            time.tv_sec += static_cast<time_t>(carried);
            rest -= carried;
        }
    }
    time.tv_nsec = static_cast<long>(rest * 1000000.0) * 1000;
    return time;
}

void Thread::Sleep(double seconds)
{
    if (seconds == 0.0)
    {
        sched_yield();
        return;
    }
    timespec time = GetSleepTime(seconds);
    nanosleep(&time, nullptr);
}
