#pragma once
// The engine's thread: every engine thread starts through it, so that each gets its temporary
// allocator before its work and gives it back afterwards, gets its name and priority in one place, and
// is joined the same way. One owning thread controls a Thread (Run, WaitForExit, SetPriority); the
// thread's entry polls IsQuitSignaled.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include "Runtime/Threads/CurrentThread.h"

enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kAboveNormalPriority = 3,
    kHighPriority = 4,
    kRealtimePriority = 5,
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);
    typedef CurrentThread::ThreadID ThreadID;

    static constexpr size_t kDefaultTempAllocatorSize = 0x10000;
    // Longest name the system keeps (16 bytes with the terminator); longer names are cut to it.
    static constexpr size_t kMaxNameLength = 15;
    // Quality-of-service classes of the priorities (the numbers of the platforms that have them).
    static constexpr int kQosBackground = 9;
    static constexpr int kQosUtility = 17;
    static constexpr int kQosDefault = 21;
    static constexpr int kQosUserInitiated = 25;
    static constexpr int kQosUserInteractive = 33;

    Thread();
    // The thread must have been joined (WaitForExit).
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the system thread running entry(userData). stackSize 0: the platform default, with the
    // quality-of-service class of the priority; otherwise that stack size and no class. processor is
    // recorded only.
    void Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int processor = -1);
    // Asks the entry to return (it polls IsQuitSignaled).
    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitSignaled.load(std::memory_order_seq_cst); }
    // SignalQuit first when asked and still running; then joins. Does nothing without a thread.
    void WaitForExit(bool signalQuit = true);
    // True from Run until the entry has returned (or until WaitForExit).
    bool IsRunning() const { return m_Running.load(std::memory_order_seq_cst); }

    // Stores the priority and, while the thread runs, applies its scheduling priority.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    // Not copied: the text must outlive the thread's start.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }
    int GetProcessor() const { return m_ProcessorMask; }
    int GetDefaultSchedulingPriority() const { return m_DefaultSchedPriority; }
    // The system thread, valid from Run until WaitForExit.
    bool HasHandle() const { return m_HasHandle; }
    ThreadID GetHandle() const { return m_Handle; }

    static ThreadID GetCurrentThreadID() { return CurrentThread::GetID(); }
    // Seconds (whole seconds and the rest in microseconds); 0 yields the processor.
    static void Sleep(double seconds);

    // The pieces of the rules above, for the tests.
    // The whole seconds (floor of the value in single precision) and the rest in nanoseconds (whole
    // microseconds). A negative value gives a negative count of seconds, which the sleep rejects. Values
    // are first brought within +-kMaxSleepSeconds (infinities too); NaN gives no time at all.
    static timespec GetSleepTime(double seconds);
    // 2^31 seconds (68 years): exact in single precision, and far within the range of time_t.
    static constexpr double kMaxSleepSeconds = 2147483648.0;
    // The quality-of-service class given at creation to a thread of this priority.
    static int GetQosClassForPriority(int priority);
    // The scheduling priority applied for a priority, within [minimum, maximum] of the thread's policy
    // and with the thread's default priority recorded at creation.
    static int GetSchedulingPriority(int priority, int minimum, int maximum, int defaultPriority);
    // The name the system keeps: at most kMaxNameLength bytes of the name.
    static void GetSystemName(const char* name, char (&out)[kMaxNameLength + 1]);

private:
    static void* RunThreadWrapper(void* self);
    void ApplyPriority();

    // Platform part.
    ThreadID m_Handle;
    bool m_HasHandle;
    int m_DefaultSchedPriority;
    int m_ProcessorMask;

    void* m_UserData;
    EntryFunction m_EntryPoint;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitSignaled;
    int m_Priority;
    size_t m_TempAllocatorSize;
    const char* m_Name;
};
