#pragma once
// The touch pool: merges the platform's touch events of a frame into one record per finger and publishes,
// once per frame, the array of records that scripts read. Slots are keyed by the platform touch object;
// a finger's id is the index of its slot. Everything here runs on the main thread.
#include <atomic>
#include <cstdint>
#include <set>
#include <span>
#include "PlatformDependent/rUdevoRuzuza/PlatformTouch.h"
#include "Runtime/Math/Vector2.h"

inline constexpr int kMaxTouchCount = 128;

// The record scripts receive, copied as one block into the managed touch structure.
struct TouchRecord
{
    int32_t fingerId;
    Vector2f position;      // screen pixels, origin at the bottom left
    Vector2f rawPosition;   // points in the coordinate view, origin at the top left
    Vector2f positionDelta; // pixels moved since the previous frame's record
    float timeDelta;        // seconds since the touch's last event of an earlier frame
    int32_t tapCount;
    int32_t phase; // TouchPhase
    int32_t type;  // TouchType
    float pressure;
    float maximumPressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(TouchRecord) == 17 * 4, "the managed touch structure is 17 four-byte values");

// A pool slot or a frame-array entry: the public record and the private bookkeeping.
struct TouchSlot
{
    TouchRecord record;
    PlatformTouch* touch;     // retained; null marks a free slot
    uint32_t lastUpdateFrame; // frame counter when the record was last written
    double timestamp;         // platform timestamp of the touch's latest event
    int32_t deferredPhase;    // kTouchPhaseEnded or kTouchPhaseCanceled waiting for the next frame, else 0
};

// The input manager's operations that the platform layer feeds. Null entries do nothing (stringToKey
// answers 0).
struct InputManagerHooks
{
    void (*updateMouseFromTouches)() = nullptr; // reads CountActiveDirectTouches and the published records
    void (*setJoystickPosition)(int joystick, int axis, float value) = nullptr;
    void (*setKeyState)(int keyCode, bool pressed) = nullptr;
    int (*stringToKey)(const char* name) = nullptr;
};
void SetInputManagerHooks(const InputManagerHooks& hooks);
const InputManagerHooks& GetInputManagerHooks();

// What the touch step needs from the shell. Null entries answer false or do nothing.
struct TouchInputHooks
{
    PlatformTouchView* (*getMainView)() = nullptr;         // the shell's engine view
    bool (*forceTouchAvailable)() = nullptr;               // the main screen reports force touch
    bool (*deviceSupportsStylus)() = nullptr;              // the device is stylus-capable
    bool (*getMultipleTouchEnabled)() = nullptr;           // the engine view's multi-touch switch
    void (*setMultipleTouchEnabled)(bool enabled) = nullptr;
    void (*updateGameControllers)() = nullptr;             // the shell's per-frame game-controller update
};
void SetTouchInputHooks(const TouchInputHooks& hooks);
const TouchInputHooks& GetTouchInputHooks();

// Enables precise stylus locations and angles (set by the shell at program start).
void SetStylusDetailsEnabled(bool enabled);

class TouchPool
{
  public:
    TouchPool();
    ~TouchPool();
    TouchPool(const TouchPool&) = delete;
    TouchPool& operator=(const TouchPool&) = delete;

    // One event: the touches that changed and the event's set of all touches on the screen.
    void Update(std::span<PlatformTouch* const> touches, std::span<PlatformTouch* const> allTouches);
    // The per-frame step: deferred ends, stationary touches, publication, release of ended slots.
    void Process();
    // Frame counter 1 and every slot free.
    void Reset();
    // Both counts 0; every slot free with its finger id, phase cancelled.
    void ResetPool();

    // Mode 0 ignores the view's touches, mode 1 measures them in the engine view; other modes neither.
    void SetViewTouchProcessing(PlatformTouchView* view, int mode);

    int GetActiveTouchCount() const { return m_FrameCount; }
    // Copies the published record at the index; false (copying nothing) past the count.
    bool GetTouchRecord(int index, TouchRecord* destination) const;
    int CountActiveDirectTouches() const;
    uint32_t GetFrameCounter() const { return m_FrameCounter.load(std::memory_order_relaxed); }
    int GetPoolCount() const { return m_PoolCount; }

  private:
    int FindSlot(const PlatformTouch* touch) const;
    int TakeFreeSlot(PlatformTouch* touch);
    void UpdateSlot(TouchSlot& slot, PlatformTouch& touch);
    static bool IsEndPhase(int phase) { return phase == kTouchPhaseEnded || phase == kTouchPhaseCanceled; }

    TouchSlot m_Pool[kMaxTouchCount];
    int m_PoolCount = 0;
    TouchSlot m_FrameArray[kMaxTouchCount];
    int m_FrameCount = 0;
    // Written by the touch step on the main thread; the accelerometer's thread reads it.
    std::atomic<uint32_t> m_FrameCounter{1};
    std::set<PlatformTouchView*> m_IgnoredViews;
    std::set<PlatformTouchView*> m_EngineCoordinateViews;
};

// Capabilities, each computed once on first use (safe to ask from any thread).
bool IsForceTouchAvailable();
bool IsTouchPressureSupported();
bool IsStylusTouchSupported();
// Forgets the cached capabilities (start-up after the hooks change, and tests).
void ResetTouchCapabilityCache();

// Screen pixels, origin at the bottom left, of a point in a view's points (viewBounds: the view's size).
Vector2f ViewToScreenPosition(Vector2f point, Vector2f viewBounds, Vector2f screenPixels);

// The process-wide pool and the engine's entry points over it.
TouchPool& GetTouchPool();
// The touch frame counter, readable from any thread (the accelerometer compares it).
uint32_t GetTouchFrameCounter();
void VelmoSendTouchesBegin(std::span<PlatformTouch* const> touches, std::span<PlatformTouch* const> allTouches);
void VelmoSendTouchesMoved(std::span<PlatformTouch* const> touches, std::span<PlatformTouch* const> allTouches);
void VelmoSendTouchesEnded(std::span<PlatformTouch* const> touches, std::span<PlatformTouch* const> allTouches);
void VelmoSendTouchesCancelled(std::span<PlatformTouch* const> touches, std::span<PlatformTouch* const> allTouches);
void VelmoProcessTouches();
// Frame counter 1, every slot free, and the acceleration events cleared.
void VelmoResetTouches();
// Every slot free, the acceleration events cleared and device-orientation notifications stopped.
void VelmoResetInputState();
void VelmoSetViewTouchProcessing(PlatformTouchView* view, int mode);
int GetActiveTouchCount();
bool GetTouchRecord(int index, TouchRecord* destination);
int CountActiveDirectTouches();
bool IsMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);
inline bool IsMousePresent() { return false; }
