#pragma once
// One memory block per tree of transforms. The block holds, in parallel arrays indexed by slot, the
// local position/rotation/scale of every transform of the tree, its parent slot, the size of its
// subtree, its owner and the per-transform masks of the change dispatch.
//
// Live slots form one chain through m_Next/m_Prev in depth-first pre-order starting at slot 0 (the
// root), children in the order of their father's child list; the subtree of slot i is therefore the
// run of m_DeepChildCounts[i] slots that starts at i along m_Next. Free slots form a second chain
// through the same arrays, starting at m_FirstFree. World-space queries walk m_Parents and read
// m_LocalTRS only, never the transform objects.
//
// The block does not own the change dispatch: the dispatch installs TransformDispatchHooks, and the
// block asks it for system masks, queues itself after marking changes and reports tree edits.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/TransformAccess.h"

class Transform;

// Local position, rotation (x, y, z, w) and scale of one slot; the fourth lanes of position and scale
// are not used.
struct alignas(16) TransformTRS
{
    Vector3f position;
    float positionW;
    Quaternionf rotation;
    Vector3f scale;
    float scaleW;
};
static_assert(sizeof(TransformTRS) == 48, "TRS records are three float4");

// The change kinds a change system registers for, as bits of a kind mask.
enum TransformChangeKindBits : uint32_t
{
    kTransformChangePosition = 1,
    kTransformChangeRotation = 2,
    kTransformChangeScale = 4,
    // Raised by no transform operation; kept by the renderers' update manager.
    kTransformChangeKind3 = 8,
    kTransformChangeParent = 16,
    kTransformChangeSiblingOrder = 32,
    // Raised by no transform operation; animation writes pass its systems as extra systems.
    kTransformChangeKind6 = 64,
    // A change of the transform's own local values (never raised for descendants).
    kTransformChangeOwn = 128,
};

// The notification types of hierarchy-change systems.
enum TransformHierarchyChangeType : uint32_t
{
    kHierarchyChangeRebuilt = 1,
    kHierarchyChangeChildren = 2,
    kHierarchyChangeParent = 4,
    kHierarchyChangeWillBeDestroyed = 8,
    kHierarchyChangeTransformReplaced = 16,
};

struct TransformHierarchy;

// What the blocks need of the change dispatch and the hierarchy-change dispatch. Installed by them;
// a member left null acts as if no system were registered (masks 0, nothing queued, nobody told).
struct TransformDispatchHooks
{
    // The OR of the change systems registered for the kinds set in kindMask (TransformChangeKindBits).
    uint64_t (*getSystemsForKinds)(uint32_t kindMask) = nullptr;
    // The bit of the has-changed system.
    uint64_t (*getHasChangedMask)() = nullptr;
    // Called after changes were marked in the block.
    void (*queueChangedHierarchy)(TransformHierarchy& hierarchy) = nullptr;
    // Called for a queued block (m_QueueIndex >= 0) just before it is freed.
    void (*dequeueHierarchy)(TransformHierarchy& hierarchy) = nullptr;
    // Rebuilds the type-driven change and hierarchy interests of a slot whose owner is set.
    void (*recomputeInterest)(TransformHierarchy& hierarchy, uint32_t slot) = nullptr;
    // Hierarchy-change notifications (types: TransformHierarchyChangeType bits): the subtree of the
    // slot in pre-order, the slot and its ancestors nearest first, the slot alone.
    void (*notifySubtree)(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types) = nullptr;
    void (*notifyAncestors)(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types) = nullptr;
    void (*notifyTransform)(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types) = nullptr;
};

// Installs the hooks (null: none). Returns the previous ones.
const TransformDispatchHooks* SetTransformDispatchHooks(const TransformDispatchHooks* hooks);
const TransformDispatchHooks& GetTransformDispatchHooks();

// The first and last slot of a run copied into a block.
struct TransformSlotRun
{
    int32_t first;
    int32_t last;
};

struct TransformHierarchy
{
    uint32_t m_Capacity;
    int32_t m_FirstFree;
    TransformTRS* m_LocalTRS;
    int32_t* m_Parents;
    uint32_t* m_DeepChildCounts;
    Transform** m_Transforms;
    // Position in the change dispatch's queue; -1 when not queued, -2 while a collection keeps it.
    int32_t m_QueueIndex;
    uint64_t m_CombinedChanged;
    // The dispatch's systems of change kinds 7, 0, 1 and 2, copied when the block is created.
    uint64_t m_OwnKindSystems;
    uint64_t m_PositionSystems;
    uint64_t m_RotationSystems;
    uint64_t m_ScaleSystems;
    uint64_t* m_ChangedSystems;
    uint64_t* m_InterestedSystems;
    uint32_t* m_HierarchySystemInterests;
    uint32_t* m_TransformTypes;
    int32_t* m_Next;
    int32_t* m_Prev;
    MemLabelId m_MemoryLabel;

    // Number of live transforms (the deep count of the root in slot 0).
    uint32_t GetTransformCount() const { return m_DeepChildCounts[0]; }
    TransformAccess GetAccess(uint32_t slot) { return TransformAccess{this, slot}; }

    // A block of capacity slots, all of them on the free chain in slot order. One allocation with the
    // label (the header, then the arrays; the TRS array 16-byte aligned).
    static TransformHierarchy* Create(uint32_t capacity, MemLabelId label);
    // Dequeues the block when it is queued, then frees it with its label. Null is ignored.
    static void Destroy(TransformHierarchy* hierarchy);

    // Copies the subtree of sourceSlot, walking the source's chain, into the destination's free slots
    // in free-chain order; returns the first and last slots used (first -1 when the destination has
    // too few free slots, in which case nothing is copied). The copied slots form one chain run; the
    // destination's free chain continues after the last one. Copied per slot: TRS, type, deep count and
    // owner (parent slots are not copied: BindTransforms or the caller writes them). Masks: with the
    // filter off, interested = the source's, changed = interested & (extraChanged | source changed),
    // hierarchy interests copied; with the filter on, interested = typeSystems & the source's,
    // changed = that & (extraChanged | source changed), hierarchy interests = typeHierarchySystems &
    // the source's. Changed masks are ORed into the destination's m_CombinedChanged.
    static TransformSlotRun CopySubtreeToFreeSlots(const TransformHierarchy& source, uint32_t sourceSlot,
                                                   TransformHierarchy& destination, uint64_t typeSystems,
                                                   uint64_t extraChangedSystems, uint32_t typeHierarchySystems,
                                                   bool filter);
    // The same into a fresh block: the subtree lands in slots 0 to n-1.
    static void CopySubtreeToNew(const TransformHierarchy& source, uint32_t sourceSlot, TransformHierarchy& fresh,
                                 uint64_t typeSystems, uint64_t extraChangedSystems,
                                 uint32_t typeHierarchySystems, bool filter);

    // For the run of (deep count of start) slots along m_Next: points each owner at the block and its
    // slot and rewrites the parent slots from the owners' fathers (-1 for the first when start is 0).
    static void BindTransforms(TransformHierarchy& hierarchy, uint32_t start);
    // For every slot from start to the end of its chain: the owner gets the block and slot, its father
    // becomes the owner of the parent slot (null for -1) and its children the owners of the
    // destination slots of its source's children (sourceOfSlot: the source transform of each
    // destination slot; destinationOfSourceSlot: the destination slot of each source slot).
    static void RebindCopiedTransforms(TransformHierarchy& hierarchy, Transform* const* sourceOfSlot,
                                       const int32_t* destinationOfSourceSlot, uint32_t start);

    // Chain edits on runs [first, last] of linked slots.
    // Splices the run into the chain right after slot after.
    static void LinkRangeAfter(TransformHierarchy& hierarchy, uint32_t after, uint32_t first, uint32_t last);
    // Unlinks the run from its chain (its ends then point to -1).
    static void CutRange(TransformHierarchy& hierarchy, uint32_t first, uint32_t last);
    // Puts an unlinked run at the front of the free chain.
    static void ReleaseRange(TransformHierarchy& hierarchy, uint32_t first, uint32_t last);
    // Adds delta to the deep count of the slot and of every ancestor.
    static void AddToDeepCounts(TransformHierarchy& hierarchy, uint32_t slot, int32_t delta);

    // The one way changes are raised: the slot's changed mask gains (its interest & selfSystems), each
    // further slot of its subtree gains (its interest & descendantSystems); everything raised is also
    // ORed into m_CombinedChanged. Does not queue.
    static void MarkChanged(TransformHierarchy& hierarchy, uint32_t slot, uint64_t selfSystems,
                            uint64_t descendantSystems);
    // Queues the block with the change dispatch (nothing without one).
    static void QueueChanged(TransformHierarchy& hierarchy);

    // A slot's interest in a hierarchy-change system (handles 0-30; others are ignored). Defined with the
    // hierarchy-change dispatch.
    static void SetHierarchySystemInterested(TransformHierarchy& hierarchy, uint32_t slot, int32_t handle,
                                             bool interested);
    static bool IsHierarchySystemInterested(const TransformHierarchy& hierarchy, uint32_t slot, int32_t handle);

    // World-to-slot conversions, applied from the root down to the slot (TransformSpatial.cpp). A
    // reciprocal of a scale component below 1e-9 in magnitude counts as 0.
    static Vector3f WorldToLocalPoint(const TransformHierarchy& hierarchy, uint32_t slot, const Vector3f& point);
    static Vector3f WorldToLocalVector(const TransformHierarchy& hierarchy, uint32_t slot, const Vector3f& vector);
    static Vector3f WorldToLocalDirection(const TransformHierarchy& hierarchy, uint32_t slot,
                                          const Vector3f& direction);
    static Quaternionf WorldToLocalRotation(const TransformHierarchy& hierarchy, uint32_t slot,
                                            const Quaternionf& rotation);
    static void WorldToLocalPositionAndRotation(const TransformHierarchy& hierarchy, uint32_t slot,
                                                Vector3f& position, Quaternionf& rotation);
};

// The TRS array starts at this fixed offset from the block (the header rounded up to a cache line), so
// a slot's TRS record is reachable without loading the header: a lone root costs one cache line.
inline constexpr size_t kTransformHierarchyTRSOffset = (sizeof(TransformHierarchy) + 63) & ~size_t(63);

inline const TransformTRS& GetSlotTRS(const TransformHierarchy& hierarchy, uint32_t slot)
{
    return reinterpret_cast<const TransformTRS*>(reinterpret_cast<const char*>(&hierarchy) +
                                                 kTransformHierarchyTRSOffset)[slot];
}

// The parent slot; slot 0 is always the root, whose parent array entry is then not read.
inline int32_t GetParentSlot(const TransformHierarchy& hierarchy, uint32_t slot)
{
    return slot == 0 ? -1 : hierarchy.m_Parents[slot];
}
