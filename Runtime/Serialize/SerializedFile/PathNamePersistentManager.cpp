#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile/PersistentLoadBatch.h"
#include <algorithm>
#include <climits>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/SerializedFile/SerializedFile.h"
#include "Runtime/Serialize/Transfer/PPtrRemapTransfer.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// Objects are being read on this thread (a dereference that would start another load is refused).
thread_local int tReadDepth = 0;

struct ReadScope
{
    ReadScope() { ++tReadDepth; }
    ~ReadScope() { --tReadDepth; }
};

// References to objects that failed to load become null.
class DropFailedFunctor : public PPtrRemapTransfer::Functor
{
  public:
    explicit DropFailedFunctor(const std::vector<int>& failed) : m_Failed(failed) {}
    int Remap(int instanceID, uint32_t) override
    {
        return std::binary_search(m_Failed.begin(), m_Failed.end(), instanceID) ? 0 : instanceID;
    }

  private:
    const std::vector<int>& m_Failed;
};

Object* FindLiveObjectLocked(int instanceID)
{
    Mutex::AutoLock lock(GetObjectIDMapMutex());
    return FindLiveObject(instanceID);
}
} // namespace

// References of the objects read from one file.
class PathNamePersistentManager::LoadBatch::Context : public TransferReferenceContext
{
  public:
    Context(LoadBatch& batch, int fileIndex) : m_Batch(batch), m_FileIndex(fileIndex) {}
    void InstanceIDToFileIdentifier(int, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
    }
    int FileIdentifierToInstanceID(int32_t fileID, int64_t pathID) override
    {
        if (fileID == 0 && pathID == 0)
            return 0;
        PathNamePersistentManager& manager = m_Batch.m_Manager;
        int fileIndex = m_FileIndex;
        if (fileID != 0)
        {
            // File id n names the n-th external file of the file being read; any other is null.
            SerializedFile* file = m_FileIndex >= 0 ? manager.GetOpenFile(m_FileIndex) : nullptr;
            if (file == nullptr || fileID < 0 || static_cast<size_t>(fileID) > file->GetMetadata().externals.size())
                return 0;
            fileIndex = manager.InsertPath(file->GetMetadata().externals[static_cast<size_t>(fileID - 1)].path.c_str());
        }
        return manager.FindOrAllocateInstanceID(fileIndex, pathID);
    }
    Object* ResolveObject(int instanceID) override { return m_Batch.Enqueue(instanceID); }

  private:
    LoadBatch& m_Batch;
    int m_FileIndex;
};

Object* PathNamePersistentManager::LoadBatch::Enqueue(int instanceID)
{
    if (Object* live = m_Threaded ? FindLiveObjectLocked(instanceID) : FindLiveObject(instanceID))
        return live;
    if (Object* pending = Find(instanceID))
        return pending;
    {
        Mutex::AutoLock lock(m_Manager.m_IntegrationLock);
        if (Object** waiting = m_Manager.m_AwaitingIntegration.Find(instanceID))
        {
            Object* object = *waiting;
            if (m_Threaded)
                return object;
            // The main thread takes it over: it is published with this batch.
            m_Manager.m_AwaitingIntegration.Erase(instanceID);
            m_Index.Insert(instanceID, m_Pending.size());
            m_Pending.push_back(Pending{instanceID, -1, 0, object, true, true});
            return object;
        }
    }
    Identifier identifier;
    if (!m_Manager.FindIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = m_Manager.GetOpenFile(identifier.fileIndex);
    const int objectIndex = file != nullptr ? file->FindObjectIndex(identifier.localID) : -1;
    if (objectIndex < 0)
        return nullptr;
    const RuntimeTypeRecord* type = file->GetObjectType(static_cast<size_t>(objectIndex));
    const MemLabelId label = m_Manager.m_Files[static_cast<size_t>(identifier.fileIndex)]->objectLabel;
    Object* object = type != nullptr ? Object::CreateObjectOfType(TypeOf<Object>(), type, instanceID, label,
                                                                  kCreateObjectDontRegisterID)
                                     : nullptr;
    if (object == nullptr)
        return nullptr;
    object->SetIsPersistent(true);
    m_Index.Insert(instanceID, m_Pending.size());
    m_Pending.push_back(Pending{instanceID, identifier.fileIndex, static_cast<size_t>(objectIndex), object, false, false});
    return object;
}

Object* PathNamePersistentManager::LoadBatch::Find(int instanceID) const
{
    const size_t* found = m_Index.Find(instanceID);
    return found != nullptr ? m_Pending[*found].object : nullptr;
}

void PathNamePersistentManager::LoadBatch::ReadAll(PersistentLoadRequest* request)
{
    ReadScope scope;
    const uint32_t flags = m_Threaded ? kSerializeForFile | kLoadingThread : kSerializeForFile;
    for (size_t i = 0; i < m_Pending.size(); ++i)
    {
        if (m_Pending[i].alreadyRead)
            continue;
        if (m_Threaded && m_Manager.m_AbortLoading.load(std::memory_order_relaxed))
            break;
        if (request != nullptr && request->progressTarget != nullptr)
        {
            const float loaded = request->loadedCount < request->totalCount ? request->loadedCount : request->totalCount;
            request->progressTarget->store(request->totalCount > 0.0f ? request->progressShare * loaded / request->totalCount
                                                                      : 1.0f,
                                           std::memory_order_relaxed);
        }
        const Pending pending = m_Pending[i];
        SerializedFile* file = m_Manager.GetOpenFile(pending.fileIndex);
        Context context(*this, pending.fileIndex);
        const bool read = file != nullptr && file->ReadObject(pending.objectIndex, *pending.object, flags, &context);
        if (read)
            pending.object->AfterDataRead();
        m_Pending[i].ok = read;
        if (request != nullptr)
            request->loadedCount += 1.0f;
    }
}

void PathNamePersistentManager::LoadBatch::DropFailed()
{
    std::vector<int> failed;
    for (const Pending& pending : m_Pending)
        if (!pending.ok)
            failed.push_back(pending.instanceID);
    if (failed.empty())
        return;
    std::sort(failed.begin(), failed.end());
    DropFailedFunctor functor(failed);
    Context context(*this, -1);
    PPtrRemapTransfer remap(kSerializeForFile, functor, true);
    remap.SetReferenceContext(&context);
    for (const Pending& pending : m_Pending)
        if (pending.ok)
            pending.object->TransferRemapPPtr(remap);
    for (const Pending& pending : m_Pending)
        if (!pending.ok)
            Object::DestroyAndFree(pending.object);
}

void PathNamePersistentManager::LoadBatch::Publish()
{
    DropFailed();
    AwakeQueue queue(kMemTempAlloc);
    for (const Pending& pending : m_Pending)
    {
        if (!pending.ok)
            continue;
        Object::RegisterInstanceID(pending.object);
        queue.Add(*pending.object);
    }
    m_Pending.clear();
    m_Index.Clear();
    queue.AwakeAll(kDidLoadFromDisk, true);
}

void PathNamePersistentManager::LoadBatch::PublishForIntegration(PersistentLoadRequest* request, int sceneFileIndex)
{
    DropFailed();
    for (const Pending& pending : m_Pending)
        if (pending.ok && pending.fileIndex == sceneFileIndex)
            pending.object->SetIsPersistent(false);
    {
        Mutex::AutoLock lock(m_Manager.m_IntegrationLock);
        for (const Pending& pending : m_Pending)
        {
            if (!pending.ok)
                continue;
            m_Manager.m_AwaitingIntegration.InsertOrAssign(pending.instanceID, pending.object);
            m_Manager.m_NotHandedOver.push_back(pending.instanceID);
        }
    }
    if (request != nullptr)
        for (const Pending& pending : m_Pending)
            if (pending.ok)
                for (const PersistentLoadRequest::Callback& callback : request->callbacks)
                    callback.function(*pending.object, callback.userData);
    m_Pending.clear();
    m_Index.Clear();
}

bool PathNamePersistentManager::IsReadingOnThisThread()
{
    return tReadDepth > 0;
}

PathNamePersistentManager::PathNamePersistentManager()
    : m_Files(kMemSerialization), m_IdentifierOfID(kMemSerialization), m_IDOfIdentifier(kMemSerialization),
      m_NextInstanceID(2), m_CurrentBatch(nullptr), m_AwaitingIntegration(kMemSerialization),
      m_NotHandedOver(kMemSerialization), m_AbortLoading(false)
{
}

PathNamePersistentManager::~PathNamePersistentManager()
{
    // Objects read on a loading thread that were never integrated are not in the id map: nothing else
    // frees them.
    m_AwaitingIntegration.ForEach([](int32_t, Object* object) { Object::DestroyAndFree(object); });
    for (FileEntry* entry : m_Files)
        delete entry;
}

core::string PathNamePersistentManager::FoldCase(const char* path, MemLabelId label)
{
    core::string folded(path, label);
    for (size_t i = 0; i < folded.size(); ++i)
        if (folded[i] >= 'A' && folded[i] <= 'Z')
            folded[i] = static_cast<char>(folded[i] - 'A' + 'a');
    return folded;
}

void PathNamePersistentManager::RemapPath(const char* path, const char* actualPath)
{
    Mutex::AutoLock lock(m_Lock);
    m_Remaps[FoldCase(path, kMemSerialization)] = core::string(actualPath, kMemSerialization);
}

int PathNamePersistentManager::FindPathIndex(const char* path) const
{
    auto found = m_PathIndices.find(FoldCase(path));
    return found != m_PathIndices.end() ? found->second : -1;
}

int PathNamePersistentManager::InsertPath(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const int known = FindPathIndex(path);
    if (known >= 0)
        return known;
    FileEntry* entry = new FileEntry();
    entry->path = path;
    m_Files.push_back(entry);
    const int index = static_cast<int>(m_Files.size() - 1);
    // Kept by the map: not temporary memory, which belongs to the calling thread.
    m_PathIndices[FoldCase(path, kMemSerialization)] = index;
    return index;
}

bool PathNamePersistentManager::IsFileKnown(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    return FindPathIndex(path) >= 0;
}

SerializedFile* PathNamePersistentManager::GetOpenFile(int fileIndex)
{
    FileEntry& entry = *m_Files[static_cast<size_t>(fileIndex)];
    if (entry.file != nullptr || entry.openTried)
        return entry.file.get();
    entry.openTried = true;
    auto remap = m_Remaps.find(FoldCase(entry.path.c_str()));
    const core::string& actual = remap != m_Remaps.end() ? remap->second : entry.path;
    // Relative paths name files of the current directory (the player's data folder).
    std::unique_ptr<SerializedFile> file = std::make_unique<SerializedFile>();
    const SerializedFile::OpenResult result = file->OpenFile(GetFileSystem().ToAbsolute(actual.c_str()));
    if (result != SerializedFile::kOpened)
    {
        entry.openError = SerializedFile::GetOpenErrorText(result, entry.path.c_str());
        ErrorString(entry.openError.c_str());
        return nullptr;
    }
    entry.file = std::move(file);
    return entry.file.get();
}

core::string PathNamePersistentManager::OpenLevelFile(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = InsertPath(path);
    if (GetOpenFile(index) != nullptr)
        return core::string();
    return m_Files[static_cast<size_t>(index)]->openError;
}

SerializedFile* PathNamePersistentManager::FindSerializedFile(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindPathIndex(path);
    return index >= 0 ? m_Files[static_cast<size_t>(index)]->file.get() : nullptr;
}

void PathNamePersistentManager::CloseSerializedFile(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindPathIndex(path);
    if (index < 0)
        return;
    FileEntry& entry = *m_Files[static_cast<size_t>(index)];
    entry.file.reset();
    entry.openTried = false;
    entry.openError.clear();
}

dynamic_array<int64_t> PathNamePersistentManager::GetRemovedObjects(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindPathIndex(path);
    return index >= 0 ? m_Files[static_cast<size_t>(index)]->removedObjects : dynamic_array<int64_t>(kMemTempAlloc);
}

int PathNamePersistentManager::FindOrAllocateInstanceID(int fileIndex, int64_t localID)
{
    const Identifier identifier{fileIndex, localID};
    if (const int* found = m_IDOfIdentifier.Find(identifier))
        return *found;
    // Ids are positive and even; the last one below INT_MAX is handed out, then none.
    if (m_NextInstanceID <= 0 || m_NextInstanceID > INT_MAX - 1)
    {
        ErrorString(FormatString(kPersistentInstanceIDsExhausted, m_Files[static_cast<size_t>(fileIndex)]->path.c_str()).c_str());
        return 0;
    }
    const int instanceID = m_NextInstanceID;
    m_NextInstanceID = instanceID > INT_MAX - 2 ? -1 : instanceID + 2;
    m_IDOfIdentifier.InsertOrAssign(identifier, instanceID);
    m_IdentifierOfID.InsertOrAssign(instanceID, identifier);
    return instanceID;
}

bool PathNamePersistentManager::FindIdentifier(int instanceID, Identifier& identifier) const
{
    const Identifier* found = m_IdentifierOfID.Find(instanceID);
    if (found == nullptr)
        return false;
    identifier = *found;
    return true;
}

int PathNamePersistentManager::InstanceIDForFileObject(const char* path, int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_Lock);
    return FindOrAllocateInstanceID(InsertPath(path), localIdentifier);
}

void PathNamePersistentManager::InstanceIDToSerializedIdentifier(int instanceID, SerializedObjectIdentifier& identifier)
{
    Mutex::AutoLock lock(m_Lock);
    identifier = SerializedObjectIdentifier();
    Identifier found;
    if (instanceID != 0 && FindIdentifier(instanceID, found))
    {
        identifier.fileID = found.fileIndex + 1;
        identifier.pathID = found.localID;
    }
}

void PathNamePersistentManager::SerializedIdentifierToInstanceID(const SerializedObjectIdentifier& identifier,
                                                                 int& instanceID)
{
    Mutex::AutoLock lock(m_Lock);
    instanceID = 0;
    if (identifier.fileID >= 1 && static_cast<size_t>(identifier.fileID) <= m_Files.size())
        instanceID = FindOrAllocateInstanceID(identifier.fileID - 1, identifier.pathID);
}

void PathNamePersistentManager::LoadBatchOf(const int* instanceIDs, size_t count)
{
    LoadBatch batch(*this, false);
    LoadBatch* outer = m_CurrentBatch;
    m_CurrentBatch = &batch;
    for (size_t i = 0; i < count; ++i)
        if (instanceIDs[i] > 0)
            batch.Enqueue(instanceIDs[i]);
    batch.ReadAll(nullptr);
    m_CurrentBatch = outer;
    batch.Publish();
}

Object* PathNamePersistentManager::LoadObject(int instanceID)
{
    if (Object* live = FindLiveObject(instanceID))
        return live;
    if (instanceID <= 0)
        return nullptr;
    if (tReadDepth > 0)
    {
        ErrorString(kRecursiveSerialization);
        return nullptr;
    }
    // Read on a loading thread and not integrated yet: the main thread integrates it now.
    Object* waiting;
    {
        Mutex::AutoLock integrationLock(m_IntegrationLock);
        waiting = TakeAwaitingIntegration(instanceID);
    }
    if (waiting != nullptr)
    {
        PublishIntegratedObject(*waiting);
        return waiting;
    }
    Mutex::AutoLock lock(m_Lock);
    LoadBatchOf(&instanceID, 1);
    return FindLiveObject(instanceID);
}

Object* PathNamePersistentManager::FindObjectBeingLoaded(int instanceID)
{
    Mutex::AutoLock lock(m_Lock);
    return m_CurrentBatch != nullptr ? m_CurrentBatch->Find(instanceID) : nullptr;
}

void PathNamePersistentManager::LoadObjects(const int* instanceIDs, size_t count)
{
    if (tReadDepth > 0)
    {
        ErrorString(kRecursiveSerialization);
        return;
    }
    Mutex::AutoLock lock(m_Lock);
    LoadBatchOf(instanceIDs, count);
}

int PathNamePersistentManager::FinishLoadingFile(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindPathIndex(path);
    return index >= 0 && GetOpenFile(index) != nullptr ? 0 : 1;
}

void PathNamePersistentManager::ForgetPersistentObject(int instanceID, ForgetPersistentObjectMode mode)
{
    Mutex::AutoLock lock(m_Lock);
    Object* object = FindLiveObject(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    Identifier identifier;
    if (FindIdentifier(instanceID, identifier))
    {
        if (mode == kForgetPersistentObjectAndRecordRemoval)
            m_Files[static_cast<size_t>(identifier.fileIndex)]->removedObjects.push_back(identifier.localID);
        m_IDOfIdentifier.Erase(identifier);
        m_IdentifierOfID.Erase(instanceID);
    }
    if (object != nullptr)
        object->SetIsPersistent(false);
}

bool PathNamePersistentManager::IsObjectAvailable(int instanceID)
{
    Mutex::AutoLock lock(m_Lock);
    Identifier identifier;
    if (!FindIdentifier(instanceID, identifier))
        return false;
    SerializedFile* file = GetOpenFile(identifier.fileIndex);
    return file != nullptr && file->IsObjectAvailable(identifier.localID);
}

const RuntimeTypeRecord* PathNamePersistentManager::GetPersistentClassOfInstanceID(int instanceID)
{
    Mutex::AutoLock lock(m_Lock);
    Identifier identifier;
    if (!FindIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = m_Files[static_cast<size_t>(identifier.fileIndex)]->file.get();
    const int index = file != nullptr ? file->FindObjectIndex(identifier.localID) : -1;
    return index >= 0 ? file->GetObjectType(static_cast<size_t>(index)) : nullptr;
}

namespace
{
PathNamePersistentManager* gPathNamePersistentManager = nullptr;
} // namespace

PathNamePersistentManager* CreatePersistentManager()
{
    if (gPathNamePersistentManager == nullptr)
    {
        gPathNamePersistentManager = VELMO_NEW(PathNamePersistentManager, kMemSerialization)();
        SetPersistentManager(gPathNamePersistentManager);
    }
    return gPathNamePersistentManager;
}

void DestroyPersistentManager()
{
    if (gPathNamePersistentManager == nullptr)
        return;
    if (&GetPersistentManager() == gPathNamePersistentManager)
        SetPersistentManager(nullptr);
    VELMO_DELETE(gPathNamePersistentManager, kMemSerialization);
    gPathNamePersistentManager = nullptr;
}

PathNamePersistentManager* GetPathNamePersistentManager()
{
    return dynamic_cast<PathNamePersistentManager*>(&GetPersistentManager());
}
