#pragma once
// The asset manager's record of one asset bundle: its dependencies, its references, the engine bundle once
// opened, the assets loaded from it, and at most one operation of each kind (one asset operation per
// asset name). It queues the download-wait, load and unload tasks the asset manager runs, and unloads
// itself when the last reference goes. In resources mode it loads from the engine's resources folder
// instead of bundle files. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "Managed/Game/Assets/AssetTaskRunner.h"
#include "Managed/Game/Assets/ContentEngine.h"

namespace VelmoGame
{
class AssetRequest;

class BundleEntry
{
  public:
    // Every bundle file starts with this text; the bundle's data begin at its length.
    static constexpr const char* kHeaderText = "VELMO-GAME-CONTENT-BUNDLE 1\n";
    static constexpr uint64_t kDataOffset = std::char_traits<char>::length(kHeaderText);
    // Resources mode: the part of the bundle name from the last separator on, the infix and the asset or
    // scene name make the resource path; scenes live under the prefix and end in the suffix.
    static constexpr const char* kSeparator = "bundles/";
    static constexpr const char* kInfix = "/";
    static constexpr const char* kScenesPrefix = "Assets/Resources/";
    static constexpr const char* kSceneSuffix = ".velmo";

    enum State : int32_t
    {
        kNotLoaded = 0,
        kQueued = 1,
        kLoaded = 2,
    };

    BundleEntry(std::string name, bool useResources);

    const std::string& Name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    int32_t GetState() const { return m_State; }
    void SetState(int32_t state) { m_State = state; }
    bool IsLoaded() const { return m_State == kLoaded; }
    bool IsReady() const { return m_Ready; }
    bool UsesResources() const { return m_UseResources; }
    int32_t RefCount() const { return m_RefCount; }
    // The live engine bundle, or null.
    AssetBundle* Bundle() const;
    int BundleID() const { return m_BundleID; }
    void SetBundleID(int bundleID) { m_BundleID = bundleID; }
    bool AreDependenciesLoaded() const;
    bool HasAsset(const std::string& assetName) const;
    // The live cached asset, or null.
    Object* GetAsset(const std::string& assetName) const;
    const std::vector<BundleEntry*>& Dependencies() const { return m_Dependencies; }
    static int32_t LoadedCount() { return s_LoadedCount; }

    // Appends the asset manager's entry of each name (made when missing).
    void SetDependencies(const std::vector<std::string>& names);
    void AddRef();
    // The last reference queues an unload task, then releases the dependencies.
    void Release();
    void MarkReady() { m_Ready = true; }
    void SetReady(bool ready) { m_Ready = ready; }

    // The operation registered under the key, or null.
    std::shared_ptr<ContentOperation> GetOperation(const std::string& key) const;
    // The registered operation of the kind; else a new one, registered, then begun (the fetch operation
    // alone is begun before it is registered).
    std::shared_ptr<class BundleFetchOp> GetOrCreateFetchOperation();
    std::shared_ptr<class BundleFileOperation> GetOrCreateFileOperation();
    std::shared_ptr<class BundleUnloadOperation> GetOrCreateUnloadOperation();
    std::shared_ptr<class SceneOperation> GetOrCreateSceneOperation(const std::string& sceneName);
    std::shared_ptr<class SceneUnloadOperation> GetOrCreateSceneUnloadOperation(const std::string& sceneName);
    std::shared_ptr<class AssetOperation> GetOrCreateAssetOperation(const std::string& assetName);
    // Drops the registration of the operation under the key (when that operation is the one held).
    void DropOperation(const std::string& key, const ContentOperation* operation);
    size_t OperationCount() const { return m_Operations.size() + m_AssetOperations.size(); }

    // The asynchronous open of the bundle file (the file index's path, at the header offset); null in
    // resources mode.
    BundleLoadRequest* StartLoad();
    // Blocks until a started open is done (tests and tools).
    void WaitForLoad()
    {
        if (m_LoadRequest != nullptr)
            m_LoadRequest->WaitForCompletion();
    }
    void OnLoaded();
    std::shared_ptr<AssetLoadRequest> LoadAssetAsync(const std::string& assetName);
    void CompleteAsset(const std::string& assetName);
    // The scene path of the name: resources mode builds it; bundle mode takes the bundle's first scene.
    // Empty when there is none; false when the name lacks the separator in resources mode.
    bool ScenePath(const std::string& sceneName, std::string& path) const;
    EngineOperation LoadSceneAsync(const std::string& sceneName);
    EngineOperation UnloadSceneAsync(const std::string& sceneName);
    // Unloads when loaded and unreferenced; false while it is loading.
    bool TryUnload();
    void Unload();
    // The end of the game: a started open is waited for, and the engine bundle it opened is unloaded with
    // its objects whatever the references, so that a later launch opens the file afresh.
    void Close();

    void Queue(const std::shared_ptr<AssetRequest>& request, bool checkDownload);
    void QueueScene(const std::shared_ptr<AssetRequest>& request, bool checkDownload);
    // Dependencies first (a cycle is refused: the back edge is logged and not followed), then this entry's
    // download wait (when it must be fetched first) and load.
    void EnsureQueued(bool checkDownload);

    // The resources-mode path of a name: the tail of the bundle name from the last separator, the infix
    // and the name; false when the bundle name lacks the separator.
    static bool ResourcePath(const std::string& bundleName, const std::string& name, std::string& path);
    static void ResetLoadedCount() { s_LoadedCount = 0; }

  private:
    // The registered operation under the key, or a new one made, registered and begun.
    template <class Operation, class... Arguments>
    std::shared_ptr<Operation> GetOrCreate(const char* key, Arguments&&... arguments);

    std::string m_Name;
    int32_t m_State = kNotLoaded;
    int32_t m_RefCount = 0;
    bool m_UseResources;
    bool m_Ready = false;
    bool m_Visiting = false;
    std::vector<BundleEntry*> m_Dependencies;
    int m_BundleID = 0;
    std::unique_ptr<BundleLoadRequest> m_LoadRequest;
    std::map<std::string, int> m_Assets;
    std::map<std::string, std::shared_ptr<AssetLoadRequest>> m_AssetRequests;
    std::map<std::string, std::shared_ptr<ContentOperation>> m_Operations;
    std::map<std::string, std::shared_ptr<ContentOperation>> m_AssetOperations;
    static inline int32_t s_LoadedCount = 0;
};
} // namespace VelmoGame
