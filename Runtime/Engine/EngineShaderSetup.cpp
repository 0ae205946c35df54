#include "Runtime/Engine/EngineShaderSetup.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Resources/DefaultResourcesManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgramData.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

namespace
{
// The lookup that was installed before start-up (tests install their own), put back at shut-down.
Shader::BuiltinShaderLookup gPreviousLookup = nullptr;
bool gInstalled = false;

void WarmupGraphicsSettingsCollections()
{
    GraphicsSettings* settings = ObjectDynamicCast<GraphicsSettings>(
        GameManagerTable::GetManagerIfExists(kManagerSlotGraphicsSettings));
    if (settings != nullptr)
        WarmupPreloadedShaderCollections(settings->GetPreloadedShaders());
}
} // namespace

Shader* FindBuiltinShader(const char* name)
{
    DefaultResourcesManager* resources = GetDefaultResourcesManager();
    return resources != nullptr ? resources->GetResource<Shader>(name) : nullptr;
}

void InitializeEngineShaders()
{
    if (!gInstalled)
        gPreviousLookup = Shader::SetBuiltinShaderLookup(&FindBuiltinShader);
    gInstalled = true;
    CallbackArray<void()>& beforeFirstScene = GlobalCallbacks::Get().beforeFirstSceneLoad;
    if (!beforeFirstScene.IsRegistered(&WarmupGraphicsSettingsCollections))
        beforeFirstScene.Register(&WarmupGraphicsSettingsCollections);
    // The shader defines of the running device's compiler platform become the active ones.
    if (GraphicsSettings* settings = GetGraphicsSettingsIfExists())
    {
        GfxDevice* device = GetUncheckedGfxDevice();
        if (device != nullptr)
            settings->SelectPlatformShaderDefines(GetShaderCompilerPlatform(device->GetRenderer()));
    }
}

void ReleaseEngineShaders()
{
    Shader::UnloadDefaultShaders();
    GlobalCallbacks::Get().beforeFirstSceneLoad.Unregister(&WarmupGraphicsSettingsCollections);
    if (gInstalled)
        Shader::SetBuiltinShaderLookup(gPreviousLookup);
    gInstalled = false;
    gPreviousLookup = nullptr;
}
