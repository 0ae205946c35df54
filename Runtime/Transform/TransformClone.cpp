// Copying a transform subtree for instantiation: the slots are copied in one pass (local values, types,
// deep counts, and the change interests restricted to the systems that come from the transforms'
// types), then the copies made by the caller are bound to the new slots.
#include "Runtime/Transform/Transform.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
// Small subtrees need no heap memory for the slot maps.
const size_t kStackSourceSlots = 249;
const size_t kStackSlotMap = 499;

template <class T, size_t N> class SlotArray
{
  public:
    explicit SlotArray(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count > N)
        {
            m_Heap.resize_initialized(count);
            m_Data = m_Heap.data();
        }
        else
        {
            m_Data = m_Stack;
        }
    }
    T& operator[](size_t i) { return m_Data[i]; }
    T* data() { return m_Data; }

  private:
    T m_Stack[N] = {};
    dynamic_array<T> m_Heap;
    T* m_Data;
};
} // namespace

Transform* Transform::CopySubtree(Transform& source, Transform* parent, ProduceTransformCopy produceCopy,
                                  void* userData)
{
    source.EnsureAttached();
    const uint32_t count = source.m_Hierarchy->m_DeepChildCounts[source.m_HierarchyIndex];
    // Growing the parent's block may rebuild it, and the source may live in that block: the source's
    // block and slot are read afterwards.
    if (parent != nullptr)
    {
        parent->EnsureAttached();
        parent->EnsureHierarchyCapacity(count);
    }
    const TransformHierarchy& from = *source.m_Hierarchy;
    const uint32_t sourceSlot = static_cast<uint32_t>(source.m_HierarchyIndex);

    const uint64_t typeSystems = HasTransformChangeDispatch() ? GetTransformChangeDispatch().GetTypeDrivenSystems() : 0;
    const uint64_t hasChanged = HasTransformChangeDispatch() ? GetTransformChangeDispatch().GetHasChangedMask() : 0;
    const uint32_t typeHierarchySystems =
        HasTransformHierarchyChangeDispatch() ? GetTransformHierarchyChangeDispatch().GetTypeDrivenSystems() : 0;

    TransformHierarchy* block = nullptr;
    TransformSlotRun run{0, static_cast<int32_t>(count) - 1};
    int32_t insertAfter = -1;
    if (parent != nullptr)
    {
        block = parent->m_Hierarchy;
        insertAfter = parent->GetLastDescendantSlot();
        run = TransformHierarchy::CopySubtreeToFreeSlots(from, sourceSlot, *block, typeSystems, hasChanged,
                                                         typeHierarchySystems, true);
        if (run.first < 0)
            return nullptr;
    }
    else
    {
        block = TransformHierarchy::Create(count, kMemTransform);
        TransformHierarchy::CopySubtreeToNew(from, sourceSlot, *block, typeSystems, hasChanged,
                                             typeHierarchySystems, true);
    }

    // Each new slot still names its source transform; map the slots both ways and put the copies in.
    SlotArray<Transform*, kStackSourceSlots> sourceOfSlot(block->m_Capacity);
    SlotArray<int32_t, kStackSlotMap> slotOfSource(from.m_Capacity);
    int32_t slot = run.first;
    for (uint32_t i = 0; i < count; ++i, slot = block->m_Next[slot])
    {
        Transform* original = block->m_Transforms[slot];
        sourceOfSlot[static_cast<size_t>(slot)] = original;
        slotOfSource[static_cast<size_t>(original->m_HierarchyIndex)] = slot;
        block->m_Transforms[slot] = produceCopy(*original, userData);
    }
    slot = run.first;
    for (uint32_t i = 0; i < count; ++i, slot = block->m_Next[slot])
    {
        const Transform* original = sourceOfSlot[static_cast<size_t>(slot)];
        block->m_Parents[slot] = i == 0 ? (parent != nullptr ? parent->m_HierarchyIndex : -1)
                                        : slotOfSource[static_cast<size_t>(original->m_Father->m_HierarchyIndex)];
    }
    TransformHierarchy::RebindCopiedTransforms(*block, sourceOfSlot.data(), slotOfSource.data(),
                                               static_cast<uint32_t>(run.first));
    Transform* copy = block->m_Transforms[run.first];
    if (parent != nullptr)
    {
        parent->m_Children.push_back(copy);
        TransformHierarchy::LinkRangeAfter(*block, static_cast<uint32_t>(insertAfter),
                                           static_cast<uint32_t>(run.first), static_cast<uint32_t>(run.last));
        TransformHierarchy::AddToDeepCounts(*block, static_cast<uint32_t>(parent->m_HierarchyIndex),
                                            static_cast<int32_t>(count));
    }
    TransformHierarchy::QueueChanged(*block);
    return copy;
}
