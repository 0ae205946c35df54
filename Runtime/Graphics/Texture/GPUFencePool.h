#pragma once
// The engine-side records of GPU fences: a pool of reusable records, the fences still pending, a reference
// count per record (the script side and render-thread commands may hold one at the same time) and a
// version that tells a script handle its fence has passed once it differs from the version it read.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/Mutex.h"

class GfxDevice;

struct GPUFenceRecord : GPUFence
{
    std::atomic<int32_t> version{1};
};

class GPUFencePool
{
  public:
    static constexpr int kInitialRecords = 32;

    GPUFencePool();
    ~GPUFencePool();
    GPUFencePool(const GPUFencePool&) = delete;
    GPUFencePool& operator=(const GPUFencePool&) = delete;

    // A free record (a new one when none is free).
    GPUFenceRecord* TakeRecord();
    // A record holding one reference, on the pending list.
    GPUFenceRecord* CreateRecord();
    // Drops one reference; the last releases the native fence and frees the record for reuse.
    void ReleaseRecord(GfxDevice& device, GPUFenceRecord* record);
    // Passed fences leave the pending list: version + 1 and their reference dropped.
    void ProcessFences(GfxDevice& device);

    size_t GetFreeCount() const;
    size_t GetPendingCount() const;

  private:
    mutable Mutex m_Lock;
    std::vector<GPUFenceRecord*> m_Free;
    std::vector<GPUFenceRecord*> m_Pending;
    std::vector<GPUFenceRecord*> m_All;
};

// The pool of the installed device (made on first use, destroyed with DestroyGPUFencePool).
GPUFencePool* GetGPUFencePool();
void DestroyGPUFencePool();
// The scripting side: a record with its native fence made by the device on the given stage (null without
// a device), and whether the record's fence has passed.
GPUFenceRecord* CreateGPUFence(uint32_t stage);
bool HasGPUFencePassed(GPUFenceRecord* record);
