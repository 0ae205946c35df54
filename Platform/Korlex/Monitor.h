#pragma once
// System.Threading.Monitor on any managed object: re-entrant ownership with Wait and Pulse. The objects
// carry no lock word; their monitors live in a side table while in use.
#include <cstdint>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
// A time-out of -1 waits without limit; other negative time-outs raise System.ArgumentOutOfRangeException.
inline constexpr int32_t kInfiniteTimeout = -1;

// Null raises System.ArgumentNullException.
void MonitorEnter(Object* object);
bool MonitorTryEnter(Object* object);
// Waits up to the time-out for the monitor; false when it stayed taken.
bool MonitorTryEnter(Object* object, int32_t timeoutMilliseconds);
// Exit by a thread that does not own the monitor raises System.Threading.SynchronizationLockException.
void MonitorExit(Object* object);
bool MonitorIsEnteredByCurrentThread(Object* object);
// Releases the monitor completely, waits for a pulse, then takes it back at the same depth.
void MonitorWait(Object* object);
// The same, giving up waiting for a pulse after the time-out (the monitor is taken back either way);
// true when a pulse came.
bool MonitorWait(Object* object, int32_t timeoutMilliseconds);
void MonitorPulse(Object* object);
void MonitorPulseAll(Object* object);

// The lock statement.
class MonitorScope
{
  public:
    explicit MonitorScope(Object* object)
        : m_Object(object)
    {
        MonitorEnter(object);
    }
    ~MonitorScope() { MonitorExit(m_Object); }
    MonitorScope(const MonitorScope&) = delete;
    MonitorScope& operator=(const MonitorScope&) = delete;

  private:
    Object* m_Object;
};
} // namespace Korlex
