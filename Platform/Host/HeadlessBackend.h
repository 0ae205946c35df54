#pragma once
// The default host back end: no window, one or more screens of configured sizes, no platform events.
// Frames are paced by the installed clock: a virtual clock is moved to each deadline (nothing sleeps),
// the monotonic clock is slept on until the deadline; free running skips the pacing.
#include <vector>
#include "Platform/Host/HostBackend.h"

class HeadlessBackend final : public HostBackend
{
  public:
    explicit HeadlessBackend(std::vector<HostScreenDesc> screens = {HostScreenDesc()},
                             bool freeRunning = false);

    const char* GetName() const override { return "headless"; }
    std::vector<HostScreenDesc> GetScreens() const override { return m_Screens; }
    void PumpEvents(uint64_t frame, std::vector<ScriptInputEvent>& events) override {}
    bool WaitUntil(Clock& clock, uint64_t deadlineTicks) override;

  private:
    std::vector<HostScreenDesc> m_Screens;
    bool m_FreeRunning;
};
