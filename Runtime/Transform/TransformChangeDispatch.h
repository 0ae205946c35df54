#pragma once
// Which transforms moved since a system last looked.
//
// Up to 64 change systems register with a mask of change kinds (TransformChangeKindBits). Every slot of a
// TransformHierarchy block keeps a 64-bit mask of the systems interested in that transform and a 64-bit
// mask of the systems with an unconsumed change of it. Edits raise bits (TransformHierarchy::MarkChanged)
// and queue the block here once; a system later collects and clears its bits for all transforms at once,
// on job threads, one range of queued blocks per job:
//
//     static int32_t sMySystem = -1;
//     sMySystem = GetTransformChangeDispatch().RegisterSystem("MySystem", kTransformChangePosition);
//     GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, sMySystem, true);
//     ...
//     dynamic_array<TransformAccess> changed(kMemTempAlloc);
//     GetTransformChangeDispatch().GetChangedTransforms(uint64_t(1) << sMySystem, changed);
//
// Each system sees each change once: collecting clears only the collecting systems' bits, so another
// system still sees the same change on its next collection.
//
// Interest is set per transform by the system itself, or follows component types: a system registered
// with RegisterSystemForTypes is interested in every transform whose own type, or the type of any
// component on its game object, is that type or one of its subclasses (see RecomputeInterest and the
// transform's component messages, InitializeTransformChangeHandling).
//
// Main thread only, except that the collection walk runs in jobs while the caller waits.
#include <cstdint>
#include "Runtime/BaseClasses/IntKeyHashMap.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
// The change kinds (TransformChangeKindBits) and the blocks.
#include "Runtime/Transform/TransformHierarchy.h"

struct RuntimeTypeRecord;

class TransformChangeDispatch
{
  public:
    static constexpr int kMaxSystems = 64;
    static constexpr int kKindCount = 8;
    // Collected entries are handed to the chunk callback in chunks of at most this many.
    static constexpr unsigned kChunkSize = 32;

    // A chunk of collected changes: the transforms and, at the same positions, the collecting systems'
    // bits that were set for them. Called from job threads, possibly concurrently.
    typedef void (*ChunkCallback)(void* userData, unsigned jobIndex, const TransformAccess* transforms,
                                  const uint64_t* changedBits, unsigned count);
    // Called once on the calling thread when a collection is over.
    typedef void (*CompletionCallback)(void* userData);

    TransformChangeDispatch();
    ~TransformChangeDispatch();
    TransformChangeDispatch(const TransformChangeDispatch&) = delete;
    TransformChangeDispatch& operator=(const TransformChangeDispatch&) = delete;

    // The lowest free handle (0-63), registered for the kinds; -1 with an error when all 64 are taken.
    int32_t RegisterSystem(const char* name, uint32_t kindMask);
    // The same, and the system becomes type-driven for the type and each of its concrete subclasses.
    // On failure nothing else changes.
    int32_t RegisterSystemForTypes(const char* name, const RuntimeTypeRecord* type, uint32_t kindMask);
    // Frees the handle and sets the variable to -1 (-1 does nothing). Bits already raised in blocks stay
    // but are never raised again.
    void UnregisterSystem(int32_t& handle);

    // Switches a transform's interest in a system on or off (off also drops its pending change). Also
    // refreshes the block's copies of the kind masks.
    void SetSystemInterested(TransformHierarchy& hierarchy, uint32_t slot, int32_t handle, bool interested);
    bool IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t slot, int32_t handle) const;

    // OR of the systems registered for the kinds set in kindMask.
    uint64_t GetSystemsForKinds(uint32_t kindMask) const;
    uint64_t GetTypeDrivenSystems() const { return m_TypeDrivenSystems; }
    // The bit of the has-changed system (0 while none is registered).
    uint64_t GetHasChangedMask() const { return m_HasChangedSystem; }
    // Makes the system the has-changed system (-1: none).
    void SetHasChangedSystem(int32_t handle);
    // The type-driven systems interested in components of exactly this type (0 when none).
    uint64_t GetTypeSystems(uint32_t runtimeTypeIndex) const;
    bool IsSystemRegistered(int32_t handle) const;
    // The registration name ("" when the handle is free).
    const char* GetSystemName(int32_t handle) const;

    // Queues a block with pending changes (once; a block whose only pending bits are the has-changed
    // system's is not queued) and adds its changed bits to the dispatch's.
    void QueueChangedHierarchy(TransformHierarchy& hierarchy);
    // Takes a queued block out of the queue (the last queued block takes its place).
    void DequeueHierarchy(TransformHierarchy& hierarchy);
    const dynamic_array<TransformHierarchy*>& GetQueue() const { return m_Queue; }
    uint64_t GetCombinedChanged() const { return m_CombinedChanged; }

    // The transforms changed for any of the systems since they last collected; clears those systems'
    // bits. Returns the count; the output is sized to it. The order is depth-first within a block and by
    // queue order within one job; across jobs it is not defined.
    size_t GetChangedTransforms(uint64_t systems, dynamic_array<TransformAccess>& changed);
    // The same, with the collecting systems' bits of each transform at the same positions.
    size_t GetChangedTransformsAndMasks(uint64_t systems, dynamic_array<TransformAccess>& changed,
                                        dynamic_array<uint64_t>& changedBits);
    // Whether any transform had a change for the systems (the changes are consumed).
    bool ConsumeAnyChanged(uint64_t systems);
    // The engine behind the three above: walks the queued blocks whose changes concern the systems in jobs,
    // hands every changed transform to chunk (when given) and calls completion (when given) at the end.
    void CollectChanges(uint64_t systems, ChunkCallback chunk, void* userData, CompletionCallback completion);

    // Rebuilds the type-driven part of a slot's interest from the owner's type and the types of the
    // components on its game object; pending bits of systems no longer interested are dropped.
    void RecomputeInterest(TransformHierarchy& hierarchy, uint32_t slot) const;
    // Adds the type-driven systems of a component type to a slot's interest.
    void AddInterestForComponentType(TransformHierarchy& hierarchy, uint32_t slot, uint32_t runtimeTypeIndex) const;

  private:
    // Upper bound of what a collection for the systems can return.
    size_t CountQueuedTransforms(uint64_t systems) const;

    uint64_t m_CombinedChanged;
    dynamic_array<TransformHierarchy*> m_Queue;
    uint64_t m_KindSystems[kKindCount];
    uint64_t m_RegisteredSystems;
    core::string m_SystemNames[kMaxSystems];
    uint64_t m_TypeDrivenSystems;
    IntKeyHashMap<uint64_t> m_TypeSystems;
    uint64_t m_HasChangedSystem;
};

// The process's dispatch, created in the runtime initialisation (order -2) and destroyed in its cleanup.
// While it exists it serves the blocks (SetTransformDispatchHooks), together with the hierarchy-change
// dispatch.
TransformChangeDispatch& GetTransformChangeDispatch();
bool HasTransformChangeDispatch();

// The transform class's part (called by its class initialise and cleanup): registers the has-changed
// system ("gHasChangedDeprecatedSystem", for every transform, kinds position, rotation and scale) and
// the handlers of "OnDidAddComponent" and "OnDidRemoveComponent" that keep type-driven interests in step
// with the components of a game object; the cleanup unregisters the system.
void InitializeTransformChangeHandling();
void CleanupTransformChangeHandling();
