#pragma once
// Messages and fixed texts of the player and build settings.

// The build settings were made by an engine older than the player accepts.
inline constexpr const char kIncompatibleBuildSettings[] = "Incompatible build settings.";

// The scene paths of the build settings: every scene lives under the project's asset folder and ends
// with the scene extension.
inline constexpr const char kScenePathPrefix[] = "Assets/";
inline constexpr const char kSceneExtension[] = ".velmo";
