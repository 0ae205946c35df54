#include "Tools/DataWriter/BundleWriter.h"
#include <algorithm>
#include <cstring>
#include <set>
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Transfer/PPtrRemapTransfer.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFormat.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

namespace
{
// Every object the objects reference, directly or through others, that the write session places (in
// discovery order, the objects themselves first).
class ReferenceCollector : public PPtrRemapTransfer::Functor
{
  public:
    explicit ReferenceCollector(SerializedWriteSession& session) : m_Session(session) {}

    std::vector<Object*> Collect(const std::vector<Object*>& roots)
    {
        std::vector<Object*> order;
        for (Object* root : roots)
            Visit(root, order);
        for (size_t i = 0; i < order.size(); ++i)
        {
            m_Found.clear();
            PPtrRemapTransfer walk(kNoTransferFlags, *this, false);
            order[i]->TransferRemapPPtr(walk);
            for (int instanceID : m_Found)
                Visit(FindLiveObject(instanceID), order);
        }
        return order;
    }

    int Remap(int instanceID, uint32_t) override
    {
        if (instanceID != 0)
            m_Found.push_back(instanceID);
        return instanceID;
    }

  private:
    void Visit(Object* object, std::vector<Object*>& order)
    {
        if (object != nullptr && m_Session.Find(object->GetInstanceID()) != nullptr && m_Seen.insert(object).second)
            order.push_back(object);
    }

    SerializedWriteSession& m_Session;
    std::set<Object*> m_Seen;
    std::vector<int> m_Found;
};

bool WriteSerialized(SerializedWriteSession& session, const core::string& path, const std::vector<Object*>& objects,
                     bool typeTrees, std::string& bytes)
{
    SerializedFileWriteOptions options;
    options.typeTrees = typeTrees;
    SerializedFileWriter writer(session, path, options);
    for (Object* object : objects)
    {
        const SerializedWriteSession::Location* location = session.Find(object->GetInstanceID());
        writer.AddObject(*object, location != nullptr ? location->localID : 0);
    }
    dynamic_array<uint8_t> data(kMemTempAlloc);
    if (!writer.Write(data))
        return false;
    bytes.assign(reinterpret_cast<const char*>(data.data()), data.size());
    return true;
}
} // namespace

core::string BundleWriter::MakeDirectoryName(const char* bundleName)
{
    uint64_t hash[2] = {0, 0};
    SpookyHash::Hash128(bundleName, std::strlen(bundleName), &hash[0], &hash[1]);
    return core::string("B") + Hash128ToString(Hash128(hash[0], hash[1]));
}

BundleWriter::BundleWriter(SerializedWriteSession& session, const char* bundleName, const BundleWriteOptions& options)
    : m_Session(session), m_Name(bundleName), m_Directory(MakeDirectoryName(bundleName)), m_Options(options)
{
    m_MainFile = AppendPathName(core::string(kArchivePathPrefix) + m_Directory, m_Directory);
}

core::string BundleWriter::NormalizePath(const char* path) const
{
    return core::string(NormalizeAssetBundleName(path, m_Options.keepNameCase).c_str());
}

void BundleWriter::AddAsset(const char* assetPath, Object& asset, const std::vector<Object*>& objects)
{
    for (Object* object : objects)
    {
        const SerializedWriteSession::Location* location = m_Session.Find(object->GetInstanceID());
        if (location == nullptr || location->path != m_MainFile)
            m_Session.Assign(object->GetInstanceID(), m_MainFile, m_NextLocalID++);
    }
    m_Assets.push_back(Asset{NormalizePath(assetPath), &asset, objects});
}

void BundleWriter::AddScene(const char* scenePath, const std::vector<Object*>& objects)
{
    const core::string entry = core::string("BuildPlayer-") + DeletePathNameExtension(GetLastPathNameComponent(scenePath));
    const core::string levelFile = AppendPathName(core::string(kArchivePathPrefix) + m_Directory, entry);
    for (size_t i = 0; i < objects.size(); ++i)
        m_Session.Assign(objects[i]->GetInstanceID(), levelFile, static_cast<int64_t>(i + 1));
    m_Scenes.push_back(Scene{core::string(scenePath), entry, objects});
}

core::string BundleWriter::AddDataEntry(const char* suffix, std::string_view bytes)
{
    const core::string name = m_Directory + suffix;
    m_DataEntries.push_back(DataEntry{name, std::string(bytes)});
    return AppendPathName(core::string(kArchivePathPrefix) + m_Directory, name);
}

bool BundleWriter::Write(std::vector<uint8_t>& out)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(
        Object::CreateObjectOfType(TypeOf<AssetBundle>(), TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
    bundle->SetName(m_Name.c_str());
    bundle->m_PathFlags = m_Options.keepNameCase ? AssetBundle::kKeepsNameCase : 0;
    bundle->m_IsStreamedSceneAssetBundle = !m_Scenes.empty();
    m_Session.Assign(bundle->GetInstanceID(), m_MainFile, 1);

    // The preload table: the run of each asset and scene, in that order; the container sorted by path.
    ReferenceCollector collector(m_Session);
    auto addRun = [&](const std::vector<Object*>& objects, bool includeObjects, AssetInfo& info) {
        ReferenceCollector runCollector(m_Session);
        std::vector<Object*> run = runCollector.Collect(objects);
        info.preloadIndex = static_cast<int32_t>(bundle->m_PreloadTable.size());
        for (Object* object : run)
            if (includeObjects || std::find(objects.begin(), objects.end(), object) == objects.end())
                bundle->m_PreloadTable.push_back(PPtr<Object>(object));
        info.preloadSize = static_cast<int32_t>(bundle->m_PreloadTable.size()) - info.preloadIndex;
    };
    std::vector<Object*> mainObjects = {bundle};
    for (const Asset& asset : m_Assets)
    {
        AssetInfo info;
        addRun(asset.objects, true, info);
        info.asset = PPtr<Object>(asset.asset);
        bundle->m_Container.emplace_back(asset.path, info);
        if (asset.asset == m_MainAsset)
            bundle->m_MainAsset = info;
        for (Object* object : asset.objects)
            if (std::find(mainObjects.begin(), mainObjects.end(), object) == mainObjects.end())
                mainObjects.push_back(object);
    }
    for (const Scene& scene : m_Scenes)
    {
        AssetInfo info;
        addRun(scene.objects, false, info);
        bundle->m_Container.emplace_back(NormalizePath(scene.path.c_str()), info);
        bundle->m_Scenes.push_back(AssetBundleScene{scene.path, scene.entry});
    }
    std::stable_sort(bundle->m_Container.begin(), bundle->m_Container.end(),
                     [](const AssetBundle::ContainerEntry& a, const AssetBundle::ContainerEntry& b) { return a.first < b.first; });
    for (const core::string& dependency : m_Dependencies)
        bundle->m_Dependencies.push_back(dependency);

    ArchiveWriter archive(m_Options.archive);
    std::string bytes;
    bool written = WriteSerialized(m_Session, m_MainFile, mainObjects, m_Options.typeTrees, bytes);
    archive.AddEntry(std::string_view(m_Directory.c_str(), m_Directory.size()), bytes, kArchiveEntrySerializedFile);
    for (const Scene& scene : m_Scenes)
    {
        const core::string levelFile = AppendPathName(core::string(kArchivePathPrefix) + m_Directory, scene.entry);
        written = WriteSerialized(m_Session, levelFile, scene.objects, m_Options.typeTrees, bytes) && written;
        archive.AddEntry(std::string_view(scene.entry.c_str(), scene.entry.size()), bytes, kArchiveEntrySerializedFile);
    }
    for (const DataEntry& entry : m_DataEntries)
        archive.AddEntry(std::string_view(entry.name.c_str(), entry.name.size()), entry.bytes);
    Object::DeleteObject(bundle);
    written = archive.Write(out) && written;
    m_DataCrc = archive.GetDataCrc();
    return written;
}

bool BundleWriter::WriteFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!Write(bytes))
        return false;
    if (!WriteBytesToFile(bytes.data(), bytes.size(), path))
    {
        ErrorString(("The bundle could not be written to " + path).c_str());
        return false;
    }
    return true;
}

bool WriteTextAssetBundle(const std::string& path, const char* bundleName, const BundleWriteOptions& options,
                          const std::vector<TextAssetSource>& assets)
{
    SerializedWriteSession session;
    BundleWriter writer(session, bundleName, options);
    std::vector<TextAsset*> objects;
    for (const TextAssetSource& source : assets)
    {
        TextAsset* asset = static_cast<TextAsset*>(
            Object::CreateObjectOfType(TypeOf<TextAsset>(), TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetName(DeletePathNameExtension(GetLastPathNameComponent(source.assetPath)).c_str());
        asset->SetScript(source.bytes.data(), source.bytes.size());
        writer.AddAsset(source.assetPath.c_str(), *asset, {asset});
        objects.push_back(asset);
    }
    if (!objects.empty())
        writer.SetMainAsset(*objects[0]);
    const bool written = writer.WriteFile(path);
    for (TextAsset* asset : objects)
        Object::DeleteObject(asset);
    return written;
}
