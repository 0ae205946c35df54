#pragma once
// Uploads of textures whose pixels live in a resource file: a texture fills a request on the loading
// thread and queues it; the pump (once per frame from the preload manager's integration step, or on demand
// when a texture's pixels are needed at once) reads the data into a ring buffer through 32 read slots on
// the AsyncReadManager and creates the device textures within a time slice. A request is done when its
// generation has moved on from the one its texture kept.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"

class AsyncUploadRingBuffer;
class GfxDevice;
class Object;
class Texture;

enum AsyncUploadFlags : uint8_t
{
    kAsyncUploadColorSpaceMask = 0x3,
    kAsyncUploadKeepCopy = 0x4,
    kAsyncUploadSecondTexture = 0x8,
    kAsyncUploadHasMips = 0x10,
    kAsyncUploadTextureFlag = 0x20,
};

// The packed sampler word of a request.
struct AsyncUploadSettings
{
    static uint32_t Pack(int mipCount, int aniso, int dimension, int usage, int filter, int wrapU, int wrapV, int wrapW);
    static int MipCount(uint32_t s) { return s & 0xFF; }
    static int Aniso(uint32_t s) { return (s >> 8) & 0x3F; }
    static int Dimension(uint32_t s) { return (s >> 14) & 0xF; }
    static int Usage(uint32_t s) { return (s >> 18) & 0xF; }
    static int Filter(uint32_t s) { return (s >> 22) & 0x7; }
    static int WrapU(uint32_t s) { return (s >> 25) & 0x3; }
    static int WrapV(uint32_t s) { return (s >> 27) & 0x3; }
    static int WrapW(uint32_t s) { return (s >> 29) & 0x3; }
};

struct AsyncUploadRequest
{
    TextureID textureId = 0;
    TextureID secondTextureId = 0;
    uint64_t imageSize = 0; // one image with its mips (volumes: the whole chain)
    uint64_t sliceSize = 0; // one slice of an array or one face of a cube map array
    int32_t imageCount = 1;
    int32_t width = 0, height = 0, depth = 1;
    int32_t format = 0;
    uint32_t settings = 0;
    float mipBias = 0.0f;
    uint8_t flags = 0;
    int32_t mipLimit = 0;
    uint8_t* data = nullptr;
    Texture* texture = nullptr;
    core::string path;
    uint64_t offset = 0;
    core::string name;
    std::atomic<int32_t> generation{1};
    uint32_t ringBytes = 0;
};

class AsyncUploadManager
{
  public:
    static constexpr int kSlotCount = 32;

    AsyncUploadManager();
    ~AsyncUploadManager();

    // A request record from the pool (its generation is never 0).
    AsyncUploadRequest* AcquireRequest();
    // Queues the request (any thread) and answers the generation its upload is done after.
    int32_t QueueUploadRequest(AsyncUploadRequest* request);
    static bool HasCompleted(const AsyncUploadRequest* request, int32_t generation)
    {
        return request == nullptr || request->generation.load(std::memory_order_acquire) != generation;
    }

    // The pump: finished reads, then uploads of ready requests while the time slice lasts (stopping right
    // after stopAfterTextureId), then the ring's size, then new reads.
    void AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID stopAfterTextureId);
    // Pumps until the request is done (the texture's pixels are needed now).
    void SyncUpload(GfxDevice& device, TextureID texture, const AsyncUploadRequest* request, int32_t generation,
                    int bufferSizeMB);
    // Blocks on the oldest read in flight.
    void WaitForOldestRead();
    // Closes the file in the read manager unless a slot still reads it (then logs and keeps it open).
    void CloseFile(const core::string& path);

    // State for tests and diagnostics.
    int GetRingCapacity() const { return m_RingCapacity; }
    int GetRequiredCapacity() const { return m_RequiredCapacity; }
    int GetPeakCapacity() const { return m_PeakCapacity; }
    const AsyncUploadRingBuffer* GetRing() const { return m_Ring.get(); }
    int GetIssueSlot() const { return m_IssueSlot; }
    int GetCompletionSlot() const { return m_CompletionSlot; }
    int GetQueuedCount() const { return m_QueuedCount.load(); }
    bool IsIdle() const;

  private:
    void ProcessCompletedReads();
    void ScheduleReads();
    bool IssueRead(AsyncUploadRequest* request, AsyncReadRequest& slot);
    void UpdateRingBuffer(int bufferSizeMB);
    bool Upload(GfxDevice& device, AsyncUploadRequest& request);
    void FinishRequest(AsyncUploadRequest& request);

    int32_t m_IssuedCount = 0;
    int32_t m_CompletedCount = 0;
    std::atomic<int32_t> m_QueuedCount{0};
    int32_t m_RingCapacity = 0;
    int32_t m_RequiredCapacity = 0;
    int m_CompletionSlot = 0;
    int m_IssueSlot = 0;
    int32_t m_PeakCapacity = 0;
    // Queued and ready requests; a request dequeued but waiting for ring space or a slot.
    Mutex m_QueueLock;
    std::deque<AsyncUploadRequest*> m_NewRequests;
    std::deque<AsyncUploadRequest*> m_ReadyRequests;
    std::deque<AsyncUploadRequest*> m_Pool;
    AsyncUploadRequest* m_Pending = nullptr;
    // Guards the slots' state changes and paths against CloseFile.
    Mutex m_SlotLock;
    AsyncReadRequest m_Slots[kSlotCount];
    std::unique_ptr<AsyncUploadRingBuffer> m_Ring;
};

AsyncUploadManager& GetAsyncUploadManager();

// The current quality level's time slice (ms) and buffer size (MB); the settings layer installs the source
// (without one: 2 ms and 4 MB).
void SetAsyncUploadSettingsSource(void (*source)(int& timeSliceMs, int& bufferSizeMB));
void GetAsyncUploadSettings(int& timeSliceMs, int& bufferSizeMB);
// Pumps the manager on the current device with the quality level's values (once per frame).
void ProcessAsyncUploads();
