#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneMessages.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Settings/SettingsMessages.h"
#include "Runtime/Settings/SettingsTransfer.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/VersionInfo.h"

BuildSettingsValues::BuildSettingsValues()
    : scenes(kMemDynamicArray), graphicsAPIs(kMemDynamicArray), buildTags(kMemDynamicArray),
      enabledVRDevices(kMemDynamicArray), version(kCurrentDataVersion)
{
    graphicsAPIs.push_back(kBuildGraphicsAPIOpenGLES3);
    graphicsAPIs.push_back(kBuildGraphicsAPIOpenGLES2);
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

BuildSettings::~BuildSettings()
{
}

void BuildSettings::Reset()
{
    Super::Reset();
    m_Values = BuildSettingsValues();
}

void BuildSettings::SetValues(const BuildSettingsValues& values)
{
    m_Values = values;
}

template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    BuildSettingsValues& v = m_Values;
    transfer.Transfer(v.scenes, "scenes");
    transfer.Align();
    transfer.Transfer(v.graphicsAPIs, "m_GraphicsAPIs");
    transfer.Align();
    transfer.Transfer(v.buildTags, "m_BuildTags");
    transfer.Align();
    transfer.Transfer(v.buildGUID, "m_BuildGUID");
    TransferFlag(transfer, v.hasShadows, "hasShadows");
    TransferFlag(transfer, v.hasSoftShadows, "hasSoftShadows");
    TransferFlag(transfer, v.hasLocalLightShadows, "hasLocalLightShadows");
    TransferFlag(transfer, v.enableDynamicBatching, "enableDynamicBatching");
    TransferFlag(transfer, v.isDebugBuild, "isDebugBuild");
    transfer.Transfer(v.enabledVRDevices, "enabledVRDevices");
    transfer.Align();
    transfer.Transfer(v.version, "m_Version");
    transfer.Transfer(v.buildVersion, "m_BuildVersion");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

namespace
{
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Whether a path without its extension, or (under "Assets/") also without the prefix, is the name.
bool MatchesWithoutExtension(std::string_view path, std::string_view name)
{
    const core::string bare = DeletePathNameExtension(path);
    if (bare.view() == name)
        return true;
    return StartsWith(bare.view(), kScenePathPrefix) &&
           bare.view().substr(sizeof(kScenePathPrefix) - 1) == name;
}
} // namespace

int BuildSettings::GetSceneIndexByName(std::string_view name) const
{
    const int count = GetSceneCount();
    if (name.find('/') == std::string_view::npos)
    {
        for (int i = 0; i < count; ++i)
            if (DeletePathNameExtension(GetLastPathNameComponent(m_Values.scenes[i].view())).view() == name)
                return i;
        return -1;
    }
    for (int i = 0; i < count; ++i)
        if (m_Values.scenes[i].view() == name)
            return i;
    for (int i = 0; i < count; ++i)
        if (MatchesWithoutExtension(m_Values.scenes[i].view(), name))
            return i;
    return -1;
}

core::string BuildSettings::GetScenePathAt(int index) const
{
    return index >= 0 && index < GetSceneCount() ? m_Values.scenes[index] : core::string();
}

BuildSettings* GetBuildSettingsIfExists()
{
    // The table holds null or an object of the slot's class.
    return static_cast<BuildSettings*>(GameManagerTable::GetManagerIfExists(kManagerSlotBuildSettings));
}

BuildSettings* GetBuildSettings()
{
    return static_cast<BuildSettings*>(GameManagerTable::GetManager(kManagerSlotBuildSettings));
}

core::string ScenePathFromName(std::string_view name)
{
    core::string path;
    if (!StartsWith(name, kScenePathPrefix))
        path.append(kScenePathPrefix);
    path.append(name);
    if (!EndsWith(name, kSceneExtension))
        path.append(kSceneExtension);
    return path;
}

core::string GetLevelFileName(int index)
{
    return FormatString(kLevelFileFormat, index);
}

int GetSceneIndexByName(std::string_view name)
{
    const BuildSettings* settings = GetBuildSettingsIfExists();
    return settings != nullptr ? settings->GetSceneIndexByName(name) : -1;
}

core::string GetScenePathAt(int index)
{
    const BuildSettings* settings = GetBuildSettingsIfExists();
    return settings != nullptr ? settings->GetScenePathAt(index) : core::string();
}

// The version check.

namespace
{
bool gVersionCheckFailed = false;
} // namespace

bool IsDataVersionSupported(const char* version)
{
    return !(VersionInfo(version) < VersionInfo(kMinimumDataVersion));
}

void CheckBuildSettingsVersion()
{
    const BuildSettings* settings = GetBuildSettingsIfExists();
    gVersionCheckFailed =
        settings != nullptr && !IsDataVersionSupported(settings->GetValues().version.c_str());
    if (gVersionCheckFailed)
        ErrorStringObject(kIncompatibleBuildSettings, settings->GetInstanceID());
}

bool DidBuildSettingsVersionCheckFail()
{
    return gVersionCheckFailed;
}

// Scene loading's view of the build settings.

namespace
{
int SceneListCount()
{
    const BuildSettings* settings = GetBuildSettingsIfExists();
    return settings != nullptr ? settings->GetSceneCount() : 0;
}

int SceneListIndex(const char* nameOrPath)
{
    return GetSceneIndexByName(nameOrPath != nullptr ? std::string_view(nameOrPath) : std::string_view());
}

const SceneBuildList kBuildSettingsSceneList = {&SceneListCount, &GetScenePathAt, &SceneListIndex};
} // namespace

void BuildSettings::InitializeClass()
{
    GlobalCallbacks::Plain& engineStart = GlobalCallbacks::Get().engineStartNoGraphics;
    if (!engineStart.IsRegistered(&CheckBuildSettingsVersion))
        engineStart.Register(&CheckBuildSettingsVersion);
    SetSceneBuildList(&kBuildSettingsSceneList);
}

void BuildSettings::CleanupClass()
{
    GlobalCallbacks::Get().engineStartNoGraphics.Unregister(&CheckBuildSettingsVersion);
    if (&GetSceneBuildList() == &kBuildSettingsSceneList)
        SetSceneBuildList(nullptr);
    gVersionCheckFailed = false;
}
