#pragma once
// The arrays a behaviour manager walks, and the walk itself, for the manager and for the slot walker a
// higher layer installs (SetBehaviourSlotWalker).
//
// A slot is what one call of a pass reads: the behaviour, or the receiver and method of the direct call its
// owner handed over (BehaviourListNode::SetDirectCall). Slots are 16 bytes and contiguous, so a walk over
// behaviours whose calls are direct reads four slots a cache line and never the behaviours themselves,
// which lie hundreds of bytes apart. What a direct call writes (its count) and reads only when it fails
// (the owner's instance id) stands in a parallel array, so that the slots stay clean in the cache.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Containers/dynamic_array.h"

struct BehaviourSlot
{
    // Without a direct call (method null): the behaviour, whose phase call the walk makes. With one: the
    // direct call's receiver, opaque here (the slot walker knows what it is). Null once the behaviour was
    // taken out (the slot stays until the entries are squeezed together).
    void* target;
    const void* method;

    bool HasDirectCall() const { return method != nullptr; }
    Behaviour* GetBehaviour() const { return static_cast<Behaviour*>(target); }
};
static_assert(sizeof(BehaviourSlot) == 16, "four slots a cache line");

// Beside each slot: the direct calls made from it (folded into the node when the slot is emptied) and its
// owner's instance id, for reporting a failed direct call without reading the owner.
struct BehaviourSlotRecord
{
    uint32_t directCalls;
    int32_t ownerInstanceID;
};

// The entries of one active or pending array, in order. A slot whose behaviour was taken out holds null
// (target and node) until the entries are squeezed together.
struct BehaviourSlotArray
{
    BehaviourSlotArray();

    size_t GetCount() const { return nodes.size() - emptySlots; }

    // What the walk reads, one slot a behaviour.
    dynamic_array<BehaviourSlot> slots;
    // The record of each slot, and its node (to tell it its new index when the entries move).
    dynamic_array<BehaviourSlotRecord> records;
    dynamic_array<BehaviourListNode*> nodes;
    size_t emptySlots = 0;
    // The walks under way over the array (a pass run from inside a call nests in the outer one).
    int walks = 0;
    // Counts the moves of the slot and record buffers, so that a walk keeps their addresses in registers
    // and reloads them only after a call that moved them. Only pending arrays grow entry by entry; an
    // active array grows in one step when the pending entries join it, which counts the move.
    uint32_t bufferMoves = 0;
};

// Marks the array as walked (so it is not squeezed under the walk) for the scope's life.
class BehaviourSlotWalkScope
{
  public:
    explicit BehaviourSlotWalkScope(BehaviourSlotArray& array) : m_Array(array) { ++m_Array.walks; }
    ~BehaviourSlotWalkScope() { --m_Array.walks; }
    BehaviourSlotWalkScope(const BehaviourSlotWalkScope&) = delete;
    BehaviourSlotWalkScope& operator=(const BehaviourSlotWalkScope&) = delete;

  private:
    BehaviourSlotArray& m_Array;
};

// Calls callSlot(slot, record, index) for every slot with a target, from the first to the end the array had
// when the walk began (a pass run from inside a call may append and move the buffers; the walk picks moved
// buffers up after the call). callSlot must read what it needs from the slot and record before making any
// call: the call may empty them, move the buffers, or delete the owner.
template <class CallSlot>
inline __attribute__((always_inline)) void WalkBehaviourSlots(BehaviourSlotArray& array, CallSlot&& callSlot)
{
    constexpr size_t kPrefetchDistance = 8;
    const BehaviourSlotWalkScope walk(array);
    const size_t end = array.slots.size();
    BehaviourSlot* slots = array.slots.data();
    BehaviourSlotRecord* records = array.records.data();
    uint32_t bufferMoves = array.bufferMoves;
    for (size_t index = 0; index < end; ++index)
    {
        // What a call a few slots ahead will touch first: the direct call's receiver, else the behaviour's
        // first two lines (its table pointer and the fields its class adds). A slot ahead holds a live
        // target or null: removal empties it.
        if (index + kPrefetchDistance < end)
        {
            const BehaviourSlot& ahead = slots[index + kPrefetchDistance];
            __builtin_prefetch(ahead.target);
            if (!ahead.HasDirectCall())
                __builtin_prefetch(static_cast<const char*>(ahead.target) + 64);
        }
        if (slots[index].target != nullptr)
            callSlot(slots[index], records[index], index);
        if (__builtin_expect(array.bufferMoves != bufferMoves, 0))
        {
            slots = array.slots.data();
            records = array.records.data();
            bufferMoves = array.bufferMoves;
        }
    }
}

// The behaviour's own call for the phase.
template <BehaviourPhase Phase> inline void CallBehaviourPhase(Behaviour& behaviour)
{
    if constexpr (Phase == BehaviourPhase::kUpdate)
        behaviour.Update();
    else if constexpr (Phase == BehaviourPhase::kFixedUpdate)
        behaviour.FixedUpdate();
    else
        behaviour.LateUpdate();
}
