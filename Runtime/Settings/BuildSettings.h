#pragma once
// The build settings (global manager slot 10, loaded early): what the build was made with. The scene
// list in build order (scene i is stored as "level<i>" with "sharedassets<i>.assets"), the graphics APIs
// to try in order, build tags and identity, the rendering features the build kept, the enabled VR
// devices, and the engine version that made the data.
//
// At engine start without graphics (GlobalCallbacks::engineStartNoGraphics) the build settings check
// that version: data made by an engine older than kMinimumDataVersion is refused with "Incompatible
// build settings." and DidBuildSettingsVersionCheckFail() answers true; start-up then fails through its
// own path. The check never ends the process itself.
//
// Stored form (after the global manager part), in this order; 4-byte alignment follows every bool,
// string and vector:
//   "scenes"             vector of string
//   "m_GraphicsAPIs"     vector of int (8 OpenGL ES 2, 11 OpenGL ES 3, 16 Metal)
//   "m_BuildTags"        vector of string
//   "m_BuildGUID"        GUID
//   "hasShadows", "hasSoftShadows", "hasLocalLightShadows", "enableDynamicBatching", "isDebugBuild"  bool
//   "enabledVRDevices"   vector of string
//   "m_Version"          string: the engine version that made the data ("1.2.3f4")
//   "m_BuildVersion"     string: the build's own version text
// Reading keeps the current value of every field the data lacks.
#include <cstdint>
#include <string_view>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Settings/StoredGUID.h"

// The engine version that this player writes into the data it makes, and the oldest one it reads.
inline constexpr const char kCurrentDataVersion[] = "1.0.0f1";
inline constexpr const char kMinimumDataVersion[] = "1.0.0a1";

// Graphics API numbers of "m_GraphicsAPIs".
enum BuildGraphicsAPI : int32_t
{
    kBuildGraphicsAPIOpenGLES2 = 8,
    kBuildGraphicsAPIOpenGLES3 = 11,
    kBuildGraphicsAPIMetal = 16,
};

// The build settings' fields with the class defaults.
struct BuildSettingsValues
{
    BuildSettingsValues();

    dynamic_array<core::string> scenes;
    // Default: OpenGL ES 3, then OpenGL ES 2.
    dynamic_array<int32_t> graphicsAPIs;
    dynamic_array<core::string> buildTags;
    StoredGUID buildGUID;
    bool hasShadows = false;
    bool hasSoftShadows = false;
    bool hasLocalLightShadows = false;
    bool enableDynamicBatching = false;
    bool isDebugBuild = false;
    dynamic_array<core::string> enabledVRDevices;
    core::string version;
    core::string buildVersion;
};

class BuildSettings : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(BuildSettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    BuildSettings(MemLabelId label, ObjectCreationMode mode);
    ~BuildSettings() override;

    // Class callbacks: the version check joins the engine-start list and scene loading gets the scene
    // list; the cleanup undoes both.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;

    const BuildSettingsValues& GetValues() const { return m_Values; }
    // Replaces the fields (the data writer and tests set up settings this way).
    void SetValues(const BuildSettingsValues& values);

    int GetSceneCount() const { return static_cast<int>(m_Values.scenes.size()); }
    // The build index of a scene, or -1. A name without "/" is compared with each scene path's file name
    // without extension. A name with "/" is compared with each stored path; when none is equal, with each
    // path without its extension, and for a path that begins with "Assets/" also with that path without
    // the prefix and the extension. Comparisons are exact (case counts); the first scene that matches wins.
    int GetSceneIndexByName(std::string_view name) const;
    // The scene path at the index, or "" outside the list.
    core::string GetScenePathAt(int index) const;
    // The build GUID as 32 hexadecimal digits.
    core::string GetBuildGUIDText() const { return m_Values.buildGUID.ToHexString(); }

  private:
    BuildSettingsValues m_Values;
};

// The build settings of slot 10, or null; creates nothing.
BuildSettings* GetBuildSettingsIfExists();
BuildSettings* GetBuildSettings();

// The scene path of a scene name: "Assets/" put in front when it does not begin with it, ".velmo"
// appended when it does not end with it.
core::string ScenePathFromName(std::string_view name);
// The level file of a build index: "level<index>".
core::string GetLevelFileName(int index);
// Through the build settings of slot 10; -1 and "" without them.
int GetSceneIndexByName(std::string_view name);
core::string GetScenePathAt(int index);

// Whether data made by the engine version can be read (it is not older than kMinimumDataVersion).
bool IsDataVersionSupported(const char* version);
// The engine-start check (registered on GlobalCallbacks::engineStartNoGraphics, array 12): compares the
// loaded build settings' version with the minimum; an older one logs "Incompatible build settings." and
// marks the check failed. Without build settings there is nothing to check (their absence stops the
// early manager load already). Each run replaces the previous result. Main thread.
void CheckBuildSettingsVersion();
// Whether the last version check refused the data.
bool DidBuildSettingsVersionCheckFail();
