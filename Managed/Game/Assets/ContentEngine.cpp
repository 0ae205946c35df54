#include "Managed/Game/Assets/ContentEngine.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Loading/UnloadUnusedAssetsOperation.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeScene.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/UnloadSceneOperation.h"

namespace VelmoGame
{
EngineOperation& EngineOperation::operator=(EngineOperation&& other) noexcept
{
    if (this != &other)
    {
        Reset();
        m_Operation = std::exchange(other.m_Operation, nullptr);
    }
    return *this;
}

void EngineOperation::Reset()
{
    if (m_Operation != nullptr)
        std::exchange(m_Operation, nullptr)->Release();
}

bool EngineOperation::IsDone() const
{
    return m_Operation != nullptr && m_Operation->IsDone();
}

BundleLoadRequest::BundleLoadRequest(const std::string& path, uint32_t crc, uint64_t offset)
    : m_Operation(LoadAssetBundleFromFileAsync(path.c_str(), crc, offset))
{
}

int BundleLoadRequest::BundleID() const
{
    auto* operation = static_cast<AssetBundleLoadFromAsyncOperation*>(m_Operation.Get());
    return operation != nullptr && operation->IsDone() ? operation->GetBundleInstanceID() : 0;
}

void BundleLoadRequest::WaitForCompletion()
{
    if (auto* operation = static_cast<AssetBundleLoadFromAsyncOperation*>(m_Operation.Get()))
        operation->WaitForBundle();
}

bool AssetLoadRequest::IsDone() const
{
    return m_Source == Source::kResources || m_Operation.IsDone();
}

Object* AssetLoadRequest::Asset()
{
    if (m_Source == Source::kBundle && m_AssetID == 0 && m_Operation.IsDone())
    {
        Object* asset = static_cast<AssetBundleLoadAssetOperation*>(m_Operation.Get())->GetLoadedAsset();
        m_AssetID = asset != nullptr ? asset->GetInstanceID() : 0;
    }
    return ContentEngine::FindObject(m_AssetID);
}

std::shared_ptr<AssetLoadRequest> AssetLoadRequest::FromBundle(AssetBundle& bundle, const std::string& name)
{
    auto request = std::make_shared<AssetLoadRequest>();
    request->m_Source = Source::kBundle;
    request->m_Operation = EngineOperation(LoadAssetAsync(bundle, name, TypeOf<Object>(), false));
    return request;
}

std::shared_ptr<AssetLoadRequest> AssetLoadRequest::FromResources(const std::string& path)
{
    auto request = std::make_shared<AssetLoadRequest>();
    request->m_Source = Source::kResources;
    if (ResourceManager* resources = GetResourceManager())
    {
        const ResourceManager::range found = resources->GetPathRange(path);
        if (found.first != found.second)
        {
            resources->PreloadDependencies(found.first->second.GetInstanceID());
            Object* asset = found.first->second.Get();
            request->m_AssetID = asset != nullptr ? asset->GetInstanceID() : 0;
        }
    }
    return request;
}

namespace ContentEngine
{
AssetBundle* FindBundle(int bundleID)
{
    return ObjectDynamicCast<AssetBundle>(FindObject(bundleID));
}

Object* FindObject(int instanceID)
{
    return instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
}

std::vector<std::string> ScenePaths(const AssetBundle& bundle)
{
    std::vector<core::string> paths;
    bundle.GetAllScenePaths(paths);
    std::vector<std::string> result;
    result.reserve(paths.size());
    for (const core::string& path : paths)
        result.emplace_back(path.c_str(), path.size());
    return result;
}

void UnloadBundle(int bundleID)
{
    if (AssetBundle* bundle = FindBundle(bundleID))
        UnloadAssetBundle(*bundle, true);
}

EngineOperation LoadSceneAdditive(const std::string& path)
{
    RuntimeSceneManager* scenes = GetSceneManager();
    if (scenes == nullptr)
        return EngineOperation();
    LoadSceneOperation* operation = scenes->LoadScene(path.c_str(), -1, true, false);
    if (operation != nullptr)
        operation->SetAllowSceneActivation(true);
    return EngineOperation(operation);
}

EngineOperation UnloadScene(const std::string& path)
{
    RuntimeSceneManager* scenes = GetSceneManager();
    RuntimeScene* scene = scenes != nullptr ? scenes->GetSceneByPath(path.c_str()) : nullptr;
    if (scene == nullptr || !scene->IsLoaded())
        return EngineOperation();
    return EngineOperation(scenes->UnloadSceneAsync(scene));
}

bool IsSceneLoaded(const std::string& path)
{
    RuntimeSceneManager* scenes = GetSceneManager();
    RuntimeScene* scene = scenes != nullptr && !path.empty() ? scenes->GetSceneByPath(path.c_str()) : nullptr;
    return scene != nullptr && scene->IsLoaded();
}

EngineOperation UnloadUnusedAssets()
{
    return EngineOperation(CreateUnloadUnusedAssetsOperation(false));
}
} // namespace ContentEngine
} // namespace VelmoGame
