#pragma once
// Messages of asset-bundle loading and unloading.

// The archive opened, but its main file holds no asset bundle at local id 1.
inline constexpr const char kAssetBundleWithoutBundleObject[] =
    "The AssetBundle '%s' could not be loaded: its main file holds no AssetBundle object.";
inline constexpr const char kAssetBundleAlreadyUnloaded[] = "Resource file has already been unloaded.";
