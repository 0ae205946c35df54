#include "PlatformDependent/rUdevoRuzuza/TouchInput.h"
#include <algorithm>
#include <iterator>
#include "PlatformDependent/rUdevoRuzuza/AccelerometerInput.h"
#include "PlatformDependent/rUdevoRuzuza/CachedFlag.h"
#include "PlatformDependent/rUdevoRuzuza/HookCalls.h"
#include "PlatformDependent/rUdevoRuzuza/ScreenManagerIPhone.h"
#include "PlatformDependent/rUdevoRuzuza/SensorBridges.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
TouchInputHooks gTouchHooks;
InputManagerHooks gInputManagerHooks;
std::atomic<bool> gStylusDetails{false};
CachedFlag gForceTouchAvailable;
CachedFlag gStylusSupported;

bool Contains(std::span<PlatformTouch* const> touches, const PlatformTouch* touch)
{
    return std::find(touches.begin(), touches.end(), touch) != touches.end();
}

void ResetRecord(TouchSlot& slot, int phase)
{
    TouchRecord& r = slot.record;
    r.positionDelta = Vector2f::zero;
    r.timeDelta = 0.0f;
    r.tapCount = 0;
    r.phase = phase;
    slot.deferredPhase = 0;
    r.pressure = 1.0f;
    r.maximumPressure = 1.0f;
    r.altitudeAngle = 0.0f;
    r.azimuthAngle = 0.0f;
}

Vector2f ScreenPixels()
{
    const ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    return Vector2f(static_cast<float>(screen.GetWidth()), static_cast<float>(screen.GetHeight()));
}
} // namespace

void SetTouchInputHooks(const TouchInputHooks& hooks)
{
    gTouchHooks = hooks;
}

const TouchInputHooks& GetTouchInputHooks()
{
    return gTouchHooks;
}

void SetInputManagerHooks(const InputManagerHooks& hooks)
{
    gInputManagerHooks = hooks;
}

const InputManagerHooks& GetInputManagerHooks()
{
    return gInputManagerHooks;
}

void SetStylusDetailsEnabled(bool enabled)
{
    gStylusDetails.store(enabled, std::memory_order_relaxed);
}

bool IsForceTouchAvailable()
{
    return gForceTouchAvailable.Get([] { return AskHook(gTouchHooks.forceTouchAvailable); });
}

bool IsStylusTouchSupported()
{
    return gStylusSupported.Get([] { return AskHook(gTouchHooks.deviceSupportsStylus); });
}

bool IsTouchPressureSupported()
{
    return IsForceTouchAvailable() || IsStylusTouchSupported();
}

void ResetTouchCapabilityCache()
{
    gForceTouchAvailable.Reset();
    gStylusSupported.Reset();
}

Vector2f ViewToScreenPosition(Vector2f point, Vector2f viewBounds, Vector2f screenPixels)
{
    // A view without a size yet maps every point to its origin rather than dividing by zero.
    float fx = viewBounds.x > 0.0f ? point.x / viewBounds.x : 0.0f;
    float fy = viewBounds.y > 0.0f ? point.y / viewBounds.y : 0.0f;
    return Vector2f(screenPixels.x * fx, screenPixels.y * (1.0f - fy));
}

TouchPool::TouchPool()
{
    std::fill(std::begin(m_Pool), std::end(m_Pool), TouchSlot{});
    std::fill(std::begin(m_FrameArray), std::end(m_FrameArray), TouchSlot{});
    ResetPool();
}

TouchPool::~TouchPool()
{
    for (TouchSlot& slot : m_Pool)
        AssignRetained(slot.touch, static_cast<PlatformTouch*>(nullptr));
    for (TouchSlot& slot : m_FrameArray)
        AssignRetained(slot.touch, static_cast<PlatformTouch*>(nullptr));
    for (PlatformTouchView* view : m_IgnoredViews)
        view->Release();
    for (PlatformTouchView* view : m_EngineCoordinateViews)
        view->Release();
}

void TouchPool::ResetPool()
{
    m_PoolCount = 0;
    m_FrameCount = 0;
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = m_Pool[i];
        slot.record.fingerId = i;
        AssignRetained(slot.touch, static_cast<PlatformTouch*>(nullptr));
        slot.lastUpdateFrame = 0;
        slot.record.phase = kTouchPhaseCanceled;
        slot.deferredPhase = 0;
    }
}

void TouchPool::Reset()
{
    m_FrameCounter.store(1, std::memory_order_relaxed);
    ResetPool();
}

void TouchPool::SetViewTouchProcessing(PlatformTouchView* view, int mode)
{
    if (view == nullptr)
        return;
    // Take the new reference first: the view may be held only by the set it is removed from.
    view->Retain();
    if (m_IgnoredViews.erase(view) != 0)
        view->Release();
    if (m_EngineCoordinateViews.erase(view) != 0)
        view->Release();
    if (mode == 0)
        m_IgnoredViews.insert(view);
    else if (mode == 1)
        m_EngineCoordinateViews.insert(view);
    else
        view->Release();
}

int TouchPool::FindSlot(const PlatformTouch* touch) const
{
    const uint32_t frame = GetFrameCounter();
    for (int i = 0; i < m_PoolCount; ++i)
    {
        const TouchSlot& slot = m_Pool[i];
        if (slot.touch != touch || IsEndPhase(slot.deferredPhase))
            continue;
        // A touch that ended in this frame keeps its record; a new event of the same object starts over.
        if (IsEndPhase(slot.record.phase) && slot.lastUpdateFrame == frame)
            continue;
        return i;
    }
    return -1;
}

int TouchPool::TakeFreeSlot(PlatformTouch* touch)
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        if (m_Pool[i].touch != nullptr)
            continue;
        AssignRetained(m_Pool[i].touch, touch);
        m_PoolCount = std::max(m_PoolCount, i + 1);
        return i;
    }
    return -1;
}

void TouchPool::Update(std::span<PlatformTouch* const> touches, std::span<PlatformTouch* const> allTouches)
{
    for (PlatformTouch* touch : touches)
    {
        if (touch == nullptr || m_IgnoredViews.count(touch->GetView()) != 0)
            continue;
        int index = FindSlot(touch);
        if (index < 0)
            index = TakeFreeSlot(touch);
        if (index < 0)
        {
            ErrorString("Out of free touches!");
            continue;
        }
        UpdateSlot(m_Pool[index], *touch);
    }

    // A touch that left the screen without an end or cancellation event is cancelled.
    for (int i = 0; i < m_PoolCount; ++i)
    {
        TouchSlot& slot = m_Pool[i];
        if (slot.touch == nullptr || IsEndPhase(slot.record.phase) || IsEndPhase(slot.deferredPhase))
            continue;
        if (!Contains(allTouches, slot.touch))
            slot.record.phase = kTouchPhaseCanceled;
    }
}

void TouchPool::UpdateSlot(TouchSlot& slot, PlatformTouch& touch)
{
    const uint32_t frame = GetFrameCounter();
    TouchRecord& r = slot.record;
    const int p = touch.phase;
    if (p == kTouchPhaseBegan)
    {
        slot.timestamp = touch.timestamp;
        ResetRecord(slot, p);
    }
    else if (slot.lastUpdateFrame != frame)
    {
        ResetRecord(slot, p);
    }
    else if (IsEndPhase(p))
    {
        // An end in the frame of the begin waits, so that scripts see the begin first.
        if (r.phase == kTouchPhaseBegan)
            slot.deferredPhase = p;
        else
            r.phase = p;
    }
    else if (p == kTouchPhaseMoved && r.phase == kTouchPhaseStationary)
    {
        r.phase = kTouchPhaseMoved;
    }

    PlatformTouchView* view = touch.GetView();
    if (view != nullptr && m_EngineCoordinateViews.count(view) != 0 && gTouchHooks.getMainView != nullptr)
    {
        if (PlatformTouchView* mainView = gTouchHooks.getMainView())
            view = mainView;
    }
    r.type = touch.type;

    Vector2f location;
    Vector2f previous;
    if (gStylusDetails.load(std::memory_order_relaxed) && IsStylusTouchSupported() && r.type == kTouchTypeStylus)
    {
        location = touch.PreciseLocationInView(view);
        previous = touch.PrecisePreviousLocationInView(view);
        r.azimuthAngle = touch.azimuthAngle;
        r.altitudeAngle = touch.altitudeAngle;
    }
    else
    {
        location = touch.LocationInView(view);
        previous = touch.PreviousLocationInView(view);
    }
    const Vector2f pixels = ScreenPixels();
    const Vector2f measure = view != nullptr ? view->boundsSize : Vector2f::zero;
    r.position = ViewToScreenPosition(location, measure, pixels);
    r.rawPosition = location;
    r.positionDelta += r.position - ViewToScreenPosition(previous, measure, pixels);

    r.radius = touch.majorRadius;
    r.radiusVariance = touch.majorRadiusTolerance;
    r.tapCount = touch.tapCount;

    r.timeDelta += static_cast<float>(std::max(0.0, touch.timestamp - slot.timestamp));
    slot.timestamp = touch.timestamp;
    slot.lastUpdateFrame = frame;

    if (r.type == kTouchTypeStylus || IsForceTouchAvailable())
    {
        r.pressure = touch.force;
        r.maximumPressure = touch.maximumPossibleForce;
    }
    if (r.timeDelta < 0.0f)
        r.timeDelta = 0.0f;
    if (slot.timestamp < 0.0)
        slot.timestamp = 0.0;
}

void TouchPool::Process()
{
    const uint32_t frame = GetFrameCounter();
    for (int i = 0; i < m_PoolCount; ++i)
    {
        TouchSlot& slot = m_Pool[i];
        if (slot.touch == nullptr || slot.lastUpdateFrame == frame || IsEndPhase(slot.record.phase))
            continue;
        if (IsEndPhase(slot.deferredPhase))
        {
            slot.record.phase = slot.deferredPhase;
            slot.deferredPhase = 0;
        }
        else
        {
            slot.record.phase = kTouchPhaseStationary;
        }
        slot.record.positionDelta = Vector2f::zero;
        slot.lastUpdateFrame = frame;
    }

    int published = 0;
    for (int i = 0; i < m_PoolCount; ++i)
    {
        const TouchSlot& slot = m_Pool[i];
        if (slot.touch == nullptr)
            continue;
        TouchSlot& entry = m_FrameArray[published++];
        PlatformTouch* held = entry.touch;
        entry = slot;
        entry.touch = held;
        AssignRetained(entry.touch, slot.touch);
    }
    m_FrameCount = published;
    m_FrameCounter.store(frame + 1, std::memory_order_relaxed);

    int highest = -1;
    for (int i = 0; i < m_PoolCount; ++i)
    {
        TouchSlot& slot = m_Pool[i];
        if (slot.touch != nullptr && IsEndPhase(slot.record.phase))
            AssignRetained(slot.touch, static_cast<PlatformTouch*>(nullptr));
        if (slot.touch != nullptr)
            highest = i;
    }
    m_PoolCount = highest + 1;

    if (gInputManagerHooks.updateMouseFromTouches != nullptr)
        gInputManagerHooks.updateMouseFromTouches();
    if (gTouchHooks.updateGameControllers != nullptr)
        gTouchHooks.updateGameControllers();
}

bool TouchPool::GetTouchRecord(int index, TouchRecord* destination) const
{
    if (index < 0 || index >= m_FrameCount || destination == nullptr)
        return false;
    *destination = m_FrameArray[index].record;
    return true;
}

int TouchPool::CountActiveDirectTouches() const
{
    int count = 0;
    for (int i = 0; i < m_FrameCount; ++i)
    {
        const TouchSlot& entry = m_FrameArray[i];
        if (entry.touch != nullptr && !IsEndPhase(entry.record.phase) && entry.record.type != kTouchTypeIndirect)
            ++count;
    }
    return count;
}

TouchPool& GetTouchPool()
{
    static TouchPool pool;
    return pool;
}

uint32_t GetTouchFrameCounter()
{
    return GetTouchPool().GetFrameCounter();
}

void VelmoSendTouchesBegin(std::span<PlatformTouch* const> touches, std::span<PlatformTouch* const> allTouches)
{
    GetTouchPool().Update(touches, allTouches);
}

void VelmoSendTouchesMoved(std::span<PlatformTouch* const> touches, std::span<PlatformTouch* const> allTouches)
{
    GetTouchPool().Update(touches, allTouches);
}

void VelmoSendTouchesEnded(std::span<PlatformTouch* const> touches, std::span<PlatformTouch* const> allTouches)
{
    GetTouchPool().Update(touches, allTouches);
}

void VelmoSendTouchesCancelled(std::span<PlatformTouch* const> touches, std::span<PlatformTouch* const> allTouches)
{
    GetTouchPool().Update(touches, allTouches);
}

void VelmoProcessTouches()
{
    GetTouchPool().Process();
}

void VelmoResetTouches()
{
    GetTouchPool().Reset();
    ClearAccelerationEvents();
}

void VelmoResetInputState()
{
    GetTouchPool().ResetPool();
    ClearAccelerationEvents();
    StopDeviceOrientationNotifications();
}

void VelmoSetViewTouchProcessing(PlatformTouchView* view, int mode)
{
    GetTouchPool().SetViewTouchProcessing(view, mode);
}

int GetActiveTouchCount()
{
    return GetTouchPool().GetActiveTouchCount();
}

bool GetTouchRecord(int index, TouchRecord* destination)
{
    return GetTouchPool().GetTouchRecord(index, destination);
}

int CountActiveDirectTouches()
{
    return GetTouchPool().CountActiveDirectTouches();
}

bool IsMultiTouchEnabled()
{
    return AskHook(gTouchHooks.getMultipleTouchEnabled);
}

void SetMultiTouchEnabled(bool enabled)
{
    if (gTouchHooks.setMultipleTouchEnabled != nullptr)
        gTouchHooks.setMultipleTouchEnabled(enabled);
}
