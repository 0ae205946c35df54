// Geometry jobs of the base device: buffer ranges mapped for jobs that fill them on job threads, and the
// writes closed once the jobs are done.
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobSystem.h"

namespace
{
constexpr uint32_t kGeometryJobSlotMask = 0xffffff;
constexpr size_t kGeometryJobMinSlots = 128;
} // namespace

void GfxDevice::ScheduleGeometryJobs(GfxGeometryJobFunction function, const GfxGeometryJobRecord* records,
                                     int32_t count)
{
    if (m_GeometryJobSlots.size() < kGeometryJobMinSlots)
        m_GeometryJobSlots.resize(kGeometryJobMinSlots);
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxGeometryJobRecord& record = records[i];
        const uint32_t slotIndex = record.jobID & kGeometryJobSlotMask;
        if (m_GeometryJobSlots.size() <= slotIndex)
            m_GeometryJobSlots.resize(slotIndex + 1);
        GeometryJobSlot& slot = m_GeometryJobSlots[slotIndex];
        // A slot still in use is closed before it is reused.
        EndGeometryJobSlot(slot);
        GfxGeometryJobOutput& output = *record.output;
        output = GfxGeometryJobOutput();
        if (record.vertexBuffer != nullptr)
            if (void* mapped = BeginBufferWrite(record.vertexBuffer, record.vertexOffset, record.vertexSize))
            {
                slot.vertexBuffer = record.vertexBuffer;
                slot.vertexSize = record.vertexSize;
                output.vertices = mapped;
                output.vertexSize = record.vertexSize;
            }
        if (record.indexBuffer != nullptr)
            if (void* mapped = BeginBufferWrite(record.indexBuffer, record.indexOffset, record.indexSize))
            {
                slot.indexBuffer = record.indexBuffer;
                slot.indexSize = record.indexSize;
                output.indices = mapped;
                output.indexSize = record.indexSize;
            }
        ScheduleJob(slot.fence, reinterpret_cast<JobFunction>(function), &output);
        AddPendingGeometryJob(record.jobID);
    }
}

void GfxDevice::EndGeometryJobSlot(GeometryJobSlot& slot)
{
    if (slot.vertexBuffer == nullptr && slot.indexBuffer == nullptr)
    {
        if (slot.fence.HasGroup())
            SyncFence(slot.fence);
        return;
    }
    if (slot.fence.HasGroup())
        SyncFence(slot.fence);
    if (slot.vertexBuffer != nullptr)
        EndBufferWrite(slot.vertexBuffer, slot.vertexSize);
    if (slot.indexBuffer != nullptr)
        EndBufferWrite(slot.indexBuffer, slot.indexSize);
    slot.vertexBuffer = slot.indexBuffer = nullptr;
}

// Job ids are kept as the slots they select.
void GfxDevice::AddPendingGeometryJob(uint32_t jobID)
{
    const uint32_t slot = jobID & kGeometryJobSlotMask;
    if (std::find(m_PendingGeometryJobs.begin(), m_PendingGeometryJobs.end(), slot) ==
        m_PendingGeometryJobs.end())
        m_PendingGeometryJobs.push_back(slot);
}

bool GfxDevice::TakePendingGeometryJob(uint32_t jobID)
{
    auto it =
        std::find(m_PendingGeometryJobs.begin(), m_PendingGeometryJobs.end(), jobID & kGeometryJobSlotMask);
    if (it == m_PendingGeometryJobs.end())
        return false;
    m_PendingGeometryJobs.erase(it);
    return true;
}

bool GfxDevice::IsGeometryJobPending(uint32_t jobID) const
{
    return std::find(m_PendingGeometryJobs.begin(), m_PendingGeometryJobs.end(),
                     jobID & kGeometryJobSlotMask) != m_PendingGeometryJobs.end();
}

void GfxDevice::EndGeometryJob(uint32_t jobID)
{
    // An id that was never scheduled, or already ended, does nothing.
    if (!TakePendingGeometryJob(jobID))
        return;
    const uint32_t slotIndex = jobID & kGeometryJobSlotMask;
    if (slotIndex < m_GeometryJobSlots.size())
        EndGeometryJobSlot(m_GeometryJobSlots[slotIndex]);
}

void GfxDevice::EndGeometryJobFrame()
{
    for (GeometryJobSlot& slot : m_GeometryJobSlots)
        EndGeometryJobSlot(slot);
    m_PendingGeometryJobs.clear();
}

void GfxDevice::SyncPendingJobs()
{
    for (auto it = m_PendingFences.rbegin(); it != m_PendingFences.rend(); ++it)
        if (it->HasGroup())
            SyncFence(*it);
    m_PendingFences.clear();
}
