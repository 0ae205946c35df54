#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformTypeInterest.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace TransformHierarchyChangeDispatchInternals
{
TransformHierarchyChangeDispatch* gTransformHierarchyChangeDispatch = nullptr;

bool IsValidHierarchyHandle(int32_t handle)
{
    return handle >= 0 && handle < TransformHierarchyChangeDispatch::kMaxSystems;
}

uint32_t HierarchySystemBit(int32_t handle)
{
    return uint32_t(1) << handle;
}

void CreateTransformHierarchyChangeDispatch(void*)
{
    if (gTransformHierarchyChangeDispatch == nullptr)
        gTransformHierarchyChangeDispatch = VELMO_NEW(TransformHierarchyChangeDispatch, kMemDefault)();
}

void DestroyTransformHierarchyChangeDispatch(void*)
{
    VELMO_DELETE(gTransformHierarchyChangeDispatch, kMemDefault);
    gTransformHierarchyChangeDispatch = nullptr;
}

RegisterRuntimeInitializeAndCleanup gTransformHierarchyChangeDispatchRegistration(
    CreateTransformHierarchyChangeDispatch, DestroyTransformHierarchyChangeDispatch, -2);

// The slots of a notification: on the stack up to the usual size, otherwise in temporary memory.
class NotificationBuffer
{
  public:
    explicit NotificationBuffer(uint32_t capacity)
        : m_Heap(capacity > TransformHierarchyChangeDispatch::kStackBufferSize
                     ? static_cast<TransformAccess*>(VELMO_MALLOC_ALIGNED(
                           kMemTempAlloc, sizeof(TransformAccess) * capacity, alignof(TransformAccess)))
                     : nullptr)
    {
    }
    ~NotificationBuffer()
    {
        if (m_Heap != nullptr)
            VELMO_FREE(kMemTempAlloc, m_Heap);
    }
    NotificationBuffer(const NotificationBuffer&) = delete;
    NotificationBuffer& operator=(const NotificationBuffer&) = delete;

    TransformAccess* Get() { return m_Heap != nullptr ? m_Heap : m_Stack; }

  private:
    TransformAccess m_Stack[TransformHierarchyChangeDispatch::kStackBufferSize];
    TransformAccess* m_Heap;
};

// The next slot of a run: along the pre-order chain for subtrees, up the parents for ancestor chains.
int32_t NextSlotOfRun(const TransformHierarchy& hierarchy, int32_t slot, bool followParents)
{
    return followParents ? GetParentSlot(hierarchy, static_cast<uint32_t>(slot)) : hierarchy.m_Next[slot];
}
} // namespace TransformHierarchyChangeDispatchInternals

using namespace TransformHierarchyChangeDispatchInternals;

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch()
{
    return *gTransformHierarchyChangeDispatch;
}

bool HasTransformHierarchyChangeDispatch()
{
    return gTransformHierarchyChangeDispatch != nullptr;
}

TransformHierarchyChangeDispatch::TransformHierarchyChangeDispatch()
    : m_RegisteredSystems(0), m_TypeDrivenSystems(0), m_TypeSystems(kMemDefault)
{
}

TransformHierarchyChangeDispatch::~TransformHierarchyChangeDispatch() = default;

// Registration

int32_t TransformHierarchyChangeDispatch::RegisterSystem(const char* name, uint32_t interestTypes, Callback callback)
{
    // An entry is taken while its handle is registered (a system registered with no interest types does
    // not leave its entry looking free).
    int32_t handle = -1;
    for (int32_t candidate = 0; candidate < kMaxSystems && handle == -1; ++candidate)
        if ((m_RegisteredSystems & HierarchySystemBit(candidate)) == 0)
            handle = candidate;
    if (handle == -1)
    {
        ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
        return -1;
    }
    System& system = m_Systems[handle];
    system.interestTypes = interestTypes;
    system.callback = callback;
    system.name = name != nullptr ? name : "";
    m_RegisteredSystems |= HierarchySystemBit(handle);
    return handle;
}

int32_t TransformHierarchyChangeDispatch::RegisterSystemForTypes(const char* name, const RuntimeTypeRecord* type,
                                                                 uint32_t interestTypes, Callback callback)
{
    const int32_t handle = RegisterSystem(name, interestTypes, callback);
    if (handle == -1)
        return -1;
    const uint32_t bit = HierarchySystemBit(handle);
    m_TypeDrivenSystems |= bit;
    TransformTypeInterest::AddSystem(m_TypeSystems, type, bit);
    return handle;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(int32_t& handle)
{
    if (!IsValidHierarchyHandle(handle))
    {
        handle = -1;
        return;
    }
    const uint32_t bit = HierarchySystemBit(handle);
    m_RegisteredSystems &= ~bit;
    System& system = m_Systems[handle];
    system.interestTypes = 0;
    system.callback = nullptr;
    system.name.clear();
    handle = -1;
    if ((m_TypeDrivenSystems & bit) != 0)
    {
        TransformTypeInterest::RemoveSystem(m_TypeSystems, bit);
        m_TypeDrivenSystems &= ~bit;
    }
}

bool TransformHierarchyChangeDispatch::IsSystemRegistered(int32_t handle) const
{
    return IsValidHierarchyHandle(handle) && (m_RegisteredSystems & HierarchySystemBit(handle)) != 0;
}

uint32_t TransformHierarchyChangeDispatch::GetInterestTypes(int32_t handle) const
{
    return IsValidHierarchyHandle(handle) ? m_Systems[handle].interestTypes : 0;
}

const char* TransformHierarchyChangeDispatch::GetSystemName(int32_t handle) const
{
    return IsValidHierarchyHandle(handle) ? m_Systems[handle].name.c_str() : "";
}

uint32_t TransformHierarchyChangeDispatch::GetTypeSystems(uint32_t runtimeTypeIndex) const
{
    return TransformTypeInterest::SystemsOfType(m_TypeSystems, runtimeTypeIndex);
}

// Interest

void TransformHierarchy::SetHierarchySystemInterested(TransformHierarchy& hierarchy, uint32_t slot, int32_t handle,
                                                      bool interested)
{
    if (!IsValidHierarchyHandle(handle))
        return;
    if (interested)
        hierarchy.m_HierarchySystemInterests[slot] |= HierarchySystemBit(handle);
    else
        hierarchy.m_HierarchySystemInterests[slot] &= ~HierarchySystemBit(handle);
}

bool TransformHierarchy::IsHierarchySystemInterested(const TransformHierarchy& hierarchy, uint32_t slot,
                                                     int32_t handle)
{
    return IsValidHierarchyHandle(handle) && (hierarchy.m_HierarchySystemInterests[slot] & HierarchySystemBit(handle)) != 0;
}

void TransformHierarchyChangeDispatch::RecomputeInterest(TransformHierarchy& hierarchy, uint32_t slot) const
{
    const Transform* owner = hierarchy.m_Transforms[slot];
    if (owner == nullptr)
        return;
    hierarchy.m_HierarchySystemInterests[slot] = (hierarchy.m_HierarchySystemInterests[slot] & ~m_TypeDrivenSystems) |
                                                 TransformTypeInterest::SystemsOfTransform(m_TypeSystems, *owner);
}

void TransformHierarchyChangeDispatch::AddInterestForComponentType(TransformHierarchy& hierarchy, uint32_t slot,
                                                                   uint32_t runtimeTypeIndex) const
{
    hierarchy.m_HierarchySystemInterests[slot] |= TransformTypeInterest::SystemsOfType(m_TypeSystems, runtimeTypeIndex);
}

// Notifications

void TransformHierarchyChangeDispatch::NotifyRun(TransformHierarchy& hierarchy, uint32_t first, uint32_t length,
                                                 bool followParents, uint32_t types) const
{
    uint32_t concerned = 0;
    for (int32_t handle = 0; handle < kMaxSystems; ++handle)
        if ((m_RegisteredSystems & HierarchySystemBit(handle)) != 0 && (m_Systems[handle].interestTypes & types) != 0 &&
            m_Systems[handle].callback != nullptr)
            concerned |= HierarchySystemBit(handle);
    if (concerned == 0 || length == 0)
        return;
    uint32_t wanted = 0;
    int32_t slot = static_cast<int32_t>(first);
    for (uint32_t i = 0; i < length; ++i, slot = NextSlotOfRun(hierarchy, slot, followParents))
        wanted |= hierarchy.m_HierarchySystemInterests[slot];
    concerned &= wanted;
    if (concerned == 0)
        return;

    NotificationBuffer buffer(length);
    TransformAccess* transforms = buffer.Get();
    for (int32_t handle = 0; handle < kMaxSystems; ++handle)
    {
        const uint32_t bit = HierarchySystemBit(handle);
        if ((concerned & bit) == 0)
            continue;
        uint32_t count = 0;
        slot = static_cast<int32_t>(first);
        for (uint32_t i = 0; i < length; ++i, slot = NextSlotOfRun(hierarchy, slot, followParents))
            if ((hierarchy.m_HierarchySystemInterests[slot] & bit) != 0)
                transforms[count++] = TransformAccess{&hierarchy, static_cast<uint32_t>(slot)};
        if (count != 0)
            m_Systems[handle].callback(transforms, count);
    }
}

void TransformHierarchyChangeDispatch::NotifySubtree(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types) const
{
    NotifyRun(hierarchy, slot, hierarchy.m_DeepChildCounts[slot], false, types);
}

void TransformHierarchyChangeDispatch::NotifyAncestors(TransformHierarchy& hierarchy, uint32_t slot,
                                                       uint32_t types) const
{
    if (static_cast<int32_t>(slot) < 0)
        return;
    uint32_t length = 0;
    for (int32_t walk = static_cast<int32_t>(slot); walk != -1; walk = GetParentSlot(hierarchy, static_cast<uint32_t>(walk)))
        ++length;
    NotifyRun(hierarchy, slot, length, true, types);
}

void TransformHierarchyChangeDispatch::NotifyTransform(TransformHierarchy& hierarchy, uint32_t slot,
                                                       uint32_t types) const
{
    const uint32_t interests = hierarchy.m_HierarchySystemInterests[slot] & m_RegisteredSystems;
    if (interests == 0)
        return;
    const TransformAccess transform{&hierarchy, slot};
    for (int32_t handle = 0; handle < kMaxSystems; ++handle)
    {
        const System& system = m_Systems[handle];
        if ((interests & HierarchySystemBit(handle)) != 0 && (system.interestTypes & types) != 0 &&
            system.callback != nullptr)
            system.callback(&transform, 1);
    }
}
