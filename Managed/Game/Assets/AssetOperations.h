#pragma once
// The operations and tasks of loading and unloading game content. Low-level operations
// (ContentOperation) are shared per bundle entry and kind: opening the bundle file, loading an asset or a
// scene, fetching a web resource, unloading. Request-level operations are tasks of the asset manager's
// runner: they wait for their bundle and its dependencies, take the shared operation, and complete the
// caller's request. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include "Managed/Game/Assets/AssetTaskRunner.h"
#include "Managed/Game/Assets/ContentEngine.h"

namespace VelmoWeb
{
class WwwRequest;
}

namespace VelmoGame
{
class AssetRequest;
class BundleEntry;
class WebResourceEntry;

// Asks the download manager for the entry's file now; done when the manager reports the file (whether or
// not it succeeded), or at once when the manager has no pending file of that name.
class BundleFetchOp : public ContentOperation
{
  public:
    static constexpr const char* kKey = "fetch";
    explicit BundleFetchOp(BundleEntry& entry) : m_Entry(&entry) {}
    ~BundleFetchOp() override;
    void Begin() override;
    bool IsDone() override { return m_Done; }
    void OnFileDownloaded(const std::string& name, const std::string& url, bool success);

  private:
    BundleEntry* m_Entry;
    bool m_Done = false;
    int m_ListenerId = 0;
};

// Opens the bundle file (nothing in resources mode).
class BundleFileOperation : public ContentOperation
{
  public:
    static constexpr const char* kKey = "file";
    explicit BundleFileOperation(BundleEntry& entry);
    void Begin() override;
    bool IsDone() override;

  private:
    BundleEntry* m_Entry;
    bool m_UseResources;
    BundleLoadRequest* m_Request = nullptr;
};

class AssetOperation : public ContentOperation
{
  public:
    AssetOperation(BundleEntry& entry, std::string assetName)
        : m_Entry(&entry), m_AssetName(std::move(assetName))
    {
    }
    void Begin() override;
    bool IsDone() override;

  private:
    BundleEntry* m_Entry;
    std::string m_AssetName;
    std::shared_ptr<AssetLoadRequest> m_Request;
};

// One per bundle entry: a second scene request of the entry shares the first one's operation.
class SceneOperation : public ContentOperation
{
  public:
    static constexpr const char* kKey = "scene";
    SceneOperation(BundleEntry& entry, std::string sceneName);
    void Begin() override;
    bool IsDone() override;
    bool IsSceneLoaded() const;
    const std::string& LoadedPath() const { return m_Path; }

  private:
    BundleEntry* m_Entry;
    std::string m_SceneName;
    bool m_UseResources;
    EngineOperation m_Operation;
    std::string m_Path;
};

// Fetches a file of the read-only data folder through the web request.
class WebResourceOperation : public ContentOperation
{
  public:
    explicit WebResourceOperation(WebResourceEntry& entry);
    ~WebResourceOperation() override;
    void Begin() override;
    bool IsDone() override;
    bool Succeeded() const;
    // The body when it succeeded, else empty.
    std::string GetText() const;
    // No image decoding in this player: null.
    Object* GetTexture() const { return nullptr; }
    // Aborts and releases the request.
    void Dispose();
    bool HasRequest() const { return m_Www != nullptr; }
    // Blocks until the request is done (tests and tools).
    void WaitForCompletion() const;

  private:
    WebResourceEntry* m_Entry;
    std::unique_ptr<VelmoWeb::WwwRequest> m_Www;
};

class BundleUnloadOperation : public ContentOperation
{
  public:
    static constexpr const char* kKey = "unload";
    explicit BundleUnloadOperation(BundleEntry& entry) : m_Entry(&entry) {}
    void Begin() override;
    bool IsDone() override { return true; }

  private:
    BundleEntry* m_Entry;
};

class SceneUnloadOperation : public ContentOperation
{
  public:
    static constexpr const char* kKey = "scene-unload";
    SceneUnloadOperation(BundleEntry& entry, std::string sceneName);
    void Begin() override;
    bool IsDone() override { return !m_Operation.IsSet() || m_Operation.IsDone(); }
    bool Started() const { return m_Operation.IsSet(); }

  private:
    BundleEntry* m_Entry;
    std::string m_SceneName;
    bool m_UseResources;
    EngineOperation m_Operation;
};

class WebResourceUnloadOperation : public ContentOperation
{
  public:
    explicit WebResourceUnloadOperation(WebResourceEntry& entry) : m_Entry(&entry) {}
    void Begin() override;
    bool IsDone() override { return true; }

  private:
    WebResourceEntry* m_Entry;
};

class UnloadUnusedAssetsOperation : public ContentOperation
{
  public:
    void Begin() override { m_Operation = ContentEngine::UnloadUnusedAssets(); }
    bool IsDone() override { return !m_Operation.IsSet() || m_Operation.IsDone(); }

  private:
    EngineOperation m_Operation;
};

// Tasks.

// Waits for the bundle's download: done when the fetch operation is, or after 5000 ms of the engine
// clock; then the entry is ready.
class BundleFetchWaitTask : public AssetTask
{
  public:
    static constexpr int64_t kTimeoutMilliseconds = 5000;
    explicit BundleFetchWaitTask(BundleEntry& entry) : m_Entry(&entry) {}
    bool Start() override;
    bool IsDone() override;
    void OnFinished() override;
    void OnRemoved() override;
    int32_t Group() const override { return 1; }

  private:
    BundleEntry* m_Entry;
    std::shared_ptr<BundleFetchOp> m_Operation;
    EngineStopwatch m_Stopwatch;
};

class BundleLoadOperation : public AssetTask
{
  public:
    explicit BundleLoadOperation(BundleEntry& entry) : m_Entry(&entry) {}
    bool Start() override;
    bool IsDone() override;
    void OnFinished() override;
    void OnRemoved() override;
    int32_t Group() const override { return 1; }

  private:
    BundleEntry* m_Entry;
    std::shared_ptr<BundleFileOperation> m_Operation;
};

class AssetLoadOperation : public AssetTask
{
  public:
    AssetLoadOperation(BundleEntry& entry, std::shared_ptr<AssetRequest> request)
        : m_Entry(&entry), m_Request(std::move(request))
    {
    }
    bool Start() override;
    bool IsDone() override;
    void OnFinished() override;
    void OnRemoved() override;
    int32_t Group() const override { return 1; }
    // False (logged) when the bundle or a dependency is not loaded: the request completes failed.
    bool IsValid() const override;

  private:
    BundleEntry* m_Entry;
    std::shared_ptr<AssetRequest> m_Request;
    std::shared_ptr<AssetOperation> m_Operation;
    // IsValid finishes the request once.
    mutable bool m_Finished = false;
};

class SceneLoadOperation : public AssetTask
{
  public:
    SceneLoadOperation(BundleEntry& entry, std::shared_ptr<AssetRequest> request)
        : m_Entry(&entry), m_Request(std::move(request))
    {
    }
    bool Start() override;
    bool IsDone() override;
    void OnFinished() override;
    void OnRemoved() override;
    int32_t Group() const override { return 1; }

  private:
    BundleEntry* m_Entry;
    std::shared_ptr<AssetRequest> m_Request;
    std::shared_ptr<SceneOperation> m_Operation;
};

class WebRequestOperation : public AssetTask
{
  public:
    WebRequestOperation(WebResourceEntry& entry, std::shared_ptr<AssetRequest> request)
        : m_Entry(&entry), m_Request(std::move(request))
    {
    }
    bool Start() override;
    bool IsDone() override;
    void OnFinished() override;
    void OnRemoved() override;
    int32_t Group() const override { return 1; }

  private:
    WebResourceEntry* m_Entry;
    std::shared_ptr<AssetRequest> m_Request;
    std::shared_ptr<WebResourceOperation> m_Operation;
};

class BundleUnloadTask : public AssetTask
{
  public:
    explicit BundleUnloadTask(BundleEntry& entry) : m_Entry(&entry) {}
    bool Start() override;
    bool IsDone() override { return true; }
    void OnRemoved() override;
    int32_t Group() const override { return 2; }

  private:
    BundleEntry* m_Entry;
    std::shared_ptr<BundleUnloadOperation> m_Operation;
};

class SceneUnloadTask : public AssetTask
{
  public:
    SceneUnloadTask(BundleEntry& entry, std::string sceneName)
        : m_Entry(&entry), m_SceneName(std::move(sceneName))
    {
    }
    bool Start() override;
    bool IsDone() override { return m_Operation == nullptr || m_Operation->IsDone(); }
    void OnRemoved() override;
    int32_t Group() const override { return 2; }

  private:
    BundleEntry* m_Entry;
    std::string m_SceneName;
    std::shared_ptr<SceneUnloadOperation> m_Operation;
};

class WebResourceUnloadTask : public AssetTask
{
  public:
    explicit WebResourceUnloadTask(WebResourceEntry& entry) : m_Entry(&entry) {}
    bool Start() override;
    bool IsDone() override { return true; }
    void OnRemoved() override;
    int32_t Group() const override { return 2; }
    // Adds an unload task for the entry to the asset manager's runner.
    static void Queue(WebResourceEntry& entry);

  private:
    WebResourceEntry* m_Entry;
    std::shared_ptr<WebResourceUnloadOperation> m_Operation;
};

// Unloads unused engine assets once every task before it is gone.
class UnusedAssetsCleanupTask : public AssetTask
{
  public:
    bool Start() override;
    bool IsDone() override { return m_Operation == nullptr || m_Operation->IsDone(); }
    void OnRemoved() override { m_Operation.reset(); }
    int32_t Group() const override { return 3; }
    bool WaitsForPrevious() const override { return true; }

  private:
    std::shared_ptr<UnloadUnusedAssetsOperation> m_Operation;
};
} // namespace VelmoGame
