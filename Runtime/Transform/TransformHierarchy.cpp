#include "Runtime/Transform/TransformHierarchy.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

namespace TransformHierarchyInternals
{
const TransformDispatchHooks kNoDispatchHooks;
const TransformDispatchHooks* gDispatchHooks = &kNoDispatchHooks;

constexpr size_t kBlockCacheLine = 64;

size_t AlignBlockOffset(size_t offset, size_t alignment)
{
    return (offset + alignment - 1) & ~(alignment - 1);
}

// Reserves count elements of T at the running offset (aligned to T) and returns their offset.
template <class T> size_t ReserveBlockArray(size_t& offset, uint32_t count)
{
    offset = AlignBlockOffset(offset, alignof(T));
    const size_t start = offset;
    offset += sizeof(T) * count;
    return start;
}

template <class T> T* BlockArrayAt(void* block, size_t offset)
{
    return reinterpret_cast<T*>(static_cast<char*>(block) + offset);
}
} // namespace TransformHierarchyInternals

using namespace TransformHierarchyInternals;

const TransformDispatchHooks* SetTransformDispatchHooks(const TransformDispatchHooks* hooks)
{
    const TransformDispatchHooks* previous = gDispatchHooks;
    gDispatchHooks = hooks != nullptr ? hooks : &kNoDispatchHooks;
    return previous;
}

const TransformDispatchHooks& GetTransformDispatchHooks()
{
    return *gDispatchHooks;
}

TransformHierarchy* TransformHierarchy::Create(uint32_t capacity, MemLabelId label)
{
    // The TRS array starts on the cache line after the header, at the offset GetSlotTRS relies on.
    static_assert(kTransformHierarchyTRSOffset % kBlockCacheLine == 0, "the TRS array starts a cache line");
    size_t offset = kTransformHierarchyTRSOffset;
    const size_t trsOffset = ReserveBlockArray<TransformTRS>(offset, capacity);
    const size_t parentsOffset = ReserveBlockArray<int32_t>(offset, capacity);
    const size_t deepCountsOffset = ReserveBlockArray<uint32_t>(offset, capacity);
    const size_t ownersOffset = ReserveBlockArray<Transform*>(offset, capacity);
    const size_t typesOffset = ReserveBlockArray<uint32_t>(offset, capacity);
    const size_t changedOffset = ReserveBlockArray<uint64_t>(offset, capacity);
    const size_t interestedOffset = ReserveBlockArray<uint64_t>(offset, capacity);
    const size_t hierarchyInterestsOffset = ReserveBlockArray<uint32_t>(offset, capacity);
    const size_t nextOffset = ReserveBlockArray<int32_t>(offset, capacity);
    const size_t prevOffset = ReserveBlockArray<int32_t>(offset, capacity);

    void* memory = MallocWithLabel(offset, kBlockCacheLine, label, kAllocateOptionNone, "", __LINE__);
    TransformHierarchy* hierarchy = static_cast<TransformHierarchy*>(memory);
    hierarchy->m_Capacity = capacity;
    hierarchy->m_FirstFree = capacity > 0 ? 0 : -1;
    hierarchy->m_LocalTRS = BlockArrayAt<TransformTRS>(memory, trsOffset);
    hierarchy->m_Parents = BlockArrayAt<int32_t>(memory, parentsOffset);
    hierarchy->m_DeepChildCounts = BlockArrayAt<uint32_t>(memory, deepCountsOffset);
    hierarchy->m_Transforms = BlockArrayAt<Transform*>(memory, ownersOffset);
    hierarchy->m_TransformTypes = BlockArrayAt<uint32_t>(memory, typesOffset);
    hierarchy->m_ChangedSystems = BlockArrayAt<uint64_t>(memory, changedOffset);
    hierarchy->m_InterestedSystems = BlockArrayAt<uint64_t>(memory, interestedOffset);
    hierarchy->m_HierarchySystemInterests = BlockArrayAt<uint32_t>(memory, hierarchyInterestsOffset);
    hierarchy->m_Next = BlockArrayAt<int32_t>(memory, nextOffset);
    hierarchy->m_Prev = BlockArrayAt<int32_t>(memory, prevOffset);
    hierarchy->m_MemoryLabel = label;
    hierarchy->m_QueueIndex = -1;
    hierarchy->m_CombinedChanged = 0;

    const TransformDispatchHooks& hooks = GetTransformDispatchHooks();
    if (hooks.getSystemsForKinds != nullptr)
    {
        hierarchy->m_OwnKindSystems = hooks.getSystemsForKinds(kTransformChangeOwn);
        hierarchy->m_PositionSystems = hooks.getSystemsForKinds(kTransformChangePosition);
        hierarchy->m_RotationSystems = hooks.getSystemsForKinds(kTransformChangeRotation);
        hierarchy->m_ScaleSystems = hooks.getSystemsForKinds(kTransformChangeScale);
    }
    else
    {
        hierarchy->m_OwnKindSystems = hierarchy->m_PositionSystems = 0;
        hierarchy->m_RotationSystems = hierarchy->m_ScaleSystems = 0;
    }

    for (uint32_t slot = 0; slot < capacity; ++slot)
    {
        hierarchy->m_Next[slot] = slot + 1 < capacity ? static_cast<int32_t>(slot + 1) : -1;
        hierarchy->m_Prev[slot] = static_cast<int32_t>(slot) - 1;
        hierarchy->m_Parents[slot] = -1;
        hierarchy->m_DeepChildCounts[slot] = 0;
        hierarchy->m_Transforms[slot] = nullptr;
        hierarchy->m_TransformTypes[slot] = 0;
        hierarchy->m_ChangedSystems[slot] = 0;
        hierarchy->m_InterestedSystems[slot] = 0;
        hierarchy->m_HierarchySystemInterests[slot] = 0;
    }
    return hierarchy;
}

void TransformHierarchy::Destroy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    const TransformDispatchHooks& hooks = GetTransformDispatchHooks();
    if (hierarchy->m_QueueIndex >= 0 && hooks.dequeueHierarchy != nullptr)
        hooks.dequeueHierarchy(*hierarchy);
    FreeWithLabel(hierarchy, hierarchy->m_MemoryLabel);
}

TransformSlotRun TransformHierarchy::CopySubtreeToFreeSlots(const TransformHierarchy& source, uint32_t sourceSlot,
                                                            TransformHierarchy& destination, uint64_t typeSystems,
                                                            uint64_t extraChangedSystems,
                                                            uint32_t typeHierarchySystems, bool filter)
{
    const uint32_t count = source.m_DeepChildCounts[sourceSlot];
    // The destination must have room for the whole run before anything is written.
    uint32_t available = 0;
    for (int32_t probe = destination.m_FirstFree; probe != -1 && available < count; probe = destination.m_Next[probe])
        ++available;
    if (count == 0 || available < count)
    {
        AssertString("TransformHierarchy: not enough free slots to copy a subtree");
        return TransformSlotRun{-1, -1};
    }

    const TransformSlotRun run{destination.m_FirstFree, -1};
    int32_t from = static_cast<int32_t>(sourceSlot);
    int32_t to = destination.m_FirstFree;
    for (uint32_t i = 0; i < count; ++i)
    {
        destination.m_LocalTRS[to] = source.m_LocalTRS[from];
        destination.m_TransformTypes[to] = source.m_TransformTypes[from];
        destination.m_DeepChildCounts[to] = source.m_DeepChildCounts[from];
        destination.m_Transforms[to] = source.m_Transforms[from];
        const uint64_t interested =
            filter ? typeSystems & source.m_InterestedSystems[from] : source.m_InterestedSystems[from];
        const uint64_t changed = interested & (extraChangedSystems | source.m_ChangedSystems[from]);
        destination.m_InterestedSystems[to] = interested;
        destination.m_ChangedSystems[to] = changed;
        destination.m_HierarchySystemInterests[to] = filter
                                                         ? typeHierarchySystems & source.m_HierarchySystemInterests[from]
                                                         : source.m_HierarchySystemInterests[from];
        destination.m_CombinedChanged |= changed;
        from = source.m_Next[from];
        if (i + 1 < count)
            to = destination.m_Next[to];
    }
    const int32_t last = to;
    destination.m_FirstFree = destination.m_Next[last];
    if (destination.m_FirstFree != -1)
        destination.m_Prev[destination.m_FirstFree] = -1;
    destination.m_Next[last] = -1;
    return TransformSlotRun{run.first, last};
}

void TransformHierarchy::CopySubtreeToNew(const TransformHierarchy& source, uint32_t sourceSlot,
                                          TransformHierarchy& fresh, uint64_t typeSystems,
                                          uint64_t extraChangedSystems, uint32_t typeHierarchySystems, bool filter)
{
    // A fresh block's free chain runs through its slots in order, so the copy fills slots 0 to n-1.
    CopySubtreeToFreeSlots(source, sourceSlot, fresh, typeSystems, extraChangedSystems, typeHierarchySystems, filter);
}

void TransformHierarchy::BindTransforms(TransformHierarchy& hierarchy, uint32_t start)
{
    const uint32_t count = hierarchy.m_DeepChildCounts[start];
    int32_t slot = static_cast<int32_t>(start);
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* owner = hierarchy.m_Transforms[slot];
        owner->m_Hierarchy = &hierarchy;
        owner->m_HierarchyIndex = slot;
        if (i == 0 && start == 0)
            hierarchy.m_Parents[slot] = -1;
        else
            hierarchy.m_Parents[slot] = owner->m_Father->m_HierarchyIndex;
        slot = hierarchy.m_Next[slot];
    }
}

void TransformHierarchy::RebindCopiedTransforms(TransformHierarchy& hierarchy, Transform* const* sourceOfSlot,
                                                const int32_t* destinationOfSourceSlot, uint32_t start)
{
    for (int32_t slot = static_cast<int32_t>(start); slot != -1; slot = hierarchy.m_Next[slot])
    {
        Transform* owner = hierarchy.m_Transforms[slot];
        owner->m_Hierarchy = &hierarchy;
        owner->m_HierarchyIndex = slot;
        const int32_t parent = hierarchy.m_Parents[slot];
        owner->m_Father = parent != -1 ? hierarchy.m_Transforms[parent] : nullptr;
        const Transform* source = sourceOfSlot[slot];
        owner->m_Children.resize_uninitialized(source->m_Children.size());
        for (size_t k = 0; k < source->m_Children.size(); ++k)
            owner->m_Children[k] =
                hierarchy.m_Transforms[destinationOfSourceSlot[source->m_Children[k]->m_HierarchyIndex]];
    }
}

void TransformHierarchy::LinkRangeAfter(TransformHierarchy& hierarchy, uint32_t after, uint32_t first, uint32_t last)
{
    const int32_t following = hierarchy.m_Next[after];
    hierarchy.m_Next[last] = following;
    if (following != -1)
        hierarchy.m_Prev[following] = static_cast<int32_t>(last);
    hierarchy.m_Next[after] = static_cast<int32_t>(first);
    hierarchy.m_Prev[first] = static_cast<int32_t>(after);
}

void TransformHierarchy::CutRange(TransformHierarchy& hierarchy, uint32_t first, uint32_t last)
{
    const int32_t before = hierarchy.m_Prev[first];
    const int32_t following = hierarchy.m_Next[last];
    if (before != -1)
        hierarchy.m_Next[before] = following;
    if (following != -1)
        hierarchy.m_Prev[following] = before;
    hierarchy.m_Prev[first] = -1;
    hierarchy.m_Next[last] = -1;
}

void TransformHierarchy::ReleaseRange(TransformHierarchy& hierarchy, uint32_t first, uint32_t last)
{
    hierarchy.m_Next[last] = hierarchy.m_FirstFree;
    if (hierarchy.m_FirstFree != -1)
        hierarchy.m_Prev[hierarchy.m_FirstFree] = static_cast<int32_t>(last);
    hierarchy.m_Prev[first] = -1;
    hierarchy.m_FirstFree = static_cast<int32_t>(first);
    for (int32_t slot = static_cast<int32_t>(first);; slot = hierarchy.m_Next[slot])
    {
        // Freed slots keep no owner and no pending change.
        hierarchy.m_Transforms[slot] = nullptr;
        hierarchy.m_ChangedSystems[slot] = 0;
        if (slot == static_cast<int32_t>(last))
            break;
    }
}

void TransformHierarchy::AddToDeepCounts(TransformHierarchy& hierarchy, uint32_t slot, int32_t delta)
{
    for (int32_t walk = static_cast<int32_t>(slot); walk != -1; walk = hierarchy.m_Parents[walk])
        hierarchy.m_DeepChildCounts[walk] += static_cast<uint32_t>(delta);
}

void TransformHierarchy::MarkChanged(TransformHierarchy& hierarchy, uint32_t slot, uint64_t selfSystems,
                                     uint64_t descendantSystems)
{
    uint64_t raised = hierarchy.m_InterestedSystems[slot] & selfSystems;
    hierarchy.m_ChangedSystems[slot] |= raised;
    const uint32_t count = hierarchy.m_DeepChildCounts[slot];
    if (descendantSystems != 0)
    {
        int32_t walk = hierarchy.m_Next[slot];
        for (uint32_t i = 1; i < count; ++i)
        {
            const uint64_t bits = hierarchy.m_InterestedSystems[walk] & descendantSystems;
            hierarchy.m_ChangedSystems[walk] |= bits;
            raised |= bits;
            walk = hierarchy.m_Next[walk];
        }
    }
    hierarchy.m_CombinedChanged |= raised;
}

void TransformHierarchy::QueueChanged(TransformHierarchy& hierarchy)
{
    const TransformDispatchHooks& hooks = GetTransformDispatchHooks();
    if (hooks.queueChangedHierarchy != nullptr)
        hooks.queueChangedHierarchy(hierarchy);
}
