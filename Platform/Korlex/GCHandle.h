#pragma once
// GC handles: references to managed objects that live outside the places the collector scans.
//
// A strong handle is a slot in uncollectable collector memory (a root): its object stays alive and in place
// until the handle is freed. A weak handle is a slot in memory the collector does not scan, registered as
// a disappearing link: it reads null once its object is unreachable. A short weak handle is cleared before
// the object's finaliser runs; a long one (tracking resurrection) only when the object is reclaimed.
// A handle value is positive; kNoGCHandle (-1) means none.
#include <cstdint>

namespace Korlex
{
class Object;

using GCHandle = int64_t;
inline constexpr GCHandle kNoGCHandle = -1;

enum class GCHandleKind
{
    kWeak,             // short weak: cleared before finalisation
    kWeakTrackResurrection,
    kStrong,           // pinned: objects never move
};

// A null object gives kNoGCHandle.
GCHandle NewGCHandle(Object* object, GCHandleKind kind);
// Null for kNoGCHandle and for a weak handle whose object was collected.
Object* GetGCHandleTarget(GCHandle handle);
GCHandleKind GetGCHandleKind(GCHandle handle);
// Frees the handle; kNoGCHandle does nothing.
void FreeGCHandle(GCHandle handle);

// A strong handle owned by a C++ object.
class StrongHandle
{
  public:
    StrongHandle() = default;
    explicit StrongHandle(Object* object);
    StrongHandle(const StrongHandle& other);
    StrongHandle& operator=(const StrongHandle& other);
    ~StrongHandle();

    Object* Get() const { return GetGCHandleTarget(m_Handle); }
    void Reset(Object* object = nullptr);

  private:
    GCHandle m_Handle = kNoGCHandle;
};
} // namespace Korlex
