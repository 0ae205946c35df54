#include "Runtime/PlayerLoop/EndOfFrameCallbacks.h"
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicStack.h"

namespace EndOfFrameCallbacksInternals
{
// A record: data[0] the object, data[1] the number of the drain it is due at.
AtomicStack gLists[2];
// The number of the last drain begun (written by the main thread only).
std::atomic<unsigned> gDrainCount{0};

void PushRecord(AtomicNode* node)
{
    const uintptr_t dueAt = reinterpret_cast<uintptr_t>(node->data[1]);
    gLists[dueAt & 1u].Push(node);
}
} // namespace EndOfFrameCallbacksInternals

using namespace EndOfFrameCallbacksInternals;

void ExecuteAtEndOfFrame(EndOfFrameCallback* callback, int delayFlag)
{
    if (callback == nullptr)
        return;
    // Reading the count before pushing: a drain that begins after this read has a higher number, so
    // the record never runs before the drain it asks for.
    const unsigned dueAt = gDrainCount.load(std::memory_order_acquire) + (delayFlag == 0 ? 1u : 2u);
    auto* node = static_cast<AtomicNode*>(VELMO_MALLOC(kMemThread, sizeof(AtomicNode)));
    node->data[0] = callback;
    node->data[1] = reinterpret_cast<void*>(static_cast<uintptr_t>(dueAt));
    node->data[2] = nullptr;
    PushRecord(node);
}

void DrainEndOfFrameCallbacks()
{
    const unsigned drain = gDrainCount.load(std::memory_order_relaxed) + 1u;
    gDrainCount.store(drain, std::memory_order_release);
    AtomicNode* chain = gLists[drain & 1u].PopAll();

    // The chain comes last-pushed first: reverse it so that objects run in the order they were queued.
    AtomicNode* ordered = nullptr;
    while (chain != nullptr)
    {
        AtomicNode* next = chain->Next();
        chain->Link(ordered);
        ordered = chain;
        chain = next;
    }

    while (ordered != nullptr)
    {
        AtomicNode* node = ordered;
        ordered = node->Next();
        const unsigned dueAt = static_cast<unsigned>(reinterpret_cast<uintptr_t>(node->data[1]));
        // Signed difference, so that the count may wrap.
        if (static_cast<int>(dueAt - drain) > 0)
        {
            // Queued with the count read just before this drain began: due at the next drain of this
            // parity.
            PushRecord(node);
            continue;
        }
        auto* callback = static_cast<EndOfFrameCallback*>(node->data[0]);
        VELMO_FREE(kMemThread, node);
        callback->Run();
    }
}

unsigned GetEndOfFrameDrainCount()
{
    return gDrainCount.load(std::memory_order_acquire);
}
