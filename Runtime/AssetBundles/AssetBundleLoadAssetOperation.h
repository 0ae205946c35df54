#pragma once
// Loading assets of a loaded bundle in the background: the objects of the named entries' preload runs
// are read on the loading thread and integrated over frames like any load; the operation records the
// entries' assets. Asking for the result before it is done completes the loads first.
#include <string_view>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Loading/LoadOperation.h"

class AssetBundle;
class Object;
struct RuntimeTypeRecord;

class AssetBundleLoadAssetOperation : public LoadOperation
{
  public:
    // withSubAssets: every entry of the name (every entry of the bundle for an empty name); otherwise the
    // entries of the name.
    AssetBundleLoadAssetOperation(AssetBundle& bundle, std::string_view name, const RuntimeTypeRecord* type,
                                  bool withSubAssets);

    // The first recorded asset of the type (or a subclass); null when none.
    Object* GetLoadedAsset();
    // Every such asset, in load order.
    void GetLoadedAssets(dynamic_array<Object*>& objects);

  private:
    void CompleteIfNeeded();

    const RuntimeTypeRecord* m_Type;
    dynamic_array<int> m_AssetIDs;
};

// Created (label File) and queued; the caller gets one reference.
AssetBundleLoadAssetOperation* LoadAssetAsync(AssetBundle& bundle, std::string_view name, const RuntimeTypeRecord* type,
                                              bool withSubAssets);
