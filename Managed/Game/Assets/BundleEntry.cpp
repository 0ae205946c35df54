#include "Managed/Game/Assets/BundleEntry.h"
#include "Managed/Game/Assets/AssetManager.h"
#include "Managed/Game/Assets/AssetOperations.h"
#include "Managed/Game/Download/DownloadManager.h"
#include "Managed/Game/Files/LocalFileIndex.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Logging/LogAssert.h"

namespace VelmoGame
{
BundleEntry::BundleEntry(std::string name, bool useResources)
    : m_Name(std::move(name)), m_UseResources(useResources)
{
}

AssetBundle* BundleEntry::Bundle() const
{
    return ContentEngine::FindBundle(m_BundleID);
}

bool BundleEntry::AreDependenciesLoaded() const
{
    for (const BundleEntry* dependency : m_Dependencies)
        if (!dependency->IsLoaded())
            return false;
    return true;
}

bool BundleEntry::HasAsset(const std::string& assetName) const
{
    return GetAsset(assetName) != nullptr;
}

Object* BundleEntry::GetAsset(const std::string& assetName) const
{
    const auto found = m_Assets.find(assetName);
    return found != m_Assets.end() ? ContentEngine::FindObject(found->second) : nullptr;
}

void BundleEntry::SetDependencies(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        m_Dependencies.push_back(&AssetManager::Instance().GetOrCreateBundle(name));
}

void BundleEntry::AddRef()
{
    if (m_RefCount++ == 0)
        for (BundleEntry* dependency : m_Dependencies)
            dependency->AddRef();
}

void BundleEntry::Release()
{
    if (m_RefCount-- != 1)
        return;
    AssetManager::Instance().AddTask(std::make_shared<BundleUnloadTask>(*this));
    for (BundleEntry* dependency : m_Dependencies)
        dependency->Release();
}

std::shared_ptr<ContentOperation> BundleEntry::GetOperation(const std::string& key) const
{
    const auto found = m_Operations.find(key);
    return found != m_Operations.end() ? found->second : nullptr;
}

template <class Operation, class... Arguments>
std::shared_ptr<Operation> BundleEntry::GetOrCreate(const char* key, Arguments&&... arguments)
{
    if (auto found = m_Operations.find(key); found != m_Operations.end())
        return std::static_pointer_cast<Operation>(found->second);
    auto operation = std::make_shared<Operation>(*this, std::forward<Arguments>(arguments)...);
    m_Operations[key] = operation;
    // Begun after it is registered: an unload inside Begin clears the registration again.
    operation->Begin();
    return operation;
}

std::shared_ptr<BundleFetchOp> BundleEntry::GetOrCreateFetchOperation()
{
    if (auto found = m_Operations.find(BundleFetchOp::kKey); found != m_Operations.end())
        return std::static_pointer_cast<BundleFetchOp>(found->second);
    // Begun before it is registered.
    auto operation = std::make_shared<BundleFetchOp>(*this);
    operation->Begin();
    m_Operations[BundleFetchOp::kKey] = operation;
    return operation;
}

std::shared_ptr<BundleFileOperation> BundleEntry::GetOrCreateFileOperation()
{
    return GetOrCreate<BundleFileOperation>(BundleFileOperation::kKey);
}

std::shared_ptr<BundleUnloadOperation> BundleEntry::GetOrCreateUnloadOperation()
{
    return GetOrCreate<BundleUnloadOperation>(BundleUnloadOperation::kKey);
}

std::shared_ptr<SceneOperation> BundleEntry::GetOrCreateSceneOperation(const std::string& sceneName)
{
    return GetOrCreate<SceneOperation>(SceneOperation::kKey, sceneName);
}

std::shared_ptr<SceneUnloadOperation>
BundleEntry::GetOrCreateSceneUnloadOperation(const std::string& sceneName)
{
    return GetOrCreate<SceneUnloadOperation>(SceneUnloadOperation::kKey, sceneName);
}

std::shared_ptr<AssetOperation> BundleEntry::GetOrCreateAssetOperation(const std::string& assetName)
{
    if (auto found = m_AssetOperations.find(assetName); found != m_AssetOperations.end())
        return std::static_pointer_cast<AssetOperation>(found->second);
    auto operation = std::make_shared<AssetOperation>(*this, assetName);
    m_AssetOperations[assetName] = operation;
    operation->Begin();
    return operation;
}

void BundleEntry::DropOperation(const std::string& key, const ContentOperation* operation)
{
    const auto found = m_Operations.find(key);
    if (found != m_Operations.end() && found->second.get() == operation)
        m_Operations.erase(found);
}

BundleLoadRequest* BundleEntry::StartLoad()
{
    if (m_UseResources)
        return nullptr;
    if (m_LoadRequest == nullptr)
    {
        const std::string path = LocalFileIndex::Instance().Resolve(m_Name);
        m_LoadRequest = std::make_unique<BundleLoadRequest>(path, 0u, kDataOffset);
    }
    return m_LoadRequest.get();
}

void BundleEntry::OnLoaded()
{
    m_State = kLoaded;
    ++s_LoadedCount;
    if (Bundle() == nullptr && m_LoadRequest != nullptr)
        m_BundleID = m_LoadRequest->BundleID();
}

bool BundleEntry::ResourcePath(const std::string& bundleName, const std::string& name, std::string& path)
{
    const size_t at = bundleName.rfind(kSeparator);
    if (at == std::string::npos)
        return false;
    path = bundleName.substr(at) + kInfix + name;
    return true;
}

std::shared_ptr<AssetLoadRequest> BundleEntry::LoadAssetAsync(const std::string& assetName)
{
    if (auto found = m_AssetRequests.find(assetName); found != m_AssetRequests.end())
        return found->second;
    std::shared_ptr<AssetLoadRequest> request;
    if (m_UseResources)
    {
        std::string path;
        if (!ResourcePath(m_Name, assetName, path))
        {
            ErrorString(("The bundle name \"" + m_Name + "\" has no \"" + kSeparator +
                         "\": no resources path for \"" + assetName + "\"")
                            .c_str());
            return nullptr;
        }
        request = AssetLoadRequest::FromResources(path);
    }
    else
    {
        AssetBundle* bundle = Bundle();
        if (bundle == nullptr)
            return nullptr;
        request = AssetLoadRequest::FromBundle(*bundle, assetName);
    }
    m_AssetRequests[assetName] = request;
    return request;
}

void BundleEntry::CompleteAsset(const std::string& assetName)
{
    if (m_Assets.count(assetName) != 0)
        return;
    const auto found = m_AssetRequests.find(assetName);
    if (found == m_AssetRequests.end() || found->second == nullptr)
        return;
    const AssetLoadRequest::Source expected =
        m_UseResources ? AssetLoadRequest::Source::kResources : AssetLoadRequest::Source::kBundle;
    if (found->second->GetSource() != expected)
        return;
    if (Object* asset = found->second->Asset())
        m_Assets[assetName] = asset->GetInstanceID();
}

bool BundleEntry::ScenePath(const std::string& sceneName, std::string& path) const
{
    path.clear();
    if (m_UseResources)
    {
        std::string tail;
        if (!ResourcePath(m_Name, sceneName, tail))
            return false;
        path = kScenesPrefix + tail;
        return true;
    }
    if (AssetBundle* bundle = Bundle())
    {
        const std::vector<std::string> paths = ContentEngine::ScenePaths(*bundle);
        if (!paths.empty())
            path = paths[0];
    }
    return true;
}

EngineOperation BundleEntry::LoadSceneAsync(const std::string& sceneName)
{
    std::string path;
    if (!ScenePath(sceneName, path) || path.empty())
        return EngineOperation();
    return ContentEngine::LoadSceneAdditive(path);
}

EngineOperation BundleEntry::UnloadSceneAsync(const std::string& sceneName)
{
    std::string path;
    if (!ScenePath(sceneName, path) || path.empty())
        return EngineOperation();
    return ContentEngine::UnloadScene(path);
}

bool BundleEntry::TryUnload()
{
    if (m_RefCount > 0 || m_State == kNotLoaded)
        return true;
    if (m_State == kLoaded)
    {
        Unload();
        return true;
    }
    return false;
}

void BundleEntry::Unload()
{
    if (m_State != kLoaded)
        ErrorString(("Unloading the bundle \"" + m_Name + "\", which is not loaded").c_str());
    ContentEngine::UnloadBundle(m_BundleID);
    m_BundleID = 0;
    m_State = kNotLoaded;
    m_LoadRequest.reset();
    m_Assets.clear();
    m_AssetRequests.clear();
    m_Operations.clear();
    m_AssetOperations.clear();
    --s_LoadedCount;
}

void BundleEntry::Close()
{
    if (IsLoaded())
    {
        Unload();
        return;
    }
    WaitForLoad();
    if (m_LoadRequest != nullptr)
        ContentEngine::UnloadBundle(m_LoadRequest->BundleID());
    m_LoadRequest.reset();
    m_BundleID = 0;
}

void BundleEntry::Queue(const std::shared_ptr<AssetRequest>& request, bool checkDownload)
{
    EnsureQueued(checkDownload);
    AssetManager::Instance().AddTask(std::make_shared<AssetLoadOperation>(*this, request));
}

void BundleEntry::QueueScene(const std::shared_ptr<AssetRequest>& request, bool checkDownload)
{
    EnsureQueued(checkDownload);
    AssetManager::Instance().AddTask(std::make_shared<SceneLoadOperation>(*this, request));
}

void BundleEntry::EnsureQueued(bool checkDownload)
{
    m_Visiting = true;
    for (BundleEntry* dependency : m_Dependencies)
    {
        if (dependency->m_Visiting)
        {
            ErrorString(("The bundle \"" + m_Name + "\" and its dependency \"" + dependency->m_Name +
                         "\" depend on each other: the cycle is not followed")
                            .c_str());
            continue;
        }
        dependency->EnsureQueued(checkDownload);
    }
    m_Visiting = false;
    if (m_State != kNotLoaded)
        return;
    m_State = kQueued;
    AssetManager& manager = AssetManager::Instance();
    if (checkDownload)
    {
        const bool needed = DownloadManager::Instance().NeedsDownload(m_Name);
        m_Ready = !needed;
        if (needed)
            manager.AddTask(std::make_shared<BundleFetchWaitTask>(*this));
    }
    else
        m_Ready = true;
    manager.AddTask(std::make_shared<BundleLoadOperation>(*this));
}
} // namespace VelmoGame
