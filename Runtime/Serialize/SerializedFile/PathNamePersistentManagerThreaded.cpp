// The persistent manager's threaded part (loads on the preload manager's loading thread and their
// integration on the main thread) and its file bookkeeping.
#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/DeferredAwakeList.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile/PersistentLoadBatch.h"
#include "Runtime/Serialize/SerializedFile/SerializedFile.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"

Object* PathNamePersistentManager::TakeAwaitingIntegration(int instanceID)
{
    Object** found = m_AwaitingIntegration.Find(instanceID);
    if (found == nullptr)
        return nullptr;
    Object* object = *found;
    m_AwaitingIntegration.Erase(instanceID);
    return object;
}

void PathNamePersistentManager::PublishIntegratedObject(Object& object)
{
    Object::RegisterInstanceID(&object);
    AwakeQueue queue(kMemTempAlloc);
    queue.Add(object);
    queue.AwakeAll(kDidLoadFromDisk, true);
}

void PathNamePersistentManager::IntegrateObject(int instanceID)
{
    Object* object = TakeAwaitingIntegration(instanceID);
    m_IntegrationLock.Unlock();
    if (object != nullptr)
        PublishIntegratedObject(*object);
}

size_t PathNamePersistentManager::GetAwaitingIntegrationCount()
{
    Mutex::AutoLock lock(m_IntegrationLock);
    return m_AwaitingIntegration.GetCount();
}

Object* PathNamePersistentManager::LoadObjectOnLoadingThread(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    {
        Mutex::AutoLock mapLock(GetObjectIDMapMutex());
        if (Object* live = FindLiveObject(instanceID))
            return live;
    }
    {
        Mutex::AutoLock integrationLock(m_IntegrationLock);
        if (Object** waiting = m_AwaitingIntegration.Find(instanceID))
            return *waiting;
    }
    if (instanceID < 0)
        return nullptr;
    Mutex::AutoLock lock(m_Lock);
    if (m_CurrentBatch != nullptr)
        if (Object* pending = m_CurrentBatch->Find(instanceID))
            return pending;
    if (IsReadingOnThisThread())
    {
        ErrorString(kRecursiveSerialization);
        return nullptr;
    }
    LoadObjectsThreadedLocked(&instanceID, 1, nullptr, false, -1);
    Mutex::AutoLock integrationLock(m_IntegrationLock);
    Object** waiting = m_AwaitingIntegration.Find(instanceID);
    return waiting != nullptr ? *waiting : nullptr;
}

void PathNamePersistentManager::LoadObjectsThreaded(const int* instanceIDs, size_t count,
                                                    PersistentLoadRequest& request, bool sort)
{
    if (IsReadingOnThisThread())
    {
        ErrorString(kRecursiveSerialization);
        return;
    }
    Mutex::AutoLock lock(m_Lock);
    LoadObjectsThreadedLocked(instanceIDs, count, &request, sort, -1);
}

void PathNamePersistentManager::LoadObjectsThreadedLocked(const int* instanceIDs, size_t count,
                                                          PersistentLoadRequest* request, bool sort, int sceneFileIndex)
{
    std::vector<int> order(instanceIDs, instanceIDs + count);
    if (sort)
    {
        // The files' own order: by file, then by where the object's bytes start.
        std::vector<std::tuple<int, uint64_t, int>> keys;
        keys.reserve(order.size());
        for (int instanceID : order)
        {
            Identifier identifier;
            uint64_t byteStart = UINT64_MAX;
            int fileIndex = INT_MAX;
            if (FindIdentifier(instanceID, identifier))
            {
                fileIndex = identifier.fileIndex;
                SerializedFile* file = m_Files[static_cast<size_t>(fileIndex)]->file.get();
                const int objectIndex = file != nullptr ? file->FindObjectIndex(identifier.localID) : -1;
                if (objectIndex >= 0)
                    byteStart = file->GetObjectEntry(static_cast<size_t>(objectIndex)).byteStart;
            }
            keys.emplace_back(fileIndex, byteStart, instanceID);
        }
        std::stable_sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i)
            order[i] = std::get<2>(keys[i]);
    }

    LoadBatch batch(*this, true);
    LoadBatch* outer = m_CurrentBatch;
    m_CurrentBatch = &batch;
    for (int instanceID : order)
        if (instanceID > 0)
            batch.Enqueue(instanceID);
    batch.ReadAll(request);
    m_CurrentBatch = outer;
    batch.PublishForIntegration(request, sceneFileIndex);
}

void PathNamePersistentManager::ListFileObjects(const char* path, dynamic_array<FileObjectInfo>& objects)
{
    Mutex::AutoLock lock(m_Lock);
    objects.clear();
    SerializedFile* file = GetOpenFile(InsertPath(path));
    if (file == nullptr)
        return;
    objects.reserve(file->GetObjectCount());
    for (size_t i = 0; i < file->GetObjectCount(); ++i)
        objects.push_back(FileObjectInfo{file->GetObjectEntry(i).pathID, file->GetObjectType(i)});
}

void PathNamePersistentManager::BindSceneObjectIDs(int fileIndex, const dynamic_array<int64_t>& localIDs,
                                                   dynamic_array<int>& ids)
{
    // A previous binding of the same identifier (an earlier load of the file) is dropped: the scene's
    // objects get new ids.
    for (int64_t localID : localIDs)
    {
        if (const int* found = m_IDOfIdentifier.Find(Identifier{fileIndex, localID}))
        {
            m_IdentifierOfID.Erase(*found);
            m_IDOfIdentifier.Erase(Identifier{fileIndex, localID});
        }
    }
    int64_t lowest = 0;
    int64_t highest = -1;
    for (int64_t localID : localIDs)
    {
        lowest = std::min(lowest, localID);
        highest = std::max(highest, localID);
    }
    // The block [start, start + 2 x (highest + 1)) must lie below the end of the id range; otherwise
    // (negative or huge local ids, few ids left) every object takes the next id of the counter.
    const int64_t start = m_NextInstanceID;
    const bool blockFits = start > 0 && lowest >= 0 && highest < (int64_t(INT_MAX) - start) / 2;
    ids.clear();
    for (int64_t localID : localIDs)
    {
        if (!blockFits)
        {
            ids.push_back(FindOrAllocateInstanceID(fileIndex, localID));
            continue;
        }
        const int instanceID = static_cast<int>(start + 2 * localID);
        m_IDOfIdentifier.InsertOrAssign(Identifier{fileIndex, localID}, instanceID);
        m_IdentifierOfID.InsertOrAssign(instanceID, Identifier{fileIndex, localID});
        ids.push_back(instanceID);
    }
    if (blockFits)
    {
        const int64_t next = start + 2 * (highest + 1);
        m_NextInstanceID = next <= int64_t(INT_MAX) - 1 ? static_cast<int>(next) : -1;
    }
}

void PathNamePersistentManager::LoadFileObjects(const char* path, const int64_t* localIDs, size_t count,
                                                dynamic_array<int>& outIDs, LoadFileObjectsMode mode,
                                                PersistentLoadRequest& request)
{
    if (IsReadingOnThisThread())
    {
        ErrorString(kRecursiveSerialization);
        return;
    }
    Mutex::AutoLock lock(m_Lock);
    const int fileIndex = InsertPath(path);
    SerializedFile* file = GetOpenFile(fileIndex);
    dynamic_array<int64_t> locals(kMemTempAlloc);
    if (localIDs != nullptr)
        locals.assign(localIDs, localIDs + count);
    else if (file != nullptr)
    {
        for (size_t i = 0; i < file->GetObjectCount(); ++i)
            locals.push_back(file->GetObjectEntry(i).pathID);
        request.totalCount += static_cast<float>(locals.size());
    }
    if (file == nullptr)
    {
        outIDs.resize_initialized(outIDs.size() + locals.size(), 0);
        return;
    }

    dynamic_array<int> ids(kMemTempAlloc);
    if (mode == kLoadFileObjectsAsSceneObjects)
        BindSceneObjectIDs(fileIndex, locals, ids);
    else
        for (int64_t localID : locals)
            ids.push_back(FindOrAllocateInstanceID(fileIndex, localID));
    LoadObjectsThreadedLocked(ids.data(), ids.size(), &request, false,
                              mode == kLoadFileObjectsAsSceneObjects ? fileIndex : -1);

    Mutex::AutoLock integrationLock(m_IntegrationLock);
    for (int instanceID : ids)
    {
        const bool loaded = instanceID != 0 && m_AwaitingIntegration.Contains(instanceID);
        outIDs.push_back(loaded ? instanceID : 0);
        // Scene objects belong to their scene from now on, not to the file.
        if (mode == kLoadFileObjectsAsSceneObjects && instanceID != 0)
        {
            Identifier identifier;
            if (FindIdentifier(instanceID, identifier))
            {
                m_IDOfIdentifier.Erase(identifier);
                m_IdentifierOfID.Erase(instanceID);
            }
        }
    }
}

void PathNamePersistentManager::HandOverIntegrations(RingBlockQueue<int>& queue)
{
    // (awake list, read position, id): handed over list by list, in read order within a list.
    std::vector<std::tuple<int, size_t, int>> order;
    {
        Mutex::AutoLock lock(m_IntegrationLock);
        order.reserve(m_NotHandedOver.size());
        for (size_t i = 0; i < m_NotHandedOver.size(); ++i)
        {
            if (Object** waiting = m_AwaitingIntegration.Find(m_NotHandedOver[i]))
                order.emplace_back(AwakeGroupToList(GetAwakeGroup((*waiting)->GetType())), i, m_NotHandedOver[i]);
        }
        m_NotHandedOver.clear();
    }
    std::sort(order.begin(), order.end());
    for (const auto& entry : order)
        queue.Push(std::get<2>(entry));
}

void PathNamePersistentManager::FillDeferredAwakeList(const int* instanceIDs, size_t count, DeferredAwakeList& list)
{
    Mutex::AutoLock lock(m_IntegrationLock);
    for (size_t i = 0; i < count; ++i)
        if (Object* object = TakeAwaitingIntegration(instanceIDs[i]))
            list.Add(*object);
}

void PathNamePersistentManager::SetFileObjectLabel(const char* path, MemLabelId label)
{
    Mutex::AutoLock lock(m_Lock);
    m_Files[static_cast<size_t>(InsertPath(path))]->objectLabel = label;
}

void PathNamePersistentManager::SetFileKept(const char* path, bool kept)
{
    Mutex::AutoLock lock(m_Lock);
    m_Files[static_cast<size_t>(InsertPath(path))]->kept = kept;
}

bool PathNamePersistentManager::IsFileKept(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindPathIndex(path);
    return index >= 0 && m_Files[static_cast<size_t>(index)]->kept;
}

void PathNamePersistentManager::CollectFileObjectIDs(const char* path, dynamic_array<int>& instanceIDs)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindPathIndex(path);
    if (index < 0)
        return;
    Mutex::AutoLock mapLock(GetObjectIDMapMutex());
    const size_t first = instanceIDs.size();
    m_IdentifierOfID.ForEach([&](int32_t instanceID, const Identifier& identifier) {
        if (identifier.fileIndex == index && FindLiveObject(instanceID) != nullptr)
            instanceIDs.push_back(instanceID);
    });
    std::sort(instanceIDs.begin() + first, instanceIDs.end());
}

void PathNamePersistentManager::ForgetFileObjects(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindPathIndex(path);
    if (index < 0)
        return;
    Mutex::AutoLock mapLock(GetObjectIDMapMutex());
    dynamic_array<int> forgotten(kMemTempAlloc);
    m_IdentifierOfID.ForEach([&](int32_t instanceID, const Identifier& identifier) {
        if (identifier.fileIndex == index)
            forgotten.push_back(instanceID);
    });
    for (int instanceID : forgotten)
    {
        if (Object* object = FindLiveObject(instanceID))
            object->SetIsPersistent(false);
        m_IDOfIdentifier.Erase(*m_IdentifierOfID.Find(instanceID));
        m_IdentifierOfID.Erase(instanceID);
    }
}

void PathNamePersistentManager::ForgetInstanceID(int instanceID)
{
    Mutex::AutoLock lock(m_Lock);
    Identifier identifier;
    if (!FindIdentifier(instanceID, identifier))
        return;
    m_IDOfIdentifier.Erase(identifier);
    m_IdentifierOfID.Erase(instanceID);
}

int PathNamePersistentManager::UnloadUnusedSerializedFiles()
{
    Mutex::AutoLock lock(m_Lock);
    std::vector<bool> used(m_Files.size(), false);
    {
        Mutex::AutoLock integrationLock(m_IntegrationLock);
        Mutex::AutoLock mapLock(GetObjectIDMapMutex());
        m_IdentifierOfID.ForEach([&](int32_t instanceID, const Identifier& identifier) {
            if (!used[static_cast<size_t>(identifier.fileIndex)] &&
                (FindLiveObject(instanceID) != nullptr || m_AwaitingIntegration.Contains(instanceID)))
                used[static_cast<size_t>(identifier.fileIndex)] = true;
        });
    }
    int closed = 0;
    int open = 0;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        FileEntry& entry = *m_Files[i];
        if (entry.file == nullptr)
            continue;
        if (used[i] || entry.kept)
        {
            ++open;
            continue;
        }
        entry.file.reset();
        entry.openTried = false;
        entry.openError.clear();
        ++closed;
    }
    PrintConsole(kUnloadingUnusedSerializedFiles, closed, open);
    return closed;
}
