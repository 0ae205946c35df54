#include "Runtime/AssetBundles/AssetBundleLoadAssetOperation.h"
#include <algorithm>
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/PreloadManager.h"

AssetBundleLoadAssetOperation::AssetBundleLoadAssetOperation(AssetBundle& bundle, std::string_view name,
                                                             const RuntimeTypeRecord* type, bool withSubAssets)
    : LoadOperation(kMemFile), m_Type(type), m_AssetIDs(kMemFile)
{
    dynamic_array<size_t> entries(kMemTempAlloc);
    if (withSubAssets && name.empty())
        for (size_t i = 0; i < bundle.m_Container.size(); ++i)
            entries.push_back(i);
    else
        bundle.GetPathRange(name, entries);
    dynamic_array<int>& objects = GetObjectList();
    for (size_t index : entries)
    {
        const AssetInfo& info = bundle.m_Container[index].second;
        bundle.GetPreloadRun(info, objects);
        objects.push_back(info.asset.GetInstanceID());
        m_AssetIDs.push_back(info.asset.GetInstanceID());
    }
    // Runs of sub-assets overlap: each object is asked for once.
    dynamic_array<int> unique(kMemTempAlloc);
    for (int instanceID : objects)
        if (instanceID != 0 && std::find(unique.begin(), unique.end(), instanceID) == unique.end())
            unique.push_back(instanceID);
    objects.swap(unique);
}

void AssetBundleLoadAssetOperation::CompleteIfNeeded()
{
    if (!IsDone())
        GetPreloadManager().WaitForOperation(*this);
}

Object* AssetBundleLoadAssetOperation::GetLoadedAsset()
{
    CompleteIfNeeded();
    for (int instanceID : m_AssetIDs)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && (m_Type == nullptr || object->IsDerivedFrom(m_Type)))
            return object;
    }
    return nullptr;
}

void AssetBundleLoadAssetOperation::GetLoadedAssets(dynamic_array<Object*>& objects)
{
    CompleteIfNeeded();
    for (int instanceID : m_AssetIDs)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && (m_Type == nullptr || object->IsDerivedFrom(m_Type)))
            objects.push_back(object);
    }
}

AssetBundleLoadAssetOperation* LoadAssetAsync(AssetBundle& bundle, std::string_view name, const RuntimeTypeRecord* type,
                                              bool withSubAssets)
{
    AssetBundleLoadAssetOperation* operation =
        VELMO_NEW(AssetBundleLoadAssetOperation, kMemFile)(bundle, name, type, withSubAssets);
    GetPreloadManager().QueueOperation(*operation);
    return operation;
}
