#include "PlatformDependent/rUdevoRuzuza/HostTouchInput.h"
#include <map>
#include <span>
#include <vector>
#include "Platform/Host/HostTouch.h"
#include "PlatformDependent/rUdevoRuzuza/PlatformTouch.h"
#include "PlatformDependent/rUdevoRuzuza/TouchInput.h"

namespace
{
// Host touch -> the engine touch that stands for it (one reference held here). Main thread only.
std::map<const HostTouch*, PlatformTouch*> gMappings;

PlatformTouch* EngineTouchFor(const HostTouch& host)
{
    PlatformTouch*& mapped = gMappings[&host];
    if (mapped == nullptr)
    {
        const TouchInputHooks& hooks = GetTouchInputHooks();
        mapped = new PlatformTouch(hooks.getMainView != nullptr ? hooks.getMainView() : nullptr);
    }
    PlatformTouch& touch = *mapped;
    touch.phase = host.phase;
    touch.type = host.type;
    touch.tapCount = host.tapCount;
    touch.timestamp = host.timestamp;
    touch.location = Vector2f(host.x, host.y);
    touch.previousLocation = Vector2f(host.previousX, host.previousY);
    touch.preciseLocation = touch.location;
    touch.precisePreviousLocation = touch.previousLocation;
    touch.force = host.force;
    touch.maximumPossibleForce = host.maximumPossibleForce;
    touch.majorRadius = host.majorRadius;
    touch.majorRadiusTolerance = host.majorRadiusTolerance;
    touch.altitudeAngle = host.altitudeAngle;
    touch.azimuthAngle = host.azimuthAngle;
    return mapped;
}

std::vector<PlatformTouch*> EngineTouches(HostTouch* const* touches, int count)
{
    std::vector<PlatformTouch*> result;
    if (touches == nullptr || count <= 0)
        return result;
    result.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (touches[i] != nullptr)
            result.push_back(EngineTouchFor(*touches[i]));
    return result;
}

typedef void (*PoolEvent)(std::span<PlatformTouch* const>, std::span<PlatformTouch* const>);

void Forward(PoolEvent event, HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount,
             bool fingersLeave)
{
    const std::vector<PlatformTouch*> engineChanged = EngineTouches(changed, changedCount);
    const std::vector<PlatformTouch*> engineAll = EngineTouches(all, allCount);
    event(engineChanged, engineAll);
    if (!fingersLeave)
        return;
    // The fingers that left: the pool holds its own reference while it still reports them.
    for (int i = 0; i < changedCount; ++i)
    {
        auto found = gMappings.find(changed[i]);
        if (found == gMappings.end())
            continue;
        found->second->Release();
        gMappings.erase(found);
    }
}
} // namespace

int GetHostTouchMappingCount()
{
    return static_cast<int>(gMappings.size());
}

void ResetHostTouchMappings()
{
    for (auto& entry : gMappings)
        entry.second->Release();
    gMappings.clear();
}

extern "C" {

void VelmoSendTouchesBegin(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount)
{
    Forward(&VelmoSendTouchesBegin, changed, changedCount, all, allCount, false);
}

void VelmoSendTouchesMoved(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount)
{
    Forward(&VelmoSendTouchesMoved, changed, changedCount, all, allCount, false);
}

void VelmoSendTouchesEnded(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount)
{
    Forward(&VelmoSendTouchesEnded, changed, changedCount, all, allCount, true);
}

void VelmoSendTouchesCancelled(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount)
{
    Forward(&VelmoSendTouchesCancelled, changed, changedCount, all, allCount, true);
}

} // extern "C"
