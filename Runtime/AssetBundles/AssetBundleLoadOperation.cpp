#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/AssetBundleMessages.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(MemLabelId label)
    : PreloadManagerOperation(label), m_Crc(0), m_Reader(nullptr), m_BundleObjectID(0), m_BundleID(0)
{
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    // An operation dropped before its finish (the loading thread was stopped) leaves nothing behind.
    if (m_Reader != nullptr)
        ReleaseArchive();
}

AssetBundle* AssetBundleLoadFromAsyncOperation::GetAssetBundle() const
{
    return ObjectDynamicCast<AssetBundle>(Object::IDToPointer(m_BundleID));
}

void AssetBundleLoadFromAsyncOperation::OpenAndMount()
{
    ArchiveStorageReader* reader = OpenArchive(m_Crc);
    if (reader == nullptr)
        return;
    if (!GetArchiveFileSystem().Mount(*reader))
    {
        reader->Release();
        return;
    }
    m_Reader = reader;
    m_MountPoint = GetArchiveMountPoint(*reader);
}

void AssetBundleLoadFromAsyncOperation::ReleaseArchive()
{
    if (PathNamePersistentManager* manager = GetPathNamePersistentManager())
        for (const core::string& path : m_SerializedFiles)
        {
            manager->ForgetFileObjects(path.c_str());
            manager->SetFileKept(path.c_str(), false);
            manager->CloseSerializedFile(path.c_str());
        }
    m_SerializedFiles.clear();
    GetArchiveFileSystem().Unmount(*m_Reader);
    m_Reader->Release();
    m_Reader = nullptr;
}

void AssetBundleLoadFromAsyncOperation::BackgroundStage(void* self)
{
    AssetBundleLoadFromAsyncOperation& operation = *static_cast<AssetBundleLoadFromAsyncOperation*>(self);
    operation.OpenAndMount();
    GetPreloadManager().QueueOperation(operation);
    // The job's own reference, taken when it was scheduled.
    operation.Release();
}

void AssetBundleLoadFromAsyncOperation::ExecuteAsync()
{
    // Made on the main thread before a background job may ask for it.
    GetPreloadManager();
    Retain();
    if (BackgroundWorker* worker = GetBackgroundWorker())
        m_BackgroundFence = worker->ScheduleJob(&AssetBundleLoadFromAsyncOperation::BackgroundStage, this);
    else
        BackgroundStage(this);
}

void AssetBundleLoadFromAsyncOperation::ExecuteSynchronously()
{
    OpenAndMount();
    RunOnLoadingThread();
    SetState(kPreloadOperationPerformed);
    FinishOnMainThread();
    SetState(kPreloadOperationDone);
}

AssetBundle* AssetBundleLoadFromAsyncOperation::WaitForBundle()
{
    // The background stage queues the operation in the preload manager when it ends: until then there is
    // nothing the preload manager could integrate.
    if (m_BackgroundFence.HasGroup())
        SyncFence(m_BackgroundFence);
    if (!IsDone())
        GetPreloadManager().WaitForOperation(*this);
    return GetAssetBundle();
}

void AssetBundleLoadFromAsyncOperation::RunOnLoadingThread()
{
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    if (m_Reader == nullptr || manager == nullptr)
        return;
    for (size_t i = 0; i < m_Reader->GetEntryCount(); ++i)
    {
        const ArchiveEntry& entry = m_Reader->GetEntry(i);
        if ((entry.flags & kArchiveEntrySerializedFile) == 0)
            continue;
        m_SerializedFiles.push_back(AppendPathName(m_MountPoint, entry.name));
        manager->SetFileKept(m_SerializedFiles.back().c_str(), true);
    }
    const core::string mainFile = AppendPathName(m_MountPoint, m_Reader->GetDirectoryName());
    m_BundleObjectID = manager->GetInstanceIDFromPathAndFileID(mainFile.c_str(), 1);
    manager->LoadObjectOnLoadingThread(m_BundleObjectID);
}

void AssetBundleLoadFromAsyncOperation::FinishOnMainThread()
{
    SetProgress(1.0f);
    if (m_Reader == nullptr)
    {
        SetFailed();
        return;
    }
    // Read on the loading thread, the object is integrated here when nothing integrated it yet.
    Object* object = Object::IDToPointer(m_BundleObjectID);
    AssetBundle* bundle = ObjectDynamicCast<AssetBundle>(object);
    if (bundle == nullptr)
    {
        ErrorString(FormatString(kAssetBundleWithoutBundleObject, m_Reader->GetPath().c_str()).c_str());
        if (object != nullptr)
            Object::DeleteObject(object);
        ReleaseArchive();
        SetFailed();
        return;
    }
    bundle->m_StorageReader = m_Reader;
    bundle->m_FilePath = GetFilePath();
    m_Reader = nullptr;
    GetAssetBundleManager().AddBundle(*bundle);
    m_BundleID = bundle->GetInstanceID();
}

AssetBundleLoadFromFileAsyncOperation::AssetBundleLoadFromFileAsyncOperation(MemLabelId label, const char* path,
                                                                             uint64_t byteOffset)
    : AssetBundleLoadFromAsyncOperation(label), m_Path(path), m_Offset(byteOffset)
{
}

ArchiveStorageReader* AssetBundleLoadFromFileAsyncOperation::OpenArchive(uint32_t crc)
{
    return ArchiveStorageReader::OpenFile(std::string_view(m_Path.c_str(), m_Path.size()), m_Offset, crc);
}

AssetBundleLoadFromMemoryAsyncOperation::AssetBundleLoadFromMemoryAsyncOperation(MemLabelId label)
    : AssetBundleLoadFromAsyncOperation(label)
{
}

void AssetBundleLoadFromMemoryAsyncOperation::SetData(const void* bytes, size_t size)
{
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    m_Bytes.assign(first, first + size);
}

ArchiveStorageReader* AssetBundleLoadFromMemoryAsyncOperation::OpenArchive(uint32_t crc)
{
    ArchiveStorageReader* reader = ArchiveStorageReader::OpenMemory(m_Bytes.data(), m_Bytes.size(), crc, "memory");
    // The reader keeps its own copy.
    std::vector<uint8_t>().swap(m_Bytes);
    return reader;
}

namespace
{
template <class Operation> AssetBundle* RunSynchronously(Operation* operation)
{
    operation->ExecuteSynchronously();
    AssetBundle* bundle = operation->GetAssetBundle();
    operation->Release();
    return bundle;
}
} // namespace

AssetBundle* LoadAssetBundleFromFile(const char* path, uint32_t crc, uint64_t byteOffset)
{
    auto* operation = VELMO_NEW(AssetBundleLoadFromFileAsyncOperation, kMemTempAlloc)(kMemTempAlloc, path, byteOffset);
    operation->SetCrc(crc);
    return RunSynchronously(operation);
}

AssetBundle* LoadAssetBundleFromMemory(const void* bytes, size_t size, uint32_t crc)
{
    auto* operation = VELMO_NEW(AssetBundleLoadFromMemoryAsyncOperation, kMemTempAlloc)(kMemTempAlloc);
    operation->SetCrc(crc);
    operation->SetData(bytes, size);
    return RunSynchronously(operation);
}

AssetBundleLoadFromFileAsyncOperation* LoadAssetBundleFromFileAsync(const char* path, uint32_t crc, uint64_t byteOffset)
{
    auto* operation = VELMO_NEW(AssetBundleLoadFromFileAsyncOperation, kMemDefault)(kMemDefault, path, byteOffset);
    operation->SetCrc(crc);
    operation->ExecuteAsync();
    return operation;
}

AssetBundleLoadFromMemoryAsyncOperation* LoadAssetBundleFromMemoryAsync(const void* bytes, size_t size, uint32_t crc)
{
    auto* operation = VELMO_NEW(AssetBundleLoadFromMemoryAsyncOperation, kMemDefault)(kMemDefault);
    operation->SetCrc(crc);
    operation->SetData(bytes, size);
    operation->ExecuteAsync();
    return operation;
}
