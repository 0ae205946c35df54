#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

ThreadedDisplayList::ThreadedDisplayList(const void* data, uint32_t size)
    : m_Bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size), m_RefCount(1)
{
}

void ThreadedDisplayList::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        VELMO_DELETE(this, kMemGfxThread);
}

void ThreadedDisplayList::Replay(GfxDeviceWorker& worker) const
{
    ThreadedStreamBuffer stream(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
    worker.Run(stream);
}
