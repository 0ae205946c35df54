#pragma once
// The texts of engine start-up and shut-down.
inline constexpr const char kInitializeEngineFailed[] = "PlayerInitEngineNoGraphics: InitializeEngine failed\n";
inline constexpr const char kInitializeEngineGraphicsFailed[] =
    "PlayerInitEngineGraphics: InitializeEngineGraphics failed\n";
inline constexpr const char kGPUNotSupported[] = "PlayerInitEngineGraphics: GPU not supported; %s\n";
inline constexpr const char kInitializeEngineVersion[] = "Initialize engine version: %s\n";
inline constexpr const char kEngineNotOnMainThread[] =
    "InitializeEngine: called on a thread other than the one recorded as the main thread";
inline constexpr const char kFirstSceneNotFound[] = "First scene 'level0' not found in the player data";
inline constexpr const char kDeviceLostSkippedFrame[] =
    "Skipped rendering frame because GfxDevice is in invalid state (device lost)";
// The start-up failures the shell prints before it ends the process with status 1.
inline constexpr const char kEngineInitializationFailed[] = "engine intialization failed";
inline constexpr const char kGfxInitializationFailed[] = "gfx intialization failed";

// The player data's files (the default resources: Runtime/Resources/ResourceMessages.h).
inline constexpr const char kGlobalGameManagersFile[] = "globalgamemanagers";
inline constexpr const char kGlobalGameManagersAssetsFile[] = "globalgamemanagers.assets";
inline constexpr const char kFirstLevelFile[] = "level0";
inline constexpr const char kFirstSharedAssetsFile[] = "sharedassets0.assets";
