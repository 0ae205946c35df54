#pragma once
// Unloading unused assets: a mark-and-sweep pass over every live object. Roots are the objects of the
// scenes (every component that is not persistent), the global managers, what loaded asset bundles hold,
// objects with hide flag 32 and whatever the unusedAssetRoots callbacks mark; marking follows object
// references (game objects and transforms by hand, every other class through its reference-remapping
// transfer). Every persistent or free-standing object left unmarked is deleted. A persistent asset that is
// deleted keeps its identifier: a later reference loads it again.
//
// Objects are deleted at once, without destruction messages, under the id-to-object map's lock. Main
// thread; one pass at a time (the unload lock, which asset-bundle unloading takes too).
#include <cstdint>
#include "Runtime/BaseClasses/IntKeyHashMap.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Transfer/PPtrRemapTransfer.h"

class Object;

class GenericSlowGarbageCollector : public PPtrRemapTransfer::Functor
{
  public:
    // The transfer flags of the collector's reference walk.
    static constexpr uint32_t kReferenceWalkFlags = 0x2002000;

    explicit GenericSlowGarbageCollector(bool followManagedReferences);
    ~GenericSlowGarbageCollector() override;

    // Marks the object of the id when it is a candidate not marked yet (0 and unknown ids are ignored).
    void MarkInstanceID(int instanceID);
    // The reference walk's callback: marks and keeps the id.
    int Remap(int instanceID, uint32_t metaFlags) override;

    // The whole pass.
    void Run();

  private:
    struct Entry
    {
        Object* object;
        // Bits 0-28 type index, 29 marked, 30 persistent, 31 never unloaded.
        uint32_t bits;
    };
    static constexpr uint32_t kTypeIndexMask = (1u << 29) - 1;
    static constexpr uint32_t kMarkedBit = 1u << 29;
    static constexpr uint32_t kPersistentBit = 1u << 30;
    static constexpr uint32_t kNeverUnloadBit = 1u << 31;

    void FindLiveObjects();
    void FilterCandidates();
    void CreateObjectMapping();
    void MarkRoot(uint32_t index);
    void MarkEntry(uint32_t index);
    void ProcessEntry(uint32_t index);
    void MarkObjects();
    void DeleteUnmarked();

    bool m_FollowManagedReferences;
    uint32_t m_LoadedBefore;
    dynamic_array<Entry> m_Entries;
    IntKeyHashMap<uint32_t> m_Mapping;
    dynamic_array<uint32_t> m_Roots;
    dynamic_array<uint32_t> m_Stack;
    PPtrRemapTransfer m_Walk;
};

// One pass (prints its statistics).
void UnloadUnusedAssets(bool followManagedReferences);
void LockUnloadUnusedAssets();
void UnlockUnloadUnusedAssets();
