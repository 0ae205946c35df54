#pragma once
// File names and messages of scene loading and the scene manager.

// The level file and the shared-assets file of the build scene with an index.
inline constexpr const char kLevelFileFormat[] = "level%d";
inline constexpr const char kSharedAssetsFileFormat[] = "sharedassets%d.assets";

// A load request that resolves to no scene.
inline constexpr const char kSceneBuildIndexNotInBuild[] =
    "Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\n"
    "To add a scene to the build settings use the menu File->Build Settings...";
inline constexpr const char kSceneNameNotInBuild[] =
    "Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not "
    "been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...";
inline constexpr const char kSceneInvalidNameAndIndex[] =
    "Cannot load scene: Invalid scene name (empty string) and invalid build index %d";

inline constexpr const char kUnloadingLastLoadedScene[] =
    "Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
    "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.";
inline constexpr const char kDontDestroyOnLoadNotRoot[] =
    "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.";
inline constexpr const char kMultipleLevelManagers[] = "Multiple managers are loaded of type: %s";
inline constexpr const char kUnloadTime[] = "UnloadTime: %f ms\n";
