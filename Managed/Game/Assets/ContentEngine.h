#pragma once
// The engine calls the asset manager's operations make: bundle files opened asynchronously at the header
// offset, assets loaded from a bundle or from the resources folder, scenes loaded additively and
// unloaded, bundles unloaded with their objects, and the unused-asset pass. Engine operations are held by
// counted references (EngineOperation); objects by instance id, so that a destroyed object reads as null.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AssetBundle;
class AsyncOperation;
class Object;

namespace VelmoGame
{
// One reference on an engine operation (released when the holder goes).
class EngineOperation
{
  public:
    EngineOperation() = default;
    // Takes over the creator's reference.
    explicit EngineOperation(AsyncOperation* operation) : m_Operation(operation) {}
    ~EngineOperation() { Reset(); }
    EngineOperation(EngineOperation&& other) noexcept : m_Operation(std::exchange(other.m_Operation, nullptr))
    {
    }
    EngineOperation& operator=(EngineOperation&& other) noexcept;
    EngineOperation(const EngineOperation&) = delete;
    EngineOperation& operator=(const EngineOperation&) = delete;

    void Reset();
    bool IsSet() const { return m_Operation != nullptr; }
    bool IsDone() const;
    AsyncOperation* Get() const { return m_Operation; }

  private:
    AsyncOperation* m_Operation = nullptr;
};

// A bundle file's asynchronous open.
class BundleLoadRequest
{
  public:
    BundleLoadRequest(const std::string& path, uint32_t crc, uint64_t offset);
    bool IsDone() const { return m_Operation.IsDone(); }
    // The bundle's instance id once done (0 when the open failed).
    int BundleID() const;
    // Blocks until the open is done: its background stage, then the preload manager's operations up to
    // it (tests and tools).
    void WaitForCompletion();

  private:
    EngineOperation m_Operation;
};

// An asset's load: from a bundle (asynchronous) or from the resources folder (complete at once).
class AssetLoadRequest
{
  public:
    enum class Source
    {
        kBundle,
        kResources,
    };
    Source GetSource() const { return m_Source; }
    bool IsDone() const;
    // The loaded asset, or null.
    Object* Asset();

    // The asynchronous load of a loaded bundle's asset by name.
    static std::shared_ptr<AssetLoadRequest> FromBundle(AssetBundle& bundle, const std::string& name);
    // The resources folder's object of the path (its first entry), loaded now.
    static std::shared_ptr<AssetLoadRequest> FromResources(const std::string& path);

  private:
    Source m_Source = Source::kBundle;
    EngineOperation m_Operation;
    int m_AssetID = 0;
};

namespace ContentEngine
{
// The live bundle of an id, or null.
AssetBundle* FindBundle(int bundleID);
Object* FindObject(int instanceID);
std::vector<std::string> ScenePaths(const AssetBundle& bundle);
// Unloads the bundle and every object loaded from it.
void UnloadBundle(int bundleID);
// The additive load of a scene by path, activation allowed (no operation when the path does not resolve;
// the reason is logged).
EngineOperation LoadSceneAdditive(const std::string& path);
// The asynchronous unload of the loaded scene of the path (no operation when none is loaded).
EngineOperation UnloadScene(const std::string& path);
// A scene of the path exists and is loaded.
bool IsSceneLoaded(const std::string& path);
EngineOperation UnloadUnusedAssets();
} // namespace ContentEngine
} // namespace VelmoGame
