#pragma once
// What a host back end provides: the screens it shows, the platform events it collects (a window back
// end turns mouse, touch and key events into the same records the input script gives), and the pacing
// of the run loop. The headless back end (HeadlessBackend.h) is the default; a window back end plugs in
// through the same interface.
#include <cstdint>
#include <vector>
#include "Platform/Host/InputScript.h"

class Clock;

struct HostScreenDesc
{
    // Size in points and the factor from points to pixels.
    int widthPoints = 1334;
    int heightPoints = 750;
    float scale = 1.0f;
    int maximumFramesPerSecond = 60;
};

class HostBackend
{
  public:
    virtual ~HostBackend() = default;
    virtual const char* GetName() const = 0;
    // The screens present at start, the main screen first; at least one.
    virtual std::vector<HostScreenDesc> GetScreens() const = 0;
    // Appends the events that arrived since the last call, each stamped with the given frame.
    virtual void PumpEvents(uint64_t frame, std::vector<ScriptInputEvent>& events) = 0;
    // Returns when the clock has reached the deadline (in the clock's ticks), or at once when it has;
    // answers false when the back end wants the run to end (its window was closed).
    virtual bool WaitUntil(Clock& clock, uint64_t deadlineTicks) = 0;
};
