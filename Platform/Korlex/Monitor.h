#pragma once
// System.Threading.Monitor on any managed object: re-entrant ownership with Wait and Pulse. The objects
// carry no lock word; their monitors live in a side table while in use.
#include "Platform/Korlex/Object.h"

namespace Korlex
{
// Null raises System.ArgumentNullException.
void MonitorEnter(Object* object);
bool MonitorTryEnter(Object* object);
// Exit by a thread that does not own the monitor raises System.Threading.SynchronizationLockException.
void MonitorExit(Object* object);
bool MonitorIsEnteredByCurrentThread(Object* object);
// Releases the monitor completely, waits for a pulse, then takes it back at the same depth.
void MonitorWait(Object* object);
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
