#include "Platform/Korlex/Monitor.h"
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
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
    // Waiters take tickets in order; a pulse moves the oldest waiting ticket to the pulsed set. A waiter
    // whose time runs out withdraws its ticket, so no later pulse is spent on it.
    uint64_t nextTicket = 0;
    std::deque<uint64_t> waiting;
    std::set<uint64_t> pulsed;
    std::condition_variable pulse;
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
    MonitorTryEnter(object, kInfiniteTimeout);
}

bool MonitorTryEnter(Object* object)
{
    return MonitorTryEnter(object, 0);
}

bool MonitorTryEnter(Object* object, int32_t timeoutMilliseconds)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    if (timeoutMilliseconds < kInfiniteTimeout)
        RaiseException(&gArgumentOutOfRangeExceptionClass, "Timeout must be -1 or not negative.");
    std::unique_lock<std::mutex> lock(gMonitorMutex);
    MonitorRecord& record = RecordOf(object);
    if (record.depth > 0 && record.owner == std::this_thread::get_id())
    {
        ++record.depth;
        return true;
    }
    ++record.users;
    const auto free = [&record] { return record.depth == 0; };
    const bool entered = timeoutMilliseconds == kInfiniteTimeout
                             ? (record.released.wait(lock, free), true)
                             : record.released.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), free);
    --record.users;
    if (!entered)
    {
        DropIfUnused(object, record);
        return false;
    }
    record.owner = std::this_thread::get_id();
    record.depth = 1;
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
    MonitorWait(object, kInfiniteTimeout);
}

bool MonitorWait(Object* object, int32_t timeoutMilliseconds)
{
    std::unique_lock<std::mutex> lock(gMonitorMutex);
    MonitorRecord& record = OwnedRecord(object);
    if (timeoutMilliseconds < kInfiniteTimeout)
        RaiseException(&gArgumentOutOfRangeExceptionClass, "Timeout must be -1 or not negative.");
    const int depth = record.depth;
    const uint64_t ticket = record.nextTicket++;
    record.waiting.push_back(ticket);
    ++record.users;
    record.depth = 0;
    record.owner = std::thread::id();
    record.released.notify_one();
    const auto wasPulsed = [&record, ticket] { return record.pulsed.count(ticket) != 0; };
    if (timeoutMilliseconds == kInfiniteTimeout)
        record.pulse.wait(lock, wasPulsed);
    else
        record.pulse.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), wasPulsed);
    // A pulse that came with the time-out still counts; otherwise the ticket is withdrawn.
    const bool pulsed = record.pulsed.erase(ticket) != 0;
    if (!pulsed)
        record.waiting.erase(std::find(record.waiting.begin(), record.waiting.end(), ticket));
    record.released.wait(lock, [&record] { return record.depth == 0; });
    --record.users;
    record.owner = std::this_thread::get_id();
    record.depth = depth;
    return pulsed;
}

void MonitorPulse(Object* object)
{
    std::lock_guard<std::mutex> lock(gMonitorMutex);
    MonitorRecord& record = OwnedRecord(object);
    if (record.waiting.empty())
        return;
    record.pulsed.insert(record.waiting.front());
    record.waiting.pop_front();
    record.pulse.notify_all();
}

void MonitorPulseAll(Object* object)
{
    std::lock_guard<std::mutex> lock(gMonitorMutex);
    MonitorRecord& record = OwnedRecord(object);
    for (uint64_t ticket : record.waiting)
        record.pulsed.insert(ticket);
    record.waiting.clear();
    record.pulse.notify_all();
}
} // namespace Korlex
