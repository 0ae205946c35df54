#include "Platform/Korlex/Monitor.h"
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"

namespace Korlex
{
namespace
{
struct MonitorRecord
{
    std::thread::id owner;
    int depth = 0;
    // Threads inside Enter or Wait on this record; the record is dropped when none is left and it is free.
    int users = 0;
    std::condition_variable released;
    std::condition_variable pulsed;
    // Waiters take tickets in order; a pulse lets the oldest waiting ticket go.
    uint64_t nextTicket = 0;
    uint64_t pulsedBelow = 0;
};

std::mutex gMonitorMutex;
// Keyed by address only (objects never move); a monitor in use is held by its object's users.
std::unordered_map<const Object*, std::unique_ptr<MonitorRecord>> gMonitors;

MonitorRecord& RecordOf(const Object* object)
{
    std::unique_ptr<MonitorRecord>& record = gMonitors[object];
    if (!record)
        record = std::make_unique<MonitorRecord>();
    return *record;
}

void DropIfUnused(const Object* object, MonitorRecord& record)
{
    if (record.depth == 0 && record.users == 0)
        gMonitors.erase(object);
}

MonitorRecord& OwnedRecord(const Object* object)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    auto found = gMonitors.find(object);
    if (found == gMonitors.end() || found->second->owner != std::this_thread::get_id())
        RaiseException(&gSynchronizationLockExceptionClass,
                       "Object synchronization method was called from an unsynchronized block of code.");
    return *found->second;
}
} // namespace

void MonitorEnter(Object* object)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    std::unique_lock<std::mutex> lock(gMonitorMutex);
    MonitorRecord& record = RecordOf(object);
    if (record.depth > 0 && record.owner == std::this_thread::get_id())
    {
        ++record.depth;
        return;
    }
    ++record.users;
    record.released.wait(lock, [&record] { return record.depth == 0; });
    --record.users;
    record.owner = std::this_thread::get_id();
    record.depth = 1;
}

bool MonitorTryEnter(Object* object)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    std::lock_guard<std::mutex> lock(gMonitorMutex);
    MonitorRecord& record = RecordOf(object);
    if (record.depth > 0 && record.owner != std::this_thread::get_id())
        return false;
    record.owner = std::this_thread::get_id();
    ++record.depth;
    return true;
}

void MonitorExit(Object* object)
{
    std::unique_lock<std::mutex> lock(gMonitorMutex);
    MonitorRecord& record = OwnedRecord(object);
    if (--record.depth > 0)
        return;
    record.owner = std::thread::id();
    record.released.notify_one();
    DropIfUnused(object, record);
}

bool MonitorIsEnteredByCurrentThread(Object* object)
{
    std::lock_guard<std::mutex> lock(gMonitorMutex);
    auto found = gMonitors.find(object);
    return found != gMonitors.end() && found->second->depth > 0 &&
           found->second->owner == std::this_thread::get_id();
}

void MonitorWait(Object* object)
{
    std::unique_lock<std::mutex> lock(gMonitorMutex);
    MonitorRecord& record = OwnedRecord(object);
    int depth = record.depth;
    uint64_t ticket = record.nextTicket++;
    ++record.users;
    record.depth = 0;
    record.owner = std::thread::id();
    record.released.notify_one();
    record.pulsed.wait(lock, [&record, ticket] { return ticket < record.pulsedBelow; });
    record.released.wait(lock, [&record] { return record.depth == 0; });
    --record.users;
    record.owner = std::this_thread::get_id();
    record.depth = depth;
}

void MonitorPulse(Object* object)
{
    std::lock_guard<std::mutex> lock(gMonitorMutex);
    MonitorRecord& record = OwnedRecord(object);
    if (record.pulsedBelow < record.nextTicket)
    {
        ++record.pulsedBelow;
        record.pulsed.notify_all();
    }
}

void MonitorPulseAll(Object* object)
{
    std::lock_guard<std::mutex> lock(gMonitorMutex);
    MonitorRecord& record = OwnedRecord(object);
    record.pulsedBelow = record.nextTicket;
    record.pulsed.notify_all();
}
} // namespace Korlex
