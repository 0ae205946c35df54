// The asset manager's managed surface for scripts (Managed/Game/Assets/AssetManagerApi.toml).
#include <lua.hpp>
#include "Managed/Game/Assets/AssetManager.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/String.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/TextAsset.h"

namespace VelmoGame::Scripting
{
namespace
{
std::string AssetText(Korlex::String* text)
{
    return text != nullptr ? Korlex::ToUtf8(text) : std::string();
}

VelmoGame::AssetManager& Assets()
{
    return VelmoGame::AssetManager::Instance();
}
} // namespace

int32_t AssetManagerApi::LoadAsset(Korlex::String* bundleName, Korlex::String* assetName, bool downloadFirst)
{
    return Assets().LoadAsset(AssetText(bundleName), AssetText(assetName), downloadFirst);
}

int32_t AssetManagerApi::LoadScene(Korlex::String* bundleName, Korlex::String* sceneName, bool downloadFirst)
{
    return Assets().LoadScene(AssetText(bundleName), AssetText(sceneName), downloadFirst);
}

int32_t AssetManagerApi::LoadWebResource(Korlex::String* fileName)
{
    return Assets().LoadWebResource(AssetText(fileName));
}

int32_t AssetManagerApi::PollCompleted(bool& succeeded)
{
    return Assets().PollCompleted(succeeded);
}

void AssetManagerApi::Release(int32_t id)
{
    Assets().Release(id);
}

Korlex::String* AssetManagerApi::GetTextAsset(Korlex::String* bundleName, Korlex::String* assetName)
{
    TextAsset* text = Assets().GetAsset<TextAsset>(AssetText(bundleName), AssetText(assetName));
    return text != nullptr ? Korlex::NewStringFromUtf8(std::string(text->GetBytes(), text->GetSize()))
                           : nullptr;
}

VelmoEngine::Object* AssetManagerApi::GetAsset(Korlex::String* bundleName, Korlex::String* assetName)
{
    return static_cast<VelmoEngine::Object*>(
        GetOrCreateScriptingWrapper(Assets().GetAsset(AssetText(bundleName), AssetText(assetName))));
}

VelmoEngine::GameObject* AssetManagerApi::GetGameObject(Korlex::String* bundleName, Korlex::String* assetName)
{
    return static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(
        Assets().GetAsset<::GameObject>(AssetText(bundleName), AssetText(assetName))));
}

bool AssetManagerApi::HasAsset(Korlex::String* bundleName, Korlex::String* assetName)
{
    return Assets().GetAsset(AssetText(bundleName), AssetText(assetName)) != nullptr;
}

int32_t AssetManagerApi::GetLoadedBundleCount()
{
    return Assets().GetLoadedBundleCount();
}

Korlex::String* AssetManagerApi::GetWebResourceText(Korlex::String* fileName)
{
    std::string text;
    return Assets().GetWebResourceText(AssetText(fileName), text) ? Korlex::NewStringFromUtf8(text) : nullptr;
}

int32_t AssetManagerApi::GetTaskCount()
{
    return Assets().GetTaskCount();
}

void AssetManagerApi::SetMaxRunningTasks(int32_t count)
{
    Assets().SetMaxRunningTasks(count);
}

void AssetManagerApi::QueueCleanup()
{
    Assets().QueueCleanup();
}
} // namespace VelmoGame::Scripting

// AssetManager:SetDependencies(bundle name, table of names) -> true (false on a wrong argument count).
int LuaGame_AssetManager_SetDependencies(lua_State* L)
{
    return VelmoGame::AssetManager::LuaSetDependencies(L);
}
