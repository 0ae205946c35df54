#pragma once
// The per-thread parts of a JobQueue: one slot per worker and a few for other threads that schedule
// on the queue (the main thread, loading threads, workers of other queues). A slot holds the thread's
// deque of ready job chains and its counts of kicked and started jobs, written by the owner alone and
// summed on demand. A thread that is not a worker claims a free slot the first time it pushes to or
// counts on the queue and gives it back when it ends; when none is free it uses the queue's shared
// ready stack and shared counters instead.
#include <atomic>
#include <cstdint>
#include "Runtime/Jobs/JobDeque.h"

class JobQueue;

struct alignas(64) JobQueueSlot
{
    JobDeque deque;
    // Written only by the owning thread (load and store, no read-modify-write).
    alignas(64) std::atomic<uint32_t> kickedJobs{0};
    std::atomic<uint32_t> startedJobs{0};
    std::atomic<uint32_t> claimed{0};

    void AddKicked(uint32_t count)
    {
        kickedJobs.store(kickedJobs.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    }
    void AddStarted(uint32_t count)
    {
        startedJobs.store(startedJobs.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    }
};

namespace JobQueueSlots
{
// Slots for threads that are not the queue's workers.
inline constexpr int kExternalSlotCount = 16;

// A queue registers its slots at construction (a unique serial is returned) and unregisters them
// before it frees them: a thread that ends gives its slots back only in queues still registered.
uint64_t Register(JobQueue* queue);
void Unregister(uint64_t serial);

// The calling thread's slot in the queue (serial), or null when it has none and can claim none. The
// slots array holds workerCount worker slots followed by the external ones; usedSlots grows to cover
// every external slot ever claimed.
JobQueueSlot* Local(uint64_t serial, JobQueueSlot* slots, int workerCount, std::atomic<int32_t>& usedSlots);
// Binds a worker thread to its own slot.
void BindWorker(uint64_t serial, JobQueueSlot* slot);
} // namespace JobQueueSlots
