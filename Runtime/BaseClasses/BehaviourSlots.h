#pragma once
// The arrays a behaviour manager walks, and the walk itself, for the manager and for the slot walker a
// higher layer installs (SetBehaviourSlotWalker).
//
// A slot is what one call of a pass reads: the behaviour, and a direct call when its owner handed one over
// (BehaviourListNode::SetDirectCall). Slots are 32 bytes and contiguous, so a walk over behaviours whose
// calls are direct reads two slots a cache line and never the behaviours themselves, which lie hundreds
// of bytes apart.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Containers/dynamic_array.h"

struct BehaviourSlot
{
    // Null once the behaviour was taken out (the slot stays until the entries are squeezed together).
    Behaviour* owner;
    // The direct call: its receiver and method, opaque here (the slot walker knows what they are); a null
    // target has none, and the walk makes the behaviour's phase call.
    void* target;
    const void* method;
    // Direct calls made from this slot; folded into the node when the slot is emptied.
    uint32_t directCalls;
    // The owner's instance id, for reporting a failed direct call without reading the owner.
    int32_t ownerInstanceID;
};
static_assert(sizeof(BehaviourSlot) == 32, "two slots a cache line");

// The entries of one active or pending array, in order. A slot whose behaviour was taken out holds null
// (owner and node) until the entries are squeezed together.
struct BehaviourSlotArray
{
    BehaviourSlotArray();

    size_t GetCount() const { return nodes.size() - emptySlots; }

    // What the walk reads, one slot a behaviour.
    dynamic_array<BehaviourSlot> slots;
    // The node of each slot, to tell it its new index when the entries move.
    dynamic_array<BehaviourListNode*> nodes;
    size_t emptySlots = 0;
    // The walks under way over the array (a pass run from inside a call nests in the outer one).
    int walks = 0;
    // Counts the moves of the slots buffer, so that a walk keeps the buffer's address in a register and
    // reloads it only after a call that moved it. Only pending arrays grow entry by entry; an active array
    // grows in one step when the pending entries join it, which counts the move.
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

// Calls callSlot(slot) for every slot with an owner, from the first to the end the array had when the
// walk began (a pass run from inside a call may append and move the buffer; the walk picks a moved buffer
// up after the call). callSlot must read what it needs from the slot before making any call: the call may
// empty the slot, move the buffer, or delete the owner.
template <class CallSlot>
inline __attribute__((always_inline)) void WalkBehaviourSlots(BehaviourSlotArray& array, CallSlot&& callSlot)
{
    constexpr size_t kPrefetchDistance = 8;
    const BehaviourSlotWalkScope walk(array);
    const size_t end = array.slots.size();
    BehaviourSlot* slots = array.slots.data();
    uint32_t bufferMoves = array.bufferMoves;
    for (size_t index = 0; index < end; ++index)
    {
        // What a call a few slots ahead will touch first: the direct call's receiver, else the behaviour's
        // first two lines (its table pointer and the fields its class adds). A slot ahead holds a live
        // behaviour or null: removal empties it.
        if (index + kPrefetchDistance < end)
        {
            const BehaviourSlot& ahead = slots[index + kPrefetchDistance];
            if (ahead.target != nullptr)
                __builtin_prefetch(ahead.target);
            else
            {
                __builtin_prefetch(ahead.owner);
                __builtin_prefetch(reinterpret_cast<const char*>(ahead.owner) + 64);
            }
        }
        if (slots[index].owner != nullptr)
            callSlot(slots[index]);
        if (__builtin_expect(array.bufferMoves != bufferMoves, 0))
        {
            slots = array.slots.data();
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
