#pragma once
// Unloading asset bundles: the archive is unmounted, the bundle's serialized files are closed and
// forgotten by the persistent manager, and, on request, every object loaded from them is destroyed. Main
// thread; takes the unused-asset pass's lock, so that no pass runs over objects being unloaded.
#include "Runtime/Containers/dynamic_array.h"

class AssetBundle;

// With unloadAllLoadedObjects, every object loaded from the bundle is deleted as well (components added at
// run time, which are not persistent, are taken off the bundle's game objects and deleted first); without
// it those objects stay, no longer tied to a file. The bundle object itself is deleted. A bundle that has
// no archive (unloaded already) logs "Resource file has already been unloaded." and nothing else happens.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects);
// Every loaded bundle.
void UnloadAllAssetBundles(bool unloadAllLoadedObjects);
void GetAllLoadedAssetBundles(dynamic_array<AssetBundle*>& bundles);
