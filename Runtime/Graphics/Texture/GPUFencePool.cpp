#include "Runtime/Graphics/Texture/GPUFencePool.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
GPUFencePool* gPool = nullptr;

GPUFenceRecord* NewRecord()
{
    GPUFenceRecord* record = VELMO_NEW(GPUFenceRecord, kMemGfxDevice)();
    record->refCount.store(0);
    return record;
}
} // namespace

GPUFencePool::GPUFencePool()
{
    for (int i = 0; i < kInitialRecords; ++i)
    {
        m_All.push_back(NewRecord());
        m_Free.push_back(m_All.back());
    }
}

GPUFencePool::~GPUFencePool()
{
    for (GPUFenceRecord* record : m_All)
        VELMO_DELETE(record, kMemGfxDevice);
}

GPUFenceRecord* GPUFencePool::TakeRecord()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Free.empty())
    {
        m_All.push_back(NewRecord());
        return m_All.back();
    }
    GPUFenceRecord* record = m_Free.back();
    m_Free.pop_back();
    return record;
}

GPUFenceRecord* GPUFencePool::CreateRecord()
{
    GPUFenceRecord* record = TakeRecord();
    record->refCount.fetch_add(1);
    Mutex::AutoLock lock(m_Lock);
    m_Pending.push_back(record);
    return record;
}

void GPUFencePool::ReleaseRecord(GfxDevice& device, GPUFenceRecord* record)
{
    if (record == nullptr || record->refCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (record->nativeFence != nullptr)
        device.ReleaseGPUFence(record->nativeFence);
    record->nativeFence = nullptr;
    Mutex::AutoLock lock(m_Lock);
    m_Free.push_back(record);
}

void GPUFencePool::ProcessFences(GfxDevice& device)
{
    std::vector<GPUFenceRecord*> pending;
    {
        Mutex::AutoLock lock(m_Lock);
        pending.swap(m_Pending);
    }
    std::vector<GPUFenceRecord*> still;
    for (GPUFenceRecord* record : pending)
    {
        if (device.HasGPUFencePassed(record->nativeFence))
        {
            record->version.fetch_add(1, std::memory_order_relaxed);
            ReleaseRecord(device, record);
        }
        else
            still.push_back(record);
    }
    Mutex::AutoLock lock(m_Lock);
    m_Pending.insert(m_Pending.begin(), still.begin(), still.end());
}

size_t GPUFencePool::GetFreeCount() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Free.size();
}

size_t GPUFencePool::GetPendingCount() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Pending.size();
}

GPUFencePool* GetGPUFencePool()
{
    if (gPool == nullptr && GetUncheckedGfxDevice() != nullptr)
        gPool = VELMO_NEW(GPUFencePool, kMemGfxDevice)();
    return gPool;
}

void DestroyGPUFencePool()
{
    if (gPool != nullptr)
        VELMO_DELETE(gPool, kMemGfxDevice);
    gPool = nullptr;
}

GPUFenceRecord* CreateGPUFence(uint32_t stage)
{
    GPUFencePool* pool = GetGPUFencePool();
    if (pool == nullptr)
        return nullptr;
    GPUFenceRecord* record = pool->CreateRecord();
    GetGfxDevice().CreateGPUFence(record, stage);
    return record;
}

bool HasGPUFencePassed(GPUFenceRecord* record)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (record == nullptr || device == nullptr)
        return false;
    return device->HasGPUFencePassed(record->nativeFence);
}
