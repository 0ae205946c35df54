#include "Managed/Game/Assets/AssetOperations.h"
#include "Managed/Game/Assets/AssetManager.h"
#include "Managed/Game/Assets/BundleEntry.h"
#include "Managed/Game/Download/DownloadManager.h"
#include "Modules/VelmoWebRequest/Public/VelmoWebRequest.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Logging/LogAssert.h"

namespace VelmoGame
{
// Low-level operations.

BundleFetchOp::~BundleFetchOp()
{
    if (m_ListenerId != 0 && DownloadManager::Exists())
        DownloadManager::Instance().RemoveListener(m_ListenerId);
}

void BundleFetchOp::Begin()
{
    m_Done = false;
    DownloadManager& downloads = DownloadManager::Instance();
    if (m_ListenerId == 0)
        m_ListenerId = downloads.AddListener([this](const std::string& name, const std::string& url,
                                                    bool success) { OnFileDownloaded(name, url, success); });
    if (!downloads.DownloadNow(m_Entry->Name()))
        m_Done = true;
}

void BundleFetchOp::OnFileDownloaded(const std::string& name, const std::string&, bool)
{
    if (name != m_Entry->Name())
        return;
    m_Done = true;
    if (m_ListenerId != 0)
        DownloadManager::Instance().RemoveListener(std::exchange(m_ListenerId, 0));
}

BundleFileOperation::BundleFileOperation(BundleEntry& entry)
    : m_Entry(&entry), m_UseResources(entry.UsesResources())
{
}

void BundleFileOperation::Begin()
{
    if (m_Request == nullptr && !m_UseResources)
        m_Request = m_Entry->StartLoad();
}

bool BundleFileOperation::IsDone()
{
    return m_Request == nullptr || m_Request->IsDone();
}

void AssetOperation::Begin()
{
    m_Request = m_Entry->LoadAssetAsync(m_AssetName);
}

bool AssetOperation::IsDone()
{
    return m_Request == nullptr || m_Request->IsDone();
}

SceneOperation::SceneOperation(BundleEntry& entry, std::string sceneName)
    : m_Entry(&entry), m_SceneName(std::move(sceneName)), m_UseResources(entry.UsesResources())
{
}

void SceneOperation::Begin()
{
    std::string path;
    if (!m_Entry->ScenePath(m_SceneName, path))
    {
        ErrorString(("The bundle name \"" + m_Entry->Name() + "\" has no \"" + BundleEntry::kSeparator +
                     "\": no scene path for \"" + m_SceneName + "\"")
                        .c_str());
        return;
    }
    if (path.empty())
        return;
    m_Operation = ContentEngine::LoadSceneAdditive(m_UseResources ? path + BundleEntry::kSceneSuffix : path);
    m_Path = m_UseResources ? path + BundleEntry::kSceneSuffix : path;
}

bool SceneOperation::IsDone()
{
    return !m_Operation.IsSet() || m_Operation.IsDone();
}

bool SceneOperation::IsSceneLoaded() const
{
    return !m_Path.empty() && ContentEngine::IsSceneLoaded(m_Path);
}

WebResourceOperation::WebResourceOperation(WebResourceEntry& entry) : m_Entry(&entry)
{
}

WebResourceOperation::~WebResourceOperation() = default;

void WebResourceOperation::Begin()
{
    if (m_Www == nullptr && !m_Entry->Url().empty())
        m_Www = std::make_unique<VelmoWeb::WwwRequest>(m_Entry->Url());
}

bool WebResourceOperation::IsDone()
{
    return m_Www == nullptr || m_Www->IsDone();
}

bool WebResourceOperation::Succeeded() const
{
    if (m_Www == nullptr || !m_Www->IsDone())
        return false;
    const std::optional<std::string> error = m_Www->Error();
    return !error.has_value() || error->empty();
}

std::string WebResourceOperation::GetText() const
{
    return Succeeded() ? m_Www->Text() : std::string();
}

void WebResourceOperation::WaitForCompletion() const
{
    if (m_Www != nullptr)
        m_Www->WaitForCompletion();
}

void WebResourceOperation::Dispose()
{
    if (m_Www != nullptr)
    {
        m_Www->Dispose();
        m_Www.reset();
    }
}

void BundleUnloadOperation::Begin()
{
    m_Entry->TryUnload();
    // One that found the bundle referenced again or still loading unloaded nothing: it is dropped, so
    // the entry's next unload task begins a new one (a successful unload dropped it already).
    m_Entry->DropOperation(kKey, this);
}

SceneUnloadOperation::SceneUnloadOperation(BundleEntry& entry, std::string sceneName)
    : m_Entry(&entry), m_SceneName(std::move(sceneName)), m_UseResources(entry.UsesResources())
{
}

void SceneUnloadOperation::Begin()
{
    std::string path;
    if (!m_Entry->ScenePath(m_SceneName, path))
    {
        ErrorString(("The bundle name \"" + m_Entry->Name() + "\" has no \"" + BundleEntry::kSeparator +
                     "\": no scene to unload for \"" + m_SceneName + "\"")
                        .c_str());
        return;
    }
    if (path.empty())
        return;
    m_Operation = ContentEngine::UnloadScene(m_UseResources ? path + BundleEntry::kSceneSuffix : path);
}

void WebResourceUnloadOperation::Begin()
{
    m_Entry->TryUnload();
    // As with bundles: one that unloaded nothing is not kept.
    m_Entry->DropUnloadOperation();
}

// Tasks.

bool BundleFetchWaitTask::Start()
{
    m_Operation = m_Entry->GetOrCreateFetchOperation();
    m_Stopwatch.Restart();
    return true;
}

bool BundleFetchWaitTask::IsDone()
{
    return (m_Operation != nullptr && m_Operation->IsDone()) ||
           m_Stopwatch.ElapsedMilliseconds() > kTimeoutMilliseconds - 1;
}

void BundleFetchWaitTask::OnFinished()
{
    m_Entry->MarkReady();
}

void BundleFetchWaitTask::OnRemoved()
{
    m_Entry = nullptr;
    m_Operation.reset();
}

bool BundleLoadOperation::Start()
{
    if (!m_Entry->IsReady())
        return false;
    m_Operation = m_Entry->GetOrCreateFileOperation();
    return true;
}

bool BundleLoadOperation::IsDone()
{
    return m_Operation == nullptr || m_Operation->IsDone();
}

void BundleLoadOperation::OnFinished()
{
    m_Entry->OnLoaded();
}

void BundleLoadOperation::OnRemoved()
{
    m_Entry = nullptr;
    m_Operation.reset();
}

bool AssetLoadOperation::Start()
{
    if (!m_Entry->IsLoaded() || !m_Entry->AreDependenciesLoaded())
        return false;
    m_Operation = m_Entry->GetOrCreateAssetOperation(m_Request->AssetName);
    return true;
}

bool AssetLoadOperation::IsDone()
{
    return m_Operation == nullptr || m_Operation->IsDone();
}

void AssetLoadOperation::OnFinished()
{
    if (m_Finished)
        return;
    m_Finished = true;
    m_Entry->CompleteAsset(m_Request->AssetName);
    m_Request->Complete(m_Entry->HasAsset(m_Request->AssetName));
}

void AssetLoadOperation::OnRemoved()
{
    m_Entry = nullptr;
    m_Request.reset();
    m_Operation.reset();
}

bool AssetLoadOperation::IsValid() const
{
    const bool loaded = m_Entry->IsLoaded();
    const bool dependencies = m_Entry->AreDependenciesLoaded();
    if (loaded && dependencies)
        return true;
    LogString(("Asset load of \"" + m_Request->AssetName + "\" from \"" + m_Entry->Name() +
               "\" dropped: bundle loaded " + (loaded ? "yes" : "no") + ", dependencies loaded " +
               (dependencies ? "yes" : "no") + ", asset present " +
               (m_Entry->HasAsset(m_Request->AssetName) ? "yes" : "no"))
                  .c_str());
    const_cast<AssetLoadOperation*>(this)->OnFinished();
    return false;
}

bool SceneLoadOperation::Start()
{
    if (!m_Entry->IsLoaded() || !m_Entry->AreDependenciesLoaded())
        return false;
    m_Operation = m_Entry->GetOrCreateSceneOperation(m_Request->AssetName);
    return true;
}

bool SceneLoadOperation::IsDone()
{
    return m_Operation == nullptr || m_Operation->IsDone();
}

void SceneLoadOperation::OnFinished()
{
    m_Request->Complete(m_Operation != nullptr && m_Operation->IsSceneLoaded());
}

void SceneLoadOperation::OnRemoved()
{
    m_Entry = nullptr;
    m_Request.reset();
    m_Operation.reset();
}

bool WebRequestOperation::Start()
{
    m_Operation = m_Entry->GetOperation();
    return true;
}

bool WebRequestOperation::IsDone()
{
    return m_Operation == nullptr || m_Operation->IsDone();
}

void WebRequestOperation::OnFinished()
{
    m_Entry->SetLoaded();
    m_Request->Complete(m_Operation != nullptr && m_Operation->Succeeded());
}

void WebRequestOperation::OnRemoved()
{
    m_Entry = nullptr;
    m_Request.reset();
    m_Operation.reset();
}

bool BundleUnloadTask::Start()
{
    m_Operation = m_Entry->GetOrCreateUnloadOperation();
    return true;
}

void BundleUnloadTask::OnRemoved()
{
    m_Entry = nullptr;
    m_Operation.reset();
}

bool SceneUnloadTask::Start()
{
    m_Operation = m_Entry->GetOrCreateSceneUnloadOperation(m_SceneName);
    return true;
}

void SceneUnloadTask::OnRemoved()
{
    m_Entry = nullptr;
    m_SceneName.clear();
    m_Operation.reset();
}

bool WebResourceUnloadTask::Start()
{
    m_Operation = m_Entry->GetUnloadOperation();
    return true;
}

void WebResourceUnloadTask::OnRemoved()
{
    m_Entry = nullptr;
    m_Operation.reset();
}

void WebResourceUnloadTask::Queue(WebResourceEntry& entry)
{
    AssetManager::Instance().AddTask(std::make_shared<WebResourceUnloadTask>(entry));
}

bool UnusedAssetsCleanupTask::Start()
{
    m_Operation = std::make_shared<UnloadUnusedAssetsOperation>();
    m_Operation->Begin();
    return true;
}
} // namespace VelmoGame
