#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include <algorithm>
#include <vector>
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/AssetBundleMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"

namespace
{
class UnloadLockScope
{
  public:
    UnloadLockScope() { LockUnloadUnusedAssets(); }
    ~UnloadLockScope() { UnlockUnloadUnusedAssets(); }
    UnloadLockScope(const UnloadLockScope&) = delete;
    UnloadLockScope& operator=(const UnloadLockScope&) = delete;
};

// Deletes what was loaded from the file: components added at run time come off the game objects first.
void DeleteFileObjects(PathNamePersistentManager& manager, const char* path, int keptID)
{
    dynamic_array<int> instanceIDs(kMemTempAlloc);
    manager.CollectFileObjectIDs(path, instanceIDs);
    Mutex::AutoLock lock(GetObjectIDMapMutex());
    for (int instanceID : instanceIDs)
        if (GameObject* gameObject = ObjectDynamicCast<GameObject>(FindLiveObject(instanceID)))
            for (int i = gameObject->GetComponentCount() - 1; i >= 0; --i)
            {
                Component* component = gameObject->GetComponentAtIndex(i);
                if (component == nullptr || component->IsPersistent())
                    continue;
                gameObject->RemoveComponentAtIndex(i);
                Object::DeleteObjectNoLock(component);
            }
    for (int instanceID : instanceIDs)
        if (instanceID != keptID)
            if (Object* object = FindLiveObject(instanceID))
                Object::DeleteObjectNoLock(object);
}
} // namespace

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    UnloadLockScope unloadLock;
    GetAssetBundleManager().RemoveBundle(bundle);
    ArchiveStorageReader* reader = bundle.m_StorageReader;
    if (reader == nullptr)
    {
        ErrorString(kAssetBundleAlreadyUnloaded);
        return;
    }
    const core::string filePath = bundle.m_FilePath;
    const bool cameFromCache = bundle.m_CameFromCache;
    const core::string mountPoint = GetArchiveMountPoint(*reader);
    PathNamePersistentManager* manager = GetPathNamePersistentManager();

    std::vector<core::string> serializedFiles;
    for (size_t i = 0; i < reader->GetEntryCount(); ++i)
        if ((reader->GetEntry(i).flags & kArchiveEntrySerializedFile) != 0)
            serializedFiles.push_back(AppendPathName(mountPoint, reader->GetEntry(i).name));

    const int bundleID = bundle.GetInstanceID();
    for (const core::string& path : serializedFiles)
    {
        if (manager == nullptr)
            break;
        if (unloadAllLoadedObjects)
            DeleteFileObjects(*manager, path.c_str(), bundleID);
        manager->ForgetFileObjects(path.c_str());
    }

    if (manager != nullptr)
        manager->ForgetInstanceID(bundleID);
    bundle.m_StorageReader = nullptr;
    Object::DeleteObject(&bundle);

    for (const core::string& path : serializedFiles)
        if (manager != nullptr)
        {
            manager->SetFileKept(path.c_str(), false);
            manager->CloseSerializedFile(path.c_str());
        }
    GetArchiveFileSystem().Unmount(*reader);
    reader->Release();

    // A bundle from the download cache goes back to it (no bundle comes from one in this player); a bundle
    // file read by the engine's reader is closed there. A bundle from memory has no file.
    if (!filePath.empty() && !cameFromCache)
        GetAsyncReadManager().CloseCachedFile(filePath);
}

void UnloadAllAssetBundles(bool unloadAllLoadedObjects)
{
    dynamic_array<AssetBundle*> bundles(kMemTempAlloc);
    GetAssetBundleManager().CopyLoadedBundles(bundles);
    for (AssetBundle* bundle : bundles)
        UnloadAssetBundle(*bundle, unloadAllLoadedObjects);
}

void GetAllLoadedAssetBundles(dynamic_array<AssetBundle*>& bundles)
{
    GetAssetBundleManager().CopyLoadedBundles(bundles);
}
