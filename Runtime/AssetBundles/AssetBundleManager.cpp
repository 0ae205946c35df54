#include "Runtime/AssetBundles/AssetBundleManager.h"
#include <mutex>
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

AssetBundleManager::AssetBundleManager() : m_Bundles(kMemDynamicArray)
{
}

void AssetBundleManager::AddBundle(AssetBundle& bundle)
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    m_Bundles.push_back(&bundle);
}

void AssetBundleManager::RemoveBundle(AssetBundle& bundle)
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    for (size_t i = 0; i < m_Bundles.size(); ++i)
        if (m_Bundles[i] == &bundle)
        {
            m_Bundles.erase(m_Bundles.begin() + i);
            return;
        }
}

void AssetBundleManager::CopyLoadedBundles(dynamic_array<AssetBundle*>& bundles)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    bundles.assign(m_Bundles.begin(), m_Bundles.end());
}

size_t AssetBundleManager::GetLoadedBundleCount()
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    return m_Bundles.size();
}

bool AssetBundleManager::FindScene(const char* nameOrPath, core::string& scenePath, core::string& levelFile,
                                   core::string& sharedAssetsFile)
{
    if (nameOrPath == nullptr || nameOrPath[0] == '\0')
        return false;
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    for (AssetBundle* bundle : m_Bundles)
    {
        if (bundle->m_StorageReader == nullptr)
            continue;
        for (const AssetBundleScene& scene : bundle->m_Scenes)
        {
            const core::string withoutExtension = DeletePathNameExtension(scene.path);
            if (scene.path != nameOrPath && withoutExtension != nameOrPath &&
                GetLastPathNameComponent(withoutExtension) != nameOrPath)
                continue;
            const core::string mountPoint = GetArchiveMountPoint(*bundle->m_StorageReader);
            scenePath = scene.path;
            levelFile = AppendPathName(mountPoint, scene.levelFile);
            sharedAssetsFile = AppendPathName(mountPoint, bundle->m_StorageReader->GetDirectoryName());
            return true;
        }
    }
    return false;
}

bool AssetBundleManager::CanLoadSceneFromAssetBundle(const char* sceneName)
{
    core::string path;
    core::string levelFile;
    core::string sharedAssetsFile;
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    return FindScene(sceneName, path, levelFile, sharedAssetsFile) && manager != nullptr &&
           manager->IsFileKnown(levelFile.c_str()) && manager->IsFileKnown(sharedAssetsFile.c_str());
}

void AssetBundleManager::CompletePreloadList(const dynamic_array<core::string>& dependencies,
                                             dynamic_array<int>& preload)
{
    if (preload.empty() || dependencies.empty())
        return;
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    for (const core::string& name : dependencies)
        for (AssetBundle* bundle : m_Bundles)
            if (name == bundle->GetName())
                preload.push_back(bundle->GetInstanceID());
}

void AssetBundleManager::CollectLoadedObjectIDs(dynamic_array<int>& instanceIDs)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    for (AssetBundle* bundle : m_Bundles)
    {
        instanceIDs.push_back(bundle->GetInstanceID());
        for (const PPtr<Object>& object : bundle->m_PreloadTable)
            instanceIDs.push_back(object.GetInstanceID());
        for (const AssetBundle::ContainerEntry& entry : bundle->m_Container)
            instanceIDs.push_back(entry.second.asset.GetInstanceID());
        instanceIDs.push_back(bundle->m_MainAsset.asset.GetInstanceID());
    }
}

AssetBundleManager& GetAssetBundleManager()
{
    // Made on first use and kept for the life of the process (nothing runs after its last user).
    static AssetBundleManager* sManager = VELMO_NEW(AssetBundleManager, kMemManager)();
    return *sManager;
}
