#pragma once
// The registry of loaded asset bundles, under a reader-writer lock: bundles are added when their load
// succeeds and removed when they are unloaded (main thread); the loading thread and the unused-asset pass
// read the list.
#include <shared_mutex>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"

class AssetBundle;

class AssetBundleManager
{
  public:
    AssetBundleManager();

    void AddBundle(AssetBundle& bundle);
    void RemoveBundle(AssetBundle& bundle);
    // A copy of the list, taken under the read lock.
    void CopyLoadedBundles(dynamic_array<AssetBundle*>& bundles);
    size_t GetLoadedBundleCount();

    // A loaded bundle's scene whose path, path without extension or file name without extension is the
    // given one: its path, its level file and its shared-assets file (the bundle's main file, whose
    // object 1 is the bundle) as "archive:/" paths.
    bool FindScene(const char* nameOrPath, core::string& scenePath, core::string& levelFile,
                   core::string& sharedAssetsFile);
    // FindScene succeeds and the persistent manager knows both files.
    bool CanLoadSceneFromAssetBundle(const char* sceneName);
    // Adds, for each named bundle that is loaded, the bundle object's id (the files of a loaded bundle
    // stay open while it is loaded, so that the scene's references into it resolve).
    void CompletePreloadList(const dynamic_array<core::string>& dependencies, dynamic_array<int>& preload);
    // The ids of every object the loaded bundles hold: the bundles, their preload tables and assets.
    void CollectLoadedObjectIDs(dynamic_array<int>& instanceIDs);

  private:
    std::shared_mutex m_Lock;
    dynamic_array<AssetBundle*> m_Bundles;
};

// The process's registry, made on first use.
AssetBundleManager& GetAssetBundleManager();
