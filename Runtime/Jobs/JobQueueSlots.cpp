#include "Runtime/Jobs/JobQueueSlots.h"
#include <mutex>

namespace
{
constexpr int kJobLiveQueueCapacity = 64;
constexpr int kJobLocalSlotCapacity = 8;

// Serials of the queues alive now. A queue that finds the table full still works; threads just do not
// give their slots in it back when they end.
std::mutex gJobQueueSlotsMutex;
uint64_t gJobLiveQueues[kJobLiveQueueCapacity];
uint64_t gJobNextQueueSerial = 1;

bool IsLiveQueue(uint64_t serial)
{
    for (uint64_t live : gJobLiveQueues)
        if (live == serial)
            return true;
    return false;
}

struct JobLocalSlot
{
    uint64_t serial;
    JobQueueSlot* slot; // null: no slot was free, the thread uses the queue's shared parts
    bool external;
};

// Plain thread-local data, so the lookup costs no initialisation check; the guard below, whose
// destructor gives external slots back, is touched only when a slot is claimed.
thread_local JobLocalSlot tJobLocalSlots[kJobLocalSlotCapacity];
thread_local int tJobLocalSlotCount = 0;

struct JobLocalSlotGuard
{
    bool armed = false;
    ~JobLocalSlotGuard()
    {
        std::lock_guard<std::mutex> lock(gJobQueueSlotsMutex);
        for (int i = 0; i < tJobLocalSlotCount; ++i)
        {
            JobLocalSlot& entry = tJobLocalSlots[i];
            if (entry.external && entry.slot != nullptr && IsLiveQueue(entry.serial))
                entry.slot->claimed.store(0, std::memory_order_release);
        }
        tJobLocalSlotCount = 0;
    }
};
thread_local JobLocalSlotGuard tJobLocalSlotGuard;

// Forgets the entries of queues that are gone, so that the table does not fill up with them.
void ForgetDeadQueues()
{
    int kept = 0;
    for (int i = 0; i < tJobLocalSlotCount; ++i)
        if (IsLiveQueue(tJobLocalSlots[i].serial))
            tJobLocalSlots[kept++] = tJobLocalSlots[i];
    tJobLocalSlotCount = kept;
}

void AddLocalSlot(uint64_t serial, JobQueueSlot* slot, bool external)
{
    if (tJobLocalSlotCount < kJobLocalSlotCapacity)
        tJobLocalSlots[tJobLocalSlotCount++] = JobLocalSlot{serial, slot, external};
}
} // namespace

namespace JobQueueSlots
{
uint64_t Register(JobQueue*)
{
    std::lock_guard<std::mutex> lock(gJobQueueSlotsMutex);
    uint64_t serial = gJobNextQueueSerial++;
    for (uint64_t& live : gJobLiveQueues)
    {
        if (live == 0)
        {
            live = serial;
            break;
        }
    }
    return serial;
}

void Unregister(uint64_t serial)
{
    std::lock_guard<std::mutex> lock(gJobQueueSlotsMutex);
    for (uint64_t& live : gJobLiveQueues)
        if (live == serial)
            live = 0;
}

JobQueueSlot* Local(uint64_t serial, JobQueueSlot* slots, int workerCount, std::atomic<int32_t>& usedSlots)
{
    for (int i = 0; i < tJobLocalSlotCount; ++i)
        if (tJobLocalSlots[i].serial == serial)
            return tJobLocalSlots[i].slot;

    std::lock_guard<std::mutex> lock(gJobQueueSlotsMutex);
    ForgetDeadQueues();
    if (tJobLocalSlotCount == kJobLocalSlotCapacity)
        return nullptr;
    JobQueueSlot* claimed = nullptr;
    for (int i = 0; i < kExternalSlotCount && claimed == nullptr; ++i)
    {
        JobQueueSlot& slot = slots[workerCount + i];
        uint32_t free = 0;
        if (slot.claimed.compare_exchange_strong(free, 1, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
        {
            claimed = &slot;
            int32_t used = workerCount + i + 1;
            int32_t seen = usedSlots.load(std::memory_order_relaxed);
            while (seen < used && !usedSlots.compare_exchange_weak(seen, used, std::memory_order_release,
                                                                   std::memory_order_relaxed))
            {
            }
        }
    }
    if (claimed != nullptr)
        tJobLocalSlotGuard.armed = true;
    AddLocalSlot(serial, claimed, true);
    return claimed;
}

void BindWorker(uint64_t serial, JobQueueSlot* slot)
{
    std::lock_guard<std::mutex> lock(gJobQueueSlotsMutex);
    ForgetDeadQueues();
    AddLocalSlot(serial, slot, false);
}
} // namespace JobQueueSlots
