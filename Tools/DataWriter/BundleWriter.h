#pragma once
// The data writer's bundle builder: an archive whose first entry, the main serialized file, holds the
// AssetBundle object (local id 1) and the assets, whose further serialized entries hold the level files of
// a scene bundle, and whose other entries hold raw bytes (texture and sound data: "<main>.stream",
// "<main>.sound"). The bundle's directory is "B" followed by 32 hex digits of a hash of the bundle name, so
// its files are "archive:/<directory>/<entry name>".
//
// The AssetBundle object gets a container entry per asset path (lower-cased unless the bundle keeps the
// case of its names; sub-assets share their path) and per scene path, each with its run of the preload
// table: the objects the asset or scene needs, found by following references from its objects. The same
// input gives the same bytes.
#include <string>
#include <string_view>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"

class Object;
class SerializedWriteSession;

// One text asset of a bundle: its asset path and its bytes.
struct TextAssetSource
{
    std::string assetPath;
    std::string bytes;
};

struct BundleWriteOptions
{
    ArchiveWriterOptions archive;
    bool keepNameCase = false;
    bool typeTrees = true;
};

class BundleWriter
{
  public:
    BundleWriter(SerializedWriteSession& session, const char* bundleName,
                 const BundleWriteOptions& options = BundleWriteOptions());

    const core::string& GetDirectoryName() const { return m_Directory; }
    // "archive:/<directory>/<directory>": the main serialized file.
    const core::string& GetMainFilePath() const { return m_MainFile; }
    static core::string MakeDirectoryName(const char* bundleName);

    // An asset: its path, the object the path names, and every object stored with it (the named object
    // among them). Another asset of the same path is a sub-asset.
    void AddAsset(const char* assetPath, Object& asset, const std::vector<Object*>& objects);
    void SetMainAsset(Object& asset) { m_MainAsset = &asset; }
    void AddDependency(const char* bundleName) { m_Dependencies.emplace_back(bundleName); }
    // A scene: its objects go into a level entry of their own; the bundle becomes a streamed-scene bundle.
    void AddScene(const char* scenePath, const std::vector<Object*>& objects);
    // Raw bytes under an entry named directory + suffix (".stream", ".sound"); its "archive:/" path.
    core::string AddDataEntry(const char* suffix, std::string_view bytes);

    // The whole file (with the archive options' prefix). False, logged, when a file cannot be written.
    bool Write(std::vector<uint8_t>& out);
    bool WriteFile(const std::string& path);
    // After Write: the CRC-32 of the archive's expanded data (what a loader is given to check it).
    uint32_t GetDataCrc() const { return m_DataCrc; }

  private:
    struct Asset
    {
        core::string path;
        Object* asset;
        std::vector<Object*> objects;
    };
    struct Scene
    {
        core::string path;
        core::string entry;
        std::vector<Object*> objects;
    };
    struct DataEntry
    {
        core::string name;
        std::string bytes;
    };

    core::string NormalizePath(const char* path) const;

    SerializedWriteSession& m_Session;
    core::string m_Name;
    core::string m_Directory;
    core::string m_MainFile;
    BundleWriteOptions m_Options;
    std::vector<Asset> m_Assets;
    std::vector<Scene> m_Scenes;
    std::vector<DataEntry> m_DataEntries;
    std::vector<core::string> m_Dependencies;
    Object* m_MainAsset = nullptr;
    // Local ids of the main file's assets (1 is the bundle object's).
    int64_t m_NextLocalID = 2;
    uint32_t m_DataCrc = 0;
};

// A bundle of text assets (each named after its path's file name without extension; the first is the
// main asset), written to a file. False, logged, when it cannot be written.
bool WriteTextAssetBundle(const std::string& path, const char* bundleName, const BundleWriteOptions& options,
                          const std::vector<TextAssetSource>& assets);
