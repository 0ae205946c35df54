#pragma once
// Services shared by every stage of the voxel build pipeline: the build context through which the stages
// log and time themselves, the process-wide pair of allocation hooks, and a growable integer list for
// scratch data.
#include <cstddef>
#include <cstdint>

namespace Nav
{

enum rcLogCategory
{
    RC_LOG_PROGRESS = 1,
    RC_LOG_WARNING = 2,
    RC_LOG_ERROR = 3,
};

// Timer labels the stages pass to the context.
enum rcTimerLabel
{
    RC_TIMER_RASTERIZE_TRIANGLES = 2,
    RC_TIMER_BUILD_COMPACTHEIGHTFIELD = 3,
    RC_TIMER_BUILD_CONTOURS = 4,
    RC_TIMER_BUILD_CONTOURS_TRACE = 5,
    RC_TIMER_BUILD_CONTOURS_SIMPLIFY = 6,
    RC_TIMER_FILTER_BORDER = 7,
    RC_TIMER_FILTER_WALKABLE = 8,
    RC_TIMER_FILTER_LOW_OBSTACLES = 10,
    RC_TIMER_BUILD_POLYMESH = 11,
    RC_TIMER_ERODE_AREA = 13,
    RC_TIMER_MARK_CONVEXPOLY_AREA = 14,
    RC_TIMER_BUILD_REGIONS = 20,
    RC_TIMER_BUILD_REGIONS_FILTER = 24,
    RC_TIMER_BUILD_POLYMESHDETAIL = 26,
};

// The longest text the log sink receives.
constexpr int kBuildLogMaxText = 511;

// Build context. The stages call only the log sink and the two timer operations; a subclass decides what
// they do. The base class's operations do nothing.
class rcContext
{
public:
    explicit rcContext(bool enabled = true) : m_logEnabled(enabled), m_timerEnabled(enabled) {}
    virtual ~rcContext() = default;

    void enableLog(bool state) { m_logEnabled = state; }
    void enableTimer(bool state) { m_timerEnabled = state; }

    // Formats into a 512-byte buffer (longer texts are cut to 511 characters) and hands the text to the
    // sink. Does nothing at all while logging is disabled.
    void log(int category, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void startTimer(int label)
    {
        if (m_timerEnabled)
            doStartTimer(label);
    }
    void stopTimer(int label)
    {
        if (m_timerEnabled)
            doStopTimer(label);
    }

protected:
    virtual void doResetLog() {}
    virtual void doLog(int category, const char* text, int length) {}
    virtual void doResetTimers() {}
    virtual void doStartTimer(int label) {}
    virtual void doStopTimer(int label) {}
    virtual int doGetAccumulatedTime(int label) const { return -1; }

    bool m_logEnabled;
    bool m_timerEnabled;
};

// Allocation hint: 0 = a block that becomes part of a result the caller keeps, 1 = scratch freed before the
// stage returns.
enum rcAllocHint
{
    RC_ALLOC_PERM = 0,
    RC_ALLOC_TEMP = 1,
};

using rcAllocFunc = void* (*)(size_t size, rcAllocHint hint);
using rcFreeFunc = void (*)(void* ptr);

// Installs the process-wide hooks; null selects the default (malloc / free). Hooks may be called from
// several build threads at once.
void rcSetAllocHooks(rcAllocFunc allocFunc, rcFreeFunc freeFunc);
void* rcAllocBlock(size_t size, rcAllocHint hint);
void rcFreeBlock(void* ptr);

// Allocates count elements of T through the hooks; null when the size overflows or the hook fails.
template <typename T>
T* rcAllocArray(size_t count, rcAllocHint hint)
{
    if (count > SIZE_MAX / sizeof(T))
        return nullptr;
    if (count == 0)
        count = 1;
    return static_cast<T*>(rcAllocBlock(count * sizeof(T), hint));
}

// Growable list of 32-bit integers whose storage always comes from the hooks with the scratch hint.
class rcIntBuffer
{
public:
    explicit rcIntBuffer(int capacity = 0);
    ~rcIntBuffer();
    rcIntBuffer(const rcIntBuffer&) = delete;
    rcIntBuffer& operator=(const rcIntBuffer&) = delete;

    // Sets the size to n, growing the storage when needed (doubling from the current capacity). False, with
    // the list unchanged, when the storage cannot grow.
    bool resize(int n);
    bool push(int value)
    {
        if (!resize(m_size + 1))
            return false;
        m_data[m_size - 1] = value;
        return true;
    }
    int pop() { return m_data[--m_size]; }
    void clear() { m_size = 0; }
    // Removes entry i, moving the later entries down one place.
    void remove(int i);
    bool contains(int value) const;
    // Frees the storage.
    void release();

    int& operator[](int i) { return m_data[i]; }
    int operator[](int i) const { return m_data[i]; }
    int* data() { return m_data; }
    const int* data() const { return m_data; }
    int size() const { return m_size; }
    int capacity() const { return m_capacity; }
    // A constructor whose initial storage could not be allocated leaves this false.
    bool valid() const { return m_capacity > 0 || m_requested == 0; }

private:
    int* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    int m_requested = 0;
};

} // namespace Nav
