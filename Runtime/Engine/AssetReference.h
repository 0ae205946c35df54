#pragma once
// Counted references to assets by instance id. While an id's count is above 0 the asset stays loaded:
// the storage adds every counted id as a root of the unused-asset pass (GlobalCallbacks
// unusedAssetRoots). Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/IntKeyHashMap.h"

class Object;
class GenericSlowGarbageCollector;

class AssetReferenceStorage
{
  public:
    // The process-wide storage; the first use registers its root marking.
    static AssetReferenceStorage& Get();

    void Add(int32_t instanceID);
    // Ids with no count are ignored.
    void Release(int32_t instanceID);
    int GetCount(int32_t instanceID) const;
    // Marks every id with a count above 0 as a root of the collector.
    void MarkRoots(GenericSlowGarbageCollector& collector) const;

  private:
    AssetReferenceStorage();
    IntKeyHashMap<int32_t> m_Counts;
};

class AssetReference
{
  public:
    AssetReference() : m_InstanceID(0) {}
    // Counts the object's id (null holds 0).
    explicit AssetReference(Object* object);
    AssetReference(const AssetReference& other);
    AssetReference& operator=(const AssetReference& other);
    // Counts the object's id and releases the old one; the same id changes nothing.
    AssetReference& operator=(Object* object);
    ~AssetReference() { Release(); }

    // Gives the count back and holds 0.
    void Release();
    int32_t GetInstanceID() const { return m_InstanceID; }

  private:
    void Assign(int32_t instanceID);
    int32_t m_InstanceID;
};
