#pragma once
// An asset bundle: the object (local id 1 of a bundle's main serialized file) that describes what the
// bundle holds, and, once loaded, the archive it came from.
//
// Stored form, after the named-object part (the bundle's name):
//   "m_PreloadTable"  vector of PPtr<Object>: every object an asset or a scene needs loaded, in runs
//   "m_Container"     vector of pair (asset path, AssetInfo), sorted by path; sub-assets share a path
//   "m_MainAsset"     AssetInfo
//   "m_Dependencies"  vector of string: names of the bundles this one needs
//   "m_IsStreamedSceneAssetBundle" bool, "m_PathFlags" int (bit 0: names keep their case), aligned
//   "m_Scenes"        vector of AssetBundleScene (scene path, level file entry name)
// AssetInfo is {"preloadIndex" int, "preloadSize" int, "asset" PPtr<Object>}: the run of the preload
// table that the asset needs, and the asset.
//
// Name look-up (Contains, LoadAsset): the name with backslashes turned into "/" and, unless the bundle
// keeps the case of its names, lower-cased; found among the asset paths, or, for a name without "/",
// among the paths' file names, then among the file names without extension.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

class ArchiveStorageReader;

// The look-up form of a bundle, asset or scene name: backslashes become "/", and ASCII letters are
// lower-cased unless keepCase.
core::string NormalizeAssetBundleName(std::string_view name, bool keepCase);

struct AssetInfo
{
    VELMO_DECLARE_SERIALIZE(AssetInfo)
    static constexpr size_t kMinByteSize = 4 + 4 + 12;

    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;
};

struct AssetBundleScene
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(AssetBundleScene)
    static constexpr size_t kMinByteSize = 8;

    core::string path;
    // The name of the archive entry that holds the scene's level file.
    core::string levelFile;
};

class AssetBundle : public NamedObject
{
    VELMO_DECLARE_OBJECT(AssetBundle, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    typedef std::pair<core::string, AssetInfo> ContainerEntry;
    // Bit of m_PathFlags.
    static constexpr int32_t kKeepsNameCase = 1;

    AssetBundle(MemLabelId label, ObjectCreationMode mode);
    ~AssetBundle() override;
    bool ExcludedFromReferenceScan() const override { return true; }
    // Sorts the container and builds the name tables.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The look-up form of a name: backslashes become "/", and it is lower-cased unless the bundle keeps
    // the case of its names.
    core::string NormalizeName(std::string_view name) const;
    // Indices into the container of the entries that the name finds (by the look-up rules above).
    void GetPathRange(std::string_view name, dynamic_array<size_t>& entries) const;
    bool Contains(std::string_view name) const;
    // The container entries whose path equals the (already normalized) path.
    std::pair<size_t, size_t> FindContainerEntries(std::string_view path) const;
    // Each asset path once, in order.
    void GetAllAssetNames(std::vector<core::string>& names) const;
    void GetAllScenePaths(std::vector<core::string>& paths) const;
    // The preload-table ids of a container entry's run (the run is clipped to the table).
    void GetPreloadRun(const AssetInfo& info, dynamic_array<int>& instanceIDs) const;

    // The first object of the named entries of the type (or a subclass), loaded when needed; null when
    // none.
    Object* LoadAsset(std::string_view name, const RuntimeTypeRecord* type);
    // Appends every such object of the named entries (of every entry for an empty name).
    void LoadAssetWithSubAssets(std::string_view name, const RuntimeTypeRecord* type, dynamic_array<Object*>& objects);
    // The main asset, loaded on demand.
    Object* GetMainAsset();

    bool IsStreamedSceneAssetBundle() const { return m_IsStreamedSceneAssetBundle; }
    bool KeepsNameCase() const { return (m_PathFlags & kKeepsNameCase) != 0; }

    // Stored fields.
    dynamic_array<PPtr<Object>> m_PreloadTable;
    std::vector<ContainerEntry> m_Container;
    AssetInfo m_MainAsset;
    std::vector<core::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;
    int32_t m_PathFlags;
    std::vector<AssetBundleScene> m_Scenes;

    // Run-time fields, set by the bundle load (Runtime/AssetBundles/AssetBundleLoadOperation.h).
    // The mounted archive (one reference; null once unloaded).
    ArchiveStorageReader* m_StorageReader;
    // The bundle file's path; empty for bundles loaded from memory.
    core::string m_FilePath;
    // Never set: nothing in this player loads bundles from a download cache.
    bool m_CameFromCache;

  private:
    // (key, container index), sorted by key: file names, and file names without extension.
    typedef std::vector<std::pair<core::string, size_t>> NameTable;
    void BuildNameTables();
    static void FindInTable(const NameTable& table, std::string_view key, dynamic_array<size_t>& entries);
    void LoadEntryObjects(const AssetInfo& info);
    // The loaded assets of the entries that are of the type (or a subclass), up to maxCount of them.
    void LoadMatching(const dynamic_array<size_t>& entries, const RuntimeTypeRecord* type, size_t maxCount,
                      dynamic_array<Object*>& objects);

    NameTable m_FileNames;
    NameTable m_FileNamesWithoutExtension;
};
