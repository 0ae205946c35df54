#include "Runtime/Loading/LoadOperation.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
const AsyncUploadInterface gNoUploadInterface;
std::atomic<const AsyncUploadInterface*> gUploadInterface{&gNoUploadInterface};

// The asset classes whose integration is spread over frames before a scene activates.
struct SortedTypes
{
    const RuntimeTypeRecord* texture;
    const RuntimeTypeRecord* others[3];

    SortedTypes()
    {
        TypeRegistry& registry = GetTypeRegistry();
        texture = registry.FindTypeByName("Texture");
        others[0] = registry.FindTypeByName("AnimationClip");
        others[1] = registry.FindTypeByName("AudioClip");
        others[2] = registry.FindTypeByName("Mesh");
    }
};

const SortedTypes& GetSortedTypes()
{
    static const SortedTypes types;
    return types;
}

bool WithinBudget(uint64_t start, int budgetMs)
{
    const uint64_t now = GetClock().GetTicks();
    const uint64_t elapsedMs = now > start ? TicksToNanoseconds(now - start) / 1000000u : 0;
    return static_cast<int64_t>(elapsedMs) < budgetMs;
}
} // namespace

const AsyncUploadInterface* SetAsyncUploadInterface(const AsyncUploadInterface* uploadInterface)
{
    return gUploadInterface.exchange(uploadInterface != nullptr ? uploadInterface : &gNoUploadInterface);
}

LoadOperation::LoadOperation(MemLabelId label)
    : PreloadManagerOperation(label), m_ObjectList(label), m_KeepOrder(true),
      m_ObjectQueue(kMemSerialization, kObjectQueueFirstBlockBytes),
      m_UploadQueue(kMemSerialization, kUploadQueueFirstBlockBytes)
{
}

LoadOperation::~LoadOperation() = default;

PathNamePersistentManager& LoadOperation::GetLoadingManager()
{
    return *GetPathNamePersistentManager();
}

void LoadOperation::SortObject(Object& object, void* self)
{
    LoadOperation& operation = *static_cast<LoadOperation*>(self);
    const SortedTypes& types = GetSortedTypes();
    const AsyncUploadInterface& uploads = *gUploadInterface.load();
    if (object.IsDerivedFrom(types.texture))
    {
        AsyncUploadFence fence;
        if (uploads.getPendingUpload != nullptr && uploads.getPendingUpload(object, fence) && fence.slot != 0)
        {
            operation.m_UploadQueue.Push(UploadEntry{fence, object.GetInstanceID(), 0});
            return;
        }
        operation.m_ObjectQueue.Push(object.GetInstanceID());
        return;
    }
    for (const RuntimeTypeRecord* type : types.others)
        if (object.IsDerivedFrom(type))
        {
            operation.m_ObjectQueue.Push(object.GetInstanceID());
            return;
        }
}

void LoadOperation::PrepareLoadRequest(PersistentLoadRequest& request, float totalCount)
{
    request.progressTarget = &GetProgressTarget();
    request.progressShare = kLoadingProgressShare;
    request.totalCount = totalCount;
    request.loadedCount = 0.0f;
    request.callbacks.push_back(PersistentLoadRequest::Callback{&LoadOperation::SortObject, this});
}

void LoadOperation::HandOverIntegrations()
{
    GetLoadingManager().HandOverIntegrations(m_ObjectQueue);
}

void LoadOperation::RunOnLoadingThread()
{
    PersistentLoadRequest request;
    PrepareLoadRequest(request, static_cast<float>(m_ObjectList.size()));
    GetLoadingManager().LoadObjectsThreaded(m_ObjectList.data(), m_ObjectList.size(), request, !m_KeepOrder);
    HandOverIntegrations();
    m_ObjectList.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateWithinBudget(int budgetMs)
{
    const uint64_t start = GetClock().GetTicks();
    PathNamePersistentManager& manager = GetLoadingManager();
    const AsyncUploadInterface& uploads = *gUploadInterface.load();
    UploadEntry upload;
    while (WithinBudget(start, budgetMs) && m_UploadQueue.Peek(upload))
    {
        if (uploads.isUploadComplete != nullptr && !uploads.isUploadComplete(upload.fence))
            return false;
        if (!manager.GetIntegrationLock().TryLock())
            return false;
        manager.IntegrateObject(upload.instanceID);
        m_UploadQueue.Pop();
    }
    int instanceID = 0;
    while (WithinBudget(start, budgetMs) && m_ObjectQueue.Peek(instanceID))
    {
        if (!manager.GetIntegrationLock().TryLock())
            return false;
        manager.IntegrateObject(instanceID);
        m_ObjectQueue.Pop();
    }
    return m_UploadQueue.IsEmpty() && m_ObjectQueue.IsEmpty();
}

void LoadOperation::FreeQueues()
{
    m_ObjectQueue.FreeAll();
    m_UploadQueue.FreeAll();
}

void LoadOperation::FinishOnMainThread()
{
    FreeQueues();
}
