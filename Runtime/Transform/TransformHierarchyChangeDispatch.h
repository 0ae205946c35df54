#pragma once
// Who hears at once when a tree of transforms changes shape.
//
// Up to 31 hierarchy systems register with a callback and a set of notification types
// (TransformHierarchyChangeType). Every slot of a TransformHierarchy block keeps a mask of the hierarchy
// systems (bits 0-30) that want notifications about that transform: set per transform with
// TransformHierarchy::SetHierarchySystemInterested, or derived from component types for systems
// registered with RegisterSystemForTypes. Tree edits call the Notify functions, which call each concerned
// system's callback synchronously with the interested transforms of the subtree, of the ancestor chain or
// of the one transform.
//
// Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/IntKeyHashMap.h"
#include "Runtime/Containers/CoreString.h"
// The notification types (TransformHierarchyChangeType) and the blocks.
#include "Runtime/Transform/TransformHierarchy.h"

struct RuntimeTypeRecord;

class TransformHierarchyChangeDispatch
{
  public:
    static constexpr int kMaxSystems = 31;
    // Notification lists up to this long are built on the stack.
    static constexpr uint32_t kStackBufferSize = 124;

    typedef void (*Callback)(const TransformAccess* transforms, uint32_t count);

    TransformHierarchyChangeDispatch();
    ~TransformHierarchyChangeDispatch();
    TransformHierarchyChangeDispatch(const TransformHierarchyChangeDispatch&) = delete;
    TransformHierarchyChangeDispatch& operator=(const TransformHierarchyChangeDispatch&) = delete;

    // The first free handle (0-30); -1 with an error when all 31 are taken.
    int32_t RegisterSystem(const char* name, uint32_t interestTypes, Callback callback);
    // The same, and the system becomes type-driven for the type and each of its concrete subclasses. On
    // failure nothing else changes.
    int32_t RegisterSystemForTypes(const char* name, const RuntimeTypeRecord* type, uint32_t interestTypes,
                                   Callback callback);
    // Frees the handle and sets the variable to -1 (-1 does nothing).
    void UnregisterSystem(int32_t& handle);

    bool IsSystemRegistered(int32_t handle) const;
    uint32_t GetInterestTypes(int32_t handle) const;
    const char* GetSystemName(int32_t handle) const;
    uint32_t GetTypeDrivenSystems() const { return m_TypeDrivenSystems; }
    // The type-driven systems interested in components of exactly this type (0 when none).
    uint32_t GetTypeSystems(uint32_t runtimeTypeIndex) const;

    // The subtree of the slot, in pre-order.
    void NotifySubtree(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types) const;
    // The slot and its ancestors, nearest first.
    void NotifyAncestors(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types) const;
    // The slot alone.
    void NotifyTransform(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types) const;

    // Rebuilds the type-driven part of a slot's hierarchy interests (see TransformChangeDispatch).
    void RecomputeInterest(TransformHierarchy& hierarchy, uint32_t slot) const;
    void AddInterestForComponentType(TransformHierarchy& hierarchy, uint32_t slot, uint32_t runtimeTypeIndex) const;

  private:
    struct System
    {
        uint32_t interestTypes = 0;
        Callback callback = nullptr;
        core::string name;
    };

    // Calls every system concerned by the types with the slots of the run that want it; the run is
    // given by its first slot, its length and how to step (m_Next for subtrees, m_Parents for chains).
    void NotifyRun(TransformHierarchy& hierarchy, uint32_t first, uint32_t length, bool followParents,
                   uint32_t types) const;

    uint32_t m_RegisteredSystems;
    System m_Systems[kMaxSystems];
    uint32_t m_TypeDrivenSystems;
    IntKeyHashMap<uint32_t> m_TypeSystems;
};

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch();
bool HasTransformHierarchyChangeDispatch();
