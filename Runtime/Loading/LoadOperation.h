#pragma once
// The operation that loads a list of objects: its loading half reads them through the persistent manager
// on the loading thread; its time-sliced integration wakes them on the main thread a few at a time.
//
// What the loading thread read waits in two queues (single producer: the loading thread; single consumer:
// the main thread): textures whose GPU upload is still under way, in the upload queue, and every other
// object to integrate, in the object queue. The object sorter puts textures, meshes, animation clips and
// audio clips in as soon as each is read; the rest is handed over when the loading half ends. Integration
// takes one object at a time while the budget lasts, through the persistent manager's integration lock,
// which it only tries: when the loading thread holds it, integration goes on in the next step.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Loading/PreloadManagerOperation.h"
#include "Runtime/Threads/RingBlockQueue.h"

class Object;
class PathNamePersistentManager;
struct PersistentLoadRequest;

// The graphics device's asynchronous-upload record of a texture.
struct AsyncUploadFence
{
    uint64_t uploadID;
    uint64_t slot;
};

// What the graphics layer provides. Null functions: no texture has an upload pending.
struct AsyncUploadInterface
{
    // A texture whose upload is still queued gives its fence (true).
    bool (*getPendingUpload)(Object& texture, AsyncUploadFence& fence) = nullptr;
    // Whether the upload of the fence has been done.
    bool (*isUploadComplete)(const AsyncUploadFence& fence) = nullptr;
};
// Installs the interface (null: none); returns the previous one.
const AsyncUploadInterface* SetAsyncUploadInterface(const AsyncUploadInterface* uploadInterface);

class LoadOperation : public PreloadManagerOperation
{
  public:
    static constexpr uint32_t kObjectQueueFirstBlockBytes = 4096;
    static constexpr uint32_t kUploadQueueFirstBlockBytes = 32768;
    // The share of the progress that the loading half reports (1.0 once it has returned).
    static constexpr float kLoadingProgressShare = 0.9f;

    explicit LoadOperation(MemLabelId label);
    ~LoadOperation() override;

    // The instance ids to load (filled by the creator before queueing).
    dynamic_array<int>& GetObjectList() { return m_ObjectList; }
    // False: the persistent manager reads the objects in its own order.
    void SetKeepOrder(bool keepOrder) { m_KeepOrder = keepOrder; }

    void RunOnLoadingThread() override;
    bool IntegrateWithinBudget(int budgetMs) override;
    void FinishOnMainThread() override;

  protected:
    // A load request whose progress goes into this operation's and whose reads go through the sorter.
    void PrepareLoadRequest(PersistentLoadRequest& request, float totalCount);
    // Hands every further object waiting for integration to the object queue.
    void HandOverIntegrations();
    // Frees every block of both queues.
    void FreeQueues();
    static PathNamePersistentManager& GetLoadingManager();

  private:
    struct UploadEntry
    {
        AsyncUploadFence fence;
        int32_t instanceID;
        int32_t padding;
    };
    static void SortObject(Object& object, void* self);

    dynamic_array<int> m_ObjectList;
    bool m_KeepOrder;
    RingBlockQueue<int> m_ObjectQueue;
    RingBlockQueue<UploadEntry> m_UploadQueue;
};
