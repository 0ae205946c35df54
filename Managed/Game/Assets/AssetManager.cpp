#include "Managed/Game/Assets/AssetManager.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Runtime/Logging/LogAssert.h"
#include <lua.hpp>

namespace VelmoGame
{
void AssetRequest::Complete(bool succeeded)
{
    Pending = false;
    Succeeded = succeeded;
    // A copy: the handler may free the record, which drops its callback.
    if (Callback callback = OnComplete)
        callback(*this);
}

void AssetRequest::Release()
{
    switch (Kind)
    {
    case kWebResource:
        if (Resource != nullptr)
            Resource->Release();
        Resource = nullptr;
        break;
    case kScene:
        if (Bundle != nullptr)
            AssetManager::Instance().AddTask(std::make_shared<SceneUnloadTask>(*Bundle, AssetName));
        [[fallthrough]];
    case kAsset:
        if (Bundle != nullptr)
            Bundle->Release();
        Bundle = nullptr;
        break;
    default:
        break;
    }
    OnComplete = nullptr;
}

WebResourceEntry::WebResourceEntry(const std::string& fileName)
{
    if (!fileName.empty())
        m_Url = "file://" + StoragePaths::StreamingAssetsPath() + "/" + fileName;
}

void WebResourceEntry::Release()
{
    if (--m_RefCount == 0)
        WebResourceUnloadTask::Queue(*this);
}

void WebResourceEntry::QueueLoad(const std::shared_ptr<AssetRequest>& request)
{
    AssetManager::Instance().AddTask(std::make_shared<WebRequestOperation>(*this, request));
}

std::shared_ptr<WebResourceOperation> WebResourceEntry::GetOperation()
{
    if (m_Operation == nullptr)
    {
        m_Operation = std::make_shared<WebResourceOperation>(*this);
        m_Operation->Begin();
    }
    return m_Operation;
}

std::shared_ptr<WebResourceUnloadOperation> WebResourceEntry::GetUnloadOperation()
{
    if (m_UnloadOperation == nullptr)
    {
        auto operation = std::make_shared<WebResourceUnloadOperation>(*this);
        m_UnloadOperation = operation;
        operation->Begin();
        return operation;
    }
    return m_UnloadOperation;
}

bool WebResourceEntry::TryUnload()
{
    if (m_RefCount > 0 || m_State == kIdle)
        return true;
    if (m_State == kLoaded)
    {
        Unload();
        return true;
    }
    return false;
}

void WebResourceEntry::Unload()
{
    m_State = kIdle;
    m_TextureID = 0;
    if (m_Operation != nullptr)
    {
        m_Operation->Dispose();
        m_Operation.reset();
    }
    m_UnloadOperation.reset();
}

void AssetManager::Init()
{
    LogString("Asset manager started");
    m_Runner = std::make_unique<AssetTaskRunner>();
    m_UseResources = GameConfig::GetBool(kResourcesModeKey, false);
}

void AssetManager::Shutdown()
{
    // The runner goes first: no task steps an entry while it closes.
    m_Runner.reset();
    for (auto& [name, entry] : m_Bundles)
        entry->Close();
}

void AssetManager::Update()
{
    if (m_Runner != nullptr)
        m_Runner->Run();
}

std::shared_ptr<AssetRequest> AssetManager::NewRequest()
{
    std::shared_ptr<AssetRequest> request;
    if (m_Pool.empty())
        request = std::make_shared<AssetRequest>();
    else
    {
        request = std::move(m_Pool.front());
        m_Pool.pop_front();
    }
    request->Id = ++m_LastId;
    m_Requests[request->Id] = request;
    return request;
}

int32_t AssetManager::StartBundleRequest(int32_t kind, const std::string& bundleName, const std::string& name,
                                         bool downloadFirst)
{
    BundleEntry& entry = GetOrCreateBundle(bundleName);
    std::shared_ptr<AssetRequest> request = NewRequest();
    request->Kind = kind;
    request->AssetName = name;
    request->Bundle = &entry;
    request->OnComplete = [this](AssetRequest& completed) { OnRequestCompleted(completed); };
    request->Released = false;
    request->Pending = true;
    request->Succeeded = false;
    entry.AddRef();
    if (kind == AssetRequest::kScene)
        entry.QueueScene(request, downloadFirst);
    else
        entry.Queue(request, downloadFirst);
    return request->Id;
}

int32_t AssetManager::LoadAsset(const std::string& bundleName, const std::string& assetName,
                                bool downloadFirst)
{
    return StartBundleRequest(AssetRequest::kAsset, bundleName, assetName, downloadFirst);
}

int32_t AssetManager::LoadScene(const std::string& bundleName, const std::string& sceneName,
                                bool downloadFirst)
{
    return StartBundleRequest(AssetRequest::kScene, bundleName, sceneName, downloadFirst);
}

int32_t AssetManager::LoadWebResource(const std::string& fileName)
{
    WebResourceEntry& resource = GetOrCreateWebResource(fileName);
    std::shared_ptr<AssetRequest> request = NewRequest();
    request->Kind = AssetRequest::kWebResource;
    request->Resource = &resource;
    request->OnComplete = [this](AssetRequest& completed) { OnRequestCompleted(completed); };
    request->Released = false;
    request->Pending = true;
    request->Succeeded = false;
    resource.AddRef();
    resource.QueueLoad(request);
    return request->Id;
}

void AssetManager::OnRequestCompleted(AssetRequest& request)
{
    if (request.Released)
    {
        const auto found = m_Requests.find(request.Id);
        if (found != m_Requests.end())
            Free(found->second);
        return;
    }
    m_Completed.push_back(request.Id);
}

int32_t AssetManager::PollCompleted(bool& succeeded)
{
    while (!m_Completed.empty())
    {
        const int32_t id = m_Completed.front();
        m_Completed.pop_front();
        const auto found = m_Requests.find(id);
        if (found != m_Requests.end())
        {
            succeeded = found->second->Succeeded;
            return id;
        }
    }
    succeeded = false;
    return 0;
}

void AssetManager::Release(int32_t id)
{
    const auto found = m_Requests.find(id);
    if (found == m_Requests.end())
        return;
    found->second->Released = true;
    if (found->second->Pending)
        return;
    Free(found->second);
}

void AssetManager::Free(const std::shared_ptr<AssetRequest>& request)
{
    // The record stays alive through the map erase.
    std::shared_ptr<AssetRequest> kept = request;
    m_Requests.erase(kept->Id);
    kept->Release();
    m_Pool.push_back(std::move(kept));
}

BundleEntry& AssetManager::GetOrCreateBundle(const std::string& bundleName)
{
    if (auto found = m_Bundles.find(bundleName); found != m_Bundles.end())
        return *found->second;
    BundleEntry& entry =
        *m_Bundles.emplace(bundleName, std::make_unique<BundleEntry>(bundleName, m_UseResources))
             .first->second;
    if (const std::vector<std::string>* dependencies = GetDependencies(bundleName))
        entry.SetDependencies(std::vector<std::string>(*dependencies));
    return entry;
}

BundleEntry* AssetManager::FindBundle(const std::string& bundleName) const
{
    const auto found = m_Bundles.find(bundleName);
    return found != m_Bundles.end() ? found->second.get() : nullptr;
}

Object* AssetManager::GetAsset(const std::string& bundleName, const std::string& assetName)
{
    BundleEntry* entry = FindBundle(bundleName);
    return entry != nullptr ? entry->GetAsset(assetName) : nullptr;
}

WebResourceEntry& AssetManager::GetOrCreateWebResource(const std::string& fileName)
{
    if (auto found = m_WebResources.find(fileName); found != m_WebResources.end())
        return *found->second;
    return *m_WebResources.emplace(fileName, std::make_unique<WebResourceEntry>(fileName)).first->second;
}

bool AssetManager::GetWebResourceText(const std::string& fileName, std::string& text)
{
    WebResourceEntry& resource = GetOrCreateWebResource(fileName);
    const std::string* cached = resource.Text();
    if ((cached == nullptr || cached->empty()) && resource.Operation() != nullptr &&
        resource.Operation()->Succeeded())
        resource.SetText(resource.Operation()->GetText());
    cached = resource.Text();
    if (cached == nullptr)
        return false;
    text = *cached;
    return true;
}

Object* AssetManager::GetWebResourceTexture(const std::string& fileName)
{
    WebResourceEntry& resource = GetOrCreateWebResource(fileName);
    if (resource.TextureID() == 0 && resource.Operation() != nullptr)
    {
        Object* texture = resource.Operation()->GetTexture();
        resource.SetTextureID(texture != nullptr ? texture->GetInstanceID() : 0);
    }
    return ContentEngine::FindObject(resource.TextureID());
}

void AssetManager::SetDependencies(const std::string& bundleName, const std::vector<std::string>& names)
{
    m_Dependencies.emplace(bundleName, names);
}

const std::vector<std::string>* AssetManager::GetDependencies(const std::string& bundleName) const
{
    const auto found = m_Dependencies.find(bundleName);
    return found != m_Dependencies.end() ? &found->second : nullptr;
}

void AssetManager::AddTask(std::shared_ptr<AssetTask> task)
{
    if (m_Runner == nullptr)
        m_Runner = std::make_unique<AssetTaskRunner>();
    m_Runner->AddTask(std::move(task));
}

void AssetManager::QueueCleanup()
{
    AddTask(std::make_shared<UnusedAssetsCleanupTask>());
}

int AssetManager::LuaSetDependencies(lua_State* L)
{
    if (lua_gettop(L) != 3)
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    std::vector<std::string> names;
    if (lua_istable(L, 3))
    {
        lua_pushnil(L);
        while (lua_next(L, 3) != 0)
        {
            size_t itemLength = 0;
            // The value's text without changing the key the iterator needs.
            lua_pushvalue(L, -1);
            const char* item = lua_tolstring(L, -1, &itemLength);
            if (item != nullptr)
                names.emplace_back(item, itemLength);
            lua_pop(L, 2);
        }
    }
    Instance().SetDependencies(std::string(name, length), names);
    lua_pushboolean(L, 1);
    return 1;
}
} // namespace VelmoGame
