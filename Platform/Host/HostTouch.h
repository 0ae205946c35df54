#pragma once
// One finger on the screen as the host reports it. Every finger gets its own object for as long as it
// touches the screen; whoever keeps a touch beyond the event that delivered it (the engine's touch pool
// keys its slots by the object's address) takes a reference with Retain and gives it back with Release.
// The object is destroyed with its last reference. Main thread only, except the reference count.
#include <atomic>
#include <cstddef>

enum HostTouchPhase : int
{
    kHostTouchBegan = 0,
    kHostTouchMoved = 1,
    kHostTouchStationary = 2,
    kHostTouchEnded = 3,
    kHostTouchCancelled = 4,
};

enum HostTouchType : int
{
    kHostTouchDirect = 0,
    kHostTouchIndirect = 1,
    kHostTouchStylus = 2,
};

class HostTouch
{
  public:
    // A new touch with one reference, which the caller owns.
    static HostTouch* Create(int fingerId);

    void Retain();
    // Drops one reference; the last one destroys the touch.
    void Release();
    int GetRetainCount() const { return m_RetainCount.load(std::memory_order_acquire); }

    // The script's or window's number of the finger (not the engine's slot).
    int fingerId = 0;
    // Location in the view, in points, origin at the top left; the previous location before the latest
    // event.
    float x = 0.0f;
    float y = 0.0f;
    float previousX = 0.0f;
    float previousY = 0.0f;
    HostTouchPhase phase = kHostTouchBegan;
    HostTouchType type = kHostTouchDirect;
    int tapCount = 1;
    // Seconds of the host's clock at the latest event.
    double timestamp = 0.0;
    // Not measured on this host: force 1 of 1, no radius, no stylus angles.
    float force = 1.0f;
    float maximumPossibleForce = 1.0f;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;

  private:
    HostTouch() = default;
    ~HostTouch() = default;
    HostTouch(const HostTouch&) = delete;
    HostTouch& operator=(const HostTouch&) = delete;

    std::atomic<int> m_RetainCount{1};
};

// The touches of one event: the ones that changed, or all the touches on the screen.
struct HostTouchSet
{
    HostTouch* const* touches = nullptr;
    size_t count = 0;
};
