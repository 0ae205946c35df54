#pragma once
// Calls made later on behalf of engine objects: after a delay in seconds, not before a given frame, once
// or repeatedly, and only in the player-loop passes whose mask shares a bit with the call's mode.
//
// A call belongs to an object by instance id. When the call is due and that id no longer names a live
// object, the call is dropped and only its cleanup runs. The script layer builds its timed invocations
// and coroutine waits on this, and DestroyObjectDelayed destroys objects at the end of a delay.
//
//     CallDelayed(&OnTimer, behaviour->GetInstanceID(), state, &FreeState, kDelayedCallFrame, 2.0f, 0.0f);
//     ...
//     GetDelayedCallManager().Update(kDelayedCallFrame);   // from the player loop
//
// Time: the manager reads a DelayedCallTimeSource (the fixed-step time, the frame time, the current time
// and the frame count). The time manager installs itself as the source with SetTimeSource when it
// starts; until then, and whenever null is installed, a ManualDelayedCallTimeSource owned by this file
// answers (all zero until someone sets it). Tests and batch runs install a ManualDelayedCallTimeSource
// of their own and step it by hand, so every pass is reproducible.
//
// Main thread only; no locks. Callbacks may schedule and cancel calls while a pass runs: calls scheduled
// during a pass wait for the next pass, cancelled ones are never called.
#include <cstdint>
#include <set>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"

// Bits of a delayed call's mode. Bits 0, 1, 2, 4 and 5 name the passes (the Update masks) in which the
// call may run; bits 0 and 1 also pick the base time the delay is added to.
enum DelayedCallMode : uint32_t
{
    // Fixed-step passes; the fixed-step time is a candidate for the base time.
    kDelayedCallFixedStep = 1u << 0,
    // Frame passes (after the updates and after the late updates); the frame time is a candidate for
    // the base time.
    kDelayedCallFrame = 1u << 1,
    // The early pass of the frame in which new scripts get their start calls.
    kDelayedCallStartup = 1u << 2,
    // The call may not run before the frame after the one it was scheduled (or repeated) in.
    kDelayedCallNotBeforeNextFrame = 1u << 3,
    // The player loop's pass with mask 16 (no scheduler of this system uses it).
    kDelayedCallPass16 = 1u << 4,
    // The end-of-frame pass.
    kDelayedCallEndOfFrame = 1u << 5,
    // Still carried out when the manager is cleared, if its object exists.
    kDelayedCallRunOnClearAll = 1u << 6,

    // Delayed destruction: both base times, carried out on clearing.
    kDelayedCallDestroyObjectMode = kDelayedCallFixedStep | kDelayedCallFrame | kDelayedCallRunOnClearAll,
};

// The delay that DestroyObjectDelayed callers pass for "at the next pass".
inline constexpr float kDestroyAtNextPassDelay = -100.0f;

// Runs when the call is due, with the live object and the user data. A non-repeating call's cleanup runs
// afterwards only when the callback answers exactly 1.
typedef int (*DelayedCallFunction)(Object* object, void* userData);
// Releases the user data (may be null in a record).
typedef void (*DelayedCallCleanupFunction)(void* userData);
// Cancel and query filter: (the record's user data, the user data given to the query).
typedef bool (*DelayedCallMatchFunction)(void* callUserData, void* queryUserData);

// One scheduled call.
struct DelayedCall
{
    // When the call is due.
    double time;
    // The earliest frame count at which it may run; -1 for any.
    int32_t frame;
    // Seconds between repetitions.
    float repeatRate;
    // repeatRate != 0.
    bool repeat;
    void* userData;
    DelayedCallFunction callback;
    DelayedCallCleanupFunction cleanup;
    // The object the call belongs to (0 for none: such a call is dropped when due).
    int32_t instanceID;
    uint32_t mode;
    // The manager's pass count when the call was scheduled.
    int32_t passStamp;
};

// What the manager reads of the clock. Implemented by the time manager; tests use the manual source.
class DelayedCallTimeSource
{
  public:
    virtual ~DelayedCallTimeSource() {}
    // The time of the fixed step being simulated.
    virtual double GetFixedStepTime() const = 0;
    // The time of the current frame.
    virtual double GetFrameTime() const = 0;
    // The fixed-step time during fixed updates, the frame time otherwise.
    virtual double GetCurrentTime() const = 0;
    // Incremented once at the start of every frame.
    virtual int32_t GetFrameCount() const = 0;
};

// A clock set by hand: BeginFrame and BeginFixedStep move it the way the player loop moves the time
// manager's.
class ManualDelayedCallTimeSource : public DelayedCallTimeSource
{
  public:
    double GetFixedStepTime() const override { return m_FixedStepTime; }
    double GetFrameTime() const override { return m_FrameTime; }
    double GetCurrentTime() const override { return m_InFixedStep ? m_FixedStepTime : m_FrameTime; }
    int32_t GetFrameCount() const override { return m_FrameCount; }

    // A new frame at the given time: the frame count grows by one; the current time is the frame time.
    void BeginFrame(double frameTime)
    {
        ++m_FrameCount;
        m_FrameTime = frameTime;
        m_InFixedStep = false;
    }
    // A fixed step at the given time: the current time is the fixed-step time until EndFixedStep.
    void BeginFixedStep(double fixedStepTime)
    {
        m_FixedStepTime = fixedStepTime;
        m_InFixedStep = true;
    }
    void EndFixedStep() { m_InFixedStep = false; }
    // Sets every value at once (outside a fixed step).
    void Set(double fixedStepTime, double frameTime, int32_t frameCount)
    {
        m_FixedStepTime = fixedStepTime;
        m_FrameTime = frameTime;
        m_FrameCount = frameCount;
        m_InFixedStep = false;
    }

  private:
    double m_FixedStepTime = 0.0;
    double m_FrameTime = 0.0;
    int32_t m_FrameCount = 0;
    bool m_InFixedStep = false;
};

// How a delayed destruction destroys its object when it comes due: (object, skip-dependency-check
// flag). DestroyObjectImmediate by default; tests may install another.
typedef void (*DestroyObjectImmediateFunction)(Object* object, bool skipDependencyCheck);
// Null restores the default.
void SetDelayedDestroyFunction(DestroyObjectImmediateFunction function);
DestroyObjectImmediateFunction GetDelayedDestroyFunction();

class DelayedCallManager : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(DelayedCallManager, GlobalGameManager)
  public:
    struct CallTimeLess
    {
        bool operator()(const DelayedCall& a, const DelayedCall& b) const { return a.time < b.time; }
    };
    // Ordered by time; a record goes after those with an equal time, so equal times run in the order
    // they were scheduled. Iterators stay valid while other records come and go.
    typedef std::multiset<DelayedCall, CallTimeLess, stl_allocator<DelayedCall, kMemManagerId>> Container;

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    // Frees the records left without calling anything.
    ~DelayedCallManager() override;
    // ClearAll, then the GameManager step (the table slot is cleared).
    void CleanupBeforeDelete() override;

    // Schedules one call. The base time is the smaller of the fixed-step time (mode bit 0) and the frame
    // time (mode bit 1), or the current time when the mode has neither; the call is due at base + delay.
    // With kDelayedCallNotBeforeNextFrame it also waits for the next frame. A repeat rate of 0 means once.
    void CallDelayed(DelayedCallFunction callback, int instanceID, void* userData,
                     DelayedCallCleanupFunction cleanup, uint32_t mode, float delay, float repeatRate);

    // One pass: runs the due calls whose mode shares a bit with the mask, in time order.
    void Update(uint32_t mask);

    // Removes every call of the object with this callback that the match function (when given) accepts
    // for the user data, running each removed call's cleanup.
    void CancelCallDelayed(int instanceID, DelayedCallFunction callback, DelayedCallMatchFunction match,
                           void* userData);
    // Removes every call of the object whose callback is A or B, running each cleanup.
    void CancelCallDelayed2(int instanceID, DelayedCallFunction callbackA, DelayedCallFunction callbackB);
    // Whether a call matches as for cancelling.
    bool HasDelayedCall(int instanceID, DelayedCallFunction callback, DelayedCallMatchFunction match,
                        void* userData) const;

    // Runs, in time order, the callbacks of calls with kDelayedCallRunOnClearAll whose objects exist,
    // and the cleanup of every call; then the manager is empty. Calls scheduled by those callbacks and
    // cleanups are not called: only their cleanups run.
    void ClearAll();

    // Inspection.
    size_t GetCallCount() const { return m_CallObjects.size(); }
    const Container& GetCalls() const { return m_CallObjects; }
    int32_t GetPassCount() const { return m_PassCount; }

    // The clock every manager reads. Null installs the built-in manual source.
    static void SetTimeSource(const DelayedCallTimeSource* source);
    static const DelayedCallTimeSource& GetTimeSource();
    // The built-in source that answers while nothing else is installed.
    static ManualDelayedCallTimeSource& GetDefaultTimeSource();

  private:
    typedef Container::iterator Iterator;
    int32_t NextPassCount();
    // Erases one record, moving the running pass's next record on first when it is that record.
    void EraseRecord(Iterator it);
    template <class Predicate> void CancelMatching(Predicate matches);

    Container m_CallObjects;
    // The record the running pass visits next (end when no pass runs).
    Iterator m_NextIterator;
    int32_t m_PassCount;
};

// The manager in the global manager table (null when it does not exist).
DelayedCallManager* GetDelayedCallManagerPtr();
// The manager; the table must hold one.
DelayedCallManager& GetDelayedCallManager();

// CallDelayed on the table's manager. Without a manager the call is refused with an error and its
// cleanup runs at once.
void CallDelayed(DelayedCallFunction callback, int instanceID, void* userData,
                 DelayedCallCleanupFunction cleanup, uint32_t mode, float delay, float repeatRate);

// Destroys the object when the delay has passed (kDestroyAtNextPassDelay: at the next pass), through the
// installed destruction function with the dependency check. Pending destructions are carried out when the
// manager is cleared. A null object schedules a call that is dropped.
void DestroyObjectDelayed(Object* object, float delay);
// The callback DestroyObjectDelayed schedules (for cancelling and queries).
int DelayedDestroyCallback(Object* object, void* userData);
