#pragma once
// The host's touch and view objects. The host creates one PlatformTouch per finger when it goes down and
// updates that same object for every later event of the finger, as the platform does with its touch
// objects; the touch pool keys its slots by the object's identity (its address) and keeps a reference to
// it while the finger is tracked. Both kinds of object are reference-counted and are created with one
// reference that belongs to the creator.
#include <atomic>
#include "Runtime/Math/Vector2.h"

class PlatformRefCounted
{
  public:
    PlatformRefCounted() = default;
    PlatformRefCounted(const PlatformRefCounted&) = delete;
    PlatformRefCounted& operator=(const PlatformRefCounted&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the object when the last reference goes.
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

  protected:
    virtual ~PlatformRefCounted() = default;

  private:
    std::atomic<int> m_RefCount{1};
};

// Retains a non-null object and releases the one it replaces.
template <class T> void AssignRetained(T*& slot, T* value)
{
    if (value != nullptr)
        value->Retain();
    if (slot != nullptr)
        slot->Release();
    slot = value;
}

// A view that receives touches: its origin in window points and the size of its bounds in points.
class PlatformTouchView : public PlatformRefCounted
{
  public:
    PlatformTouchView(Vector2f origin, Vector2f boundsSize) : origin(origin), boundsSize(boundsSize) {}

    Vector2f origin;
    Vector2f boundsSize;
};

// Touch phases as the platform reports them; the engine's touch records use the same numbers.
enum TouchPhase : int
{
    kTouchPhaseBegan = 0,
    kTouchPhaseMoved = 1,
    kTouchPhaseStationary = 2,
    kTouchPhaseEnded = 3,
    kTouchPhaseCanceled = 4,
};

enum TouchType : int
{
    kTouchTypeDirect = 0,
    kTouchTypeIndirect = 1,
    kTouchTypeStylus = 2,
};

// One finger (or stylus). Locations are kept in window points with the origin at the top left; a view
// measures them relative to its own origin.
class PlatformTouch : public PlatformRefCounted
{
  public:
    explicit PlatformTouch(PlatformTouchView* touchView) { SetView(touchView); }

    void SetView(PlatformTouchView* touchView) { AssignRetained(m_View, touchView); }
    PlatformTouchView* GetView() const { return m_View; }

    Vector2f LocationInView(const PlatformTouchView* inView) const { return Relative(location, inView); }
    Vector2f PreviousLocationInView(const PlatformTouchView* inView) const { return Relative(previousLocation, inView); }
    Vector2f PreciseLocationInView(const PlatformTouchView* inView) const { return Relative(preciseLocation, inView); }
    Vector2f PrecisePreviousLocationInView(const PlatformTouchView* inView) const
    {
        return Relative(precisePreviousLocation, inView);
    }

    int phase = kTouchPhaseBegan;
    int type = kTouchTypeDirect;
    int tapCount = 1;
    double timestamp = 0.0;
    Vector2f location;
    Vector2f previousLocation;
    Vector2f preciseLocation;
    Vector2f precisePreviousLocation;
    float force = 0.0f;
    float maximumPossibleForce = 0.0f;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;

  protected:
    ~PlatformTouch() override { AssignRetained(m_View, static_cast<PlatformTouchView*>(nullptr)); }

  private:
    static Vector2f Relative(Vector2f windowPoint, const PlatformTouchView* inView)
    {
        return inView != nullptr ? windowPoint - inView->origin : windowPoint;
    }

    PlatformTouchView* m_View = nullptr;
};
