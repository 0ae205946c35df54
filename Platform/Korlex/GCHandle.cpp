#include "Platform/Korlex/GCHandle.h"
#include <cstdlib>
#include "Platform/Korlex/CollectorApi.h"
#include "Platform/Korlex/Exception.h"

// A handle is the address of its slot with the kind in the low bits (slots are 8-byte aligned):
// strong slots are uncollectable and scanned; weak slots are uncollectable atomic memory, which the
// collector keeps but does not scan, so the slot alone never keeps its object alive.
namespace Korlex
{
namespace
{
constexpr uint64_t kKindMask = 0x3;
constexpr uint64_t kStrongTag = 0;
constexpr uint64_t kWeakTag = 1;
constexpr uint64_t kLongWeakTag = 2;

void** SlotOf(GCHandle handle)
{
    return reinterpret_cast<void**>(static_cast<uint64_t>(handle) & ~kKindMask);
}

uint64_t TagOf(GCHandle handle)
{
    return static_cast<uint64_t>(handle) & kKindMask;
}

// Reads a weak slot under the collector's lock: the collector may be clearing it at the same time, and
// the value read must land on this stack (where it is seen) before a collection can run.
void* ReadWeakSlot(void* slot)
{
    return *static_cast<void* volatile*>(slot);
}
} // namespace

GCHandle NewGCHandle(Object* object, GCHandleKind kind)
{
    if (object == nullptr)
        return kNoGCHandle;
    void** slot;
    uint64_t tag;
    if (kind == GCHandleKind::kStrong)
    {
        slot = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
        tag = kStrongTag;
    }
    else
    {
        slot = static_cast<void**>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(sizeof(void*)));
        tag = kind == GCHandleKind::kWeak ? kWeakTag : kLongWeakTag;
    }
    if (slot == nullptr)
        RaiseOutOfMemory();
    *slot = object;
    if (tag == kWeakTag)
        GC_GENERAL_REGISTER_DISAPPEARING_LINK(slot, object);
    else if (tag == kLongWeakTag)
        GC_register_long_link(slot, object);
    return static_cast<GCHandle>(reinterpret_cast<uint64_t>(slot) | tag);
}

Object* GetGCHandleTarget(GCHandle handle)
{
    if (handle == kNoGCHandle)
        return nullptr;
    void** slot = SlotOf(handle);
    if (TagOf(handle) == kStrongTag)
        return static_cast<Object*>(*slot);
    return static_cast<Object*>(GC_call_with_alloc_lock(&ReadWeakSlot, slot));
}

GCHandleKind GetGCHandleKind(GCHandle handle)
{
    switch (TagOf(handle))
    {
        case kWeakTag:
            return GCHandleKind::kWeak;
        case kLongWeakTag:
            return GCHandleKind::kWeakTrackResurrection;
        default:
            return GCHandleKind::kStrong;
    }
}

void FreeGCHandle(GCHandle handle)
{
    if (handle == kNoGCHandle)
        return;
    void** slot = SlotOf(handle);
    uint64_t tag = TagOf(handle);
    if (tag == kWeakTag)
        GC_unregister_disappearing_link(slot);
    else if (tag == kLongWeakTag)
        GC_unregister_long_link(slot);
    *slot = nullptr;
    GC_FREE(slot);
}

StrongHandle::StrongHandle(Object* object)
    : m_Handle(NewGCHandle(object, GCHandleKind::kStrong))
{
}

StrongHandle::StrongHandle(const StrongHandle& other)
    : m_Handle(NewGCHandle(other.Get(), GCHandleKind::kStrong))
{
}

StrongHandle& StrongHandle::operator=(const StrongHandle& other)
{
    if (this != &other)
        Reset(other.Get());
    return *this;
}

StrongHandle::~StrongHandle()
{
    FreeGCHandle(m_Handle);
}

void StrongHandle::Reset(Object* object)
{
    GCHandle fresh = NewGCHandle(object, GCHandleKind::kStrong);
    FreeGCHandle(m_Handle);
    m_Handle = fresh;
}
} // namespace Korlex
