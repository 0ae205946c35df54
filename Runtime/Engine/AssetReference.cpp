#include "Runtime/Engine/AssetReference.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Misc/GlobalCallbacks.h"

namespace
{
void MarkAssetReferenceRoots(GenericSlowGarbageCollector* collector)
{
    if (collector != nullptr)
        AssetReferenceStorage::Get().MarkRoots(*collector);
}
} // namespace

AssetReferenceStorage::AssetReferenceStorage() : m_Counts(kMemAssetReference)
{
    GlobalCallbacks::Get().unusedAssetRoots.Register(&MarkAssetReferenceRoots);
}

AssetReferenceStorage& AssetReferenceStorage::Get()
{
    static AssetReferenceStorage storage;
    return storage;
}

void AssetReferenceStorage::Add(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    ++*m_Counts.Insert(instanceID, 0).first;
}

void AssetReferenceStorage::Release(int32_t instanceID)
{
    int32_t* count = m_Counts.Find(instanceID);
    if (count == nullptr)
        return;
    if (--*count <= 0)
        m_Counts.Erase(instanceID);
}

int AssetReferenceStorage::GetCount(int32_t instanceID) const
{
    const int32_t* count = m_Counts.Find(instanceID);
    return count != nullptr ? *count : 0;
}

void AssetReferenceStorage::MarkRoots(GenericSlowGarbageCollector& collector) const
{
    m_Counts.ForEach([&](int32_t instanceID, int32_t count) {
        if (count > 0)
            collector.MarkInstanceID(instanceID);
    });
}

AssetReference::AssetReference(Object* object) : m_InstanceID(0)
{
    Assign(object != nullptr ? object->GetInstanceID() : 0);
}

AssetReference::AssetReference(const AssetReference& other) : m_InstanceID(0)
{
    Assign(other.m_InstanceID);
}

AssetReference& AssetReference::operator=(const AssetReference& other)
{
    Assign(other.m_InstanceID);
    return *this;
}

AssetReference& AssetReference::operator=(Object* object)
{
    Assign(object != nullptr ? object->GetInstanceID() : 0);
    return *this;
}

void AssetReference::Release()
{
    AssetReferenceStorage::Get().Release(m_InstanceID);
    m_InstanceID = 0;
}

void AssetReference::Assign(int32_t instanceID)
{
    if (instanceID == m_InstanceID)
        return;
    AssetReferenceStorage::Get().Add(instanceID);
    AssetReferenceStorage::Get().Release(m_InstanceID);
    m_InstanceID = instanceID;
}
