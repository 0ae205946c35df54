#pragma once
// The game's entry point for content in asset bundles and in the read-only data folder. Scripts ask it to
// load an asset or a scene of a named bundle, or to fetch a file of the data folder; each call answers a
// request id at once. Tasks on its runner (stepped each frame) do the work; a completed request's id is
// queued, scripts poll the completed ids, read the loaded objects and release the ids. Releasing drops the
// references that keep bundles and files loaded, so unheld bundles unload themselves. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "Managed/Game/Assets/AssetOperations.h"
#include "Managed/Game/Assets/AssetTaskRunner.h"
#include "Managed/Game/Assets/BundleEntry.h"
#include "Managed/Game/Startup/Singleton.h"
#include "Runtime/BaseClasses/Object.h"

struct lua_State;

namespace VelmoGame
{
class WebResourceEntry;

// One request of a caller: pooled, so a record taken from the pool gets a new id and the fields of its
// kind rewritten.
class AssetRequest
{
  public:
    enum Kind : int32_t
    {
        kAsset = 0,
        kScene = 1,
        kWebResource = 2,
    };
    using Callback = std::function<void(AssetRequest&)>;

    int32_t Kind = kAsset;
    int32_t Id = 0;
    std::string AssetName;
    BundleEntry* Bundle = nullptr;
    WebResourceEntry* Resource = nullptr;
    bool Pending = false;
    bool Succeeded = false;
    bool Released = false;
    Callback OnComplete;

    void Complete(bool succeeded);
    // Drops what the record holds: a scene's unload task, the bundle's or resource's reference.
    void Release();
};

// One file of the read-only data folder, fetched through a web request.
class WebResourceEntry
{
  public:
    enum State : int32_t
    {
        kIdle = 0,
        kLoading = 1,
        kLoaded = 2,
    };
    explicit WebResourceEntry(const std::string& fileName);

    // "file://" + the streaming-assets path joined with the file name; empty for an empty name.
    const std::string& Url() const { return m_Url; }
    int32_t RefCount() const { return m_RefCount; }
    int32_t GetState() const { return m_State; }
    void SetState(int32_t state) { m_State = state; }
    void SetLoaded() { m_State = kLoaded; }
    bool IsLoaded() const { return m_State == kLoaded; }
    bool IsIdle() const { return m_State == kIdle; }

    void AddRef() { ++m_RefCount; }
    // At 0 an unload task is queued.
    void Release();
    void QueueLoad(const std::shared_ptr<AssetRequest>& request);
    // Made for this resource and begun when there is none.
    std::shared_ptr<WebResourceOperation> GetOperation();
    const std::shared_ptr<WebResourceOperation>& Operation() const { return m_Operation; }
    std::shared_ptr<WebResourceUnloadOperation> GetUnloadOperation();
    void DropUnloadOperation() { m_UnloadOperation.reset(); }
    // Unloads when loaded and unreferenced; false while loading.
    bool TryUnload();
    void Unload();

    std::string* Text() { return m_HasText ? &m_Text : nullptr; }
    void SetText(std::string text)
    {
        m_Text = std::move(text);
        m_HasText = true;
    }
    int TextureID() const { return m_TextureID; }
    void SetTextureID(int id) { m_TextureID = id; }

  private:
    std::string m_Url;
    int32_t m_RefCount = 0;
    int32_t m_State = kIdle;
    std::shared_ptr<WebResourceOperation> m_Operation;
    std::shared_ptr<WebResourceUnloadOperation> m_UnloadOperation;
    int m_TextureID = 0;
    std::string m_Text;
    bool m_HasText = false;
};

class AssetManager : public Singleton<AssetManager>
{
  public:
    // The game configuration's switch of resources mode.
    static constexpr const char* kResourcesModeKey = "useResources";

    void Init();
    void Update();
    // Closes every bundle entry (their engine bundles unloaded with their objects).
    void Shutdown();

    int32_t LoadAsset(const std::string& bundleName, const std::string& assetName,
                      bool downloadFirst = false);
    int32_t LoadScene(const std::string& bundleName, const std::string& sceneName,
                      bool downloadFirst = false);
    int32_t LoadWebResource(const std::string& fileName);
    // The oldest completed id (ids freed meanwhile skipped), or 0 with succeeded false.
    int32_t PollCompleted(bool& succeeded);
    void Release(int32_t id);
    void OnRequestCompleted(AssetRequest& request);

    BundleEntry& GetOrCreateBundle(const std::string& bundleName);
    // Null when the name has no entry.
    BundleEntry* FindBundle(const std::string& bundleName) const;
    Object* GetAsset(const std::string& bundleName, const std::string& assetName);
    // The loaded asset of the name when it is of the type (or a subclass), else null.
    template <class T> T* GetAsset(const std::string& bundleName, const std::string& assetName)
    {
        return ObjectDynamicCast<T>(GetAsset(bundleName, assetName));
    }
    int32_t GetLoadedBundleCount() const { return BundleEntry::LoadedCount(); }
    WebResourceEntry& GetOrCreateWebResource(const std::string& fileName);
    // False when there is no text.
    bool GetWebResourceText(const std::string& fileName, std::string& text);
    Object* GetWebResourceTexture(const std::string& fileName);

    // The first list of a name wins.
    void SetDependencies(const std::string& bundleName, const std::vector<std::string>& names);
    const std::vector<std::string>* GetDependencies(const std::string& bundleName) const;
    void AddTask(std::shared_ptr<AssetTask> task);
    int32_t GetTaskCount() const { return m_Runner != nullptr ? m_Runner->Count() : 0; }
    void SetMaxRunningTasks(int32_t maximum) { AssetTask::SetMaxRunning(maximum); }
    void QueueCleanup();

    bool UsesResources() const { return m_UseResources; }
    void SetUseResources(bool useResources) { m_UseResources = useResources; }
    size_t PooledRequests() const { return m_Pool.size(); }
    size_t LiveRequests() const { return m_Requests.size(); }
    AssetTaskRunner* Runner() { return m_Runner.get(); }

    // Lua: (self, bundle name, table of names) -> true; a wrong argument count answers false.
    static int LuaSetDependencies(lua_State* L);

  private:
    friend class Singleton<AssetManager>;
    AssetManager() = default;

    std::shared_ptr<AssetRequest> NewRequest();
    int32_t StartBundleRequest(int32_t kind, const std::string& bundleName, const std::string& name,
                               bool downloadFirst);
    void Free(const std::shared_ptr<AssetRequest>& request);

    bool m_UseResources = false;
    std::unique_ptr<AssetTaskRunner> m_Runner;
    std::unordered_map<std::string, std::unique_ptr<BundleEntry>> m_Bundles;
    std::unordered_map<std::string, std::unique_ptr<WebResourceEntry>> m_WebResources;
    int32_t m_LastId = 0;
    std::unordered_map<int32_t, std::shared_ptr<AssetRequest>> m_Requests;
    std::deque<std::shared_ptr<AssetRequest>> m_Pool;
    std::deque<int32_t> m_Completed;
    std::unordered_map<std::string, std::vector<std::string>> m_Dependencies;
};
} // namespace VelmoGame
