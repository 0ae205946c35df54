#include "Runtime/GfxDevice/opengles/GlesCounterStaging.h"

GlesCounterStaging::~GlesCounterStaging()
{
    m_Pool.Release(m_Staging);
}

void GlesCounterStaging::SyncCounters()
{
    m_Barriers.Flush(m_Pool.GetApi(), GL_ATOMIC_COUNTER_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
}

bool GlesCounterStaging::Bind(BufferGLES& buffer, int32_t binding, int32_t offset)
{
    GlesApi& api = m_Pool.GetApi();
    if (buffer.GetCounterStorage() == nullptr || binding < 0 || offset < 0 || offset % 4 != 0 ||
        offset / 4 >= kSlotCount || api.glBindBufferBase == nullptr)
        return false;
    if (m_Staging == nullptr)
        m_Staging = m_Pool.Acquire(kSlotCount * 4, kGlesBufferCounterScratch, true);
    buffer.counterBinding = binding;
    buffer.counterOffset = offset;
    const int32_t slot = offset / 4;
    if (m_Slots[slot] != &buffer)
    {
        SyncCounters();
        // The slot's previous owner takes its counter back into its own storage.
        if (BufferGLES* previous = m_Slots[slot])
        {
            previous->GetCounterStorage()->CopyFrom(*m_Staging, static_cast<uint64_t>(offset), 0, 4);
            previous->counterSlot = -1;
            m_Slots[slot] = nullptr;
        }
        const int32_t old = buffer.counterSlot;
        if (old >= 0 && m_Slots[old] == &buffer)
        {
            m_Staging->CopyFrom(*m_Staging, static_cast<uint64_t>(old) * 4, static_cast<uint64_t>(offset), 4);
            m_Slots[old] = nullptr;
        }
        else
            m_Staging->CopyFrom(*buffer.GetCounterStorage(), 0, static_cast<uint64_t>(offset), 4);
        m_Slots[slot] = &buffer;
        buffer.counterSlot = slot;
    }
    buffer.GetCounterStorage()->MarkUsed();
    m_Staging->MarkUsed();
    api.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(binding), m_Staging->GetGLName());
    // The shaders that run next may count.
    m_Barriers.AddPending(GL_ATOMIC_COUNTER_BARRIER_BIT);
    return true;
}

void GlesCounterStaging::SetValue(BufferGLES& buffer, uint32_t value)
{
    DataBufferGLES* storage = buffer.GetCounterStorage();
    if (storage == nullptr)
        return;
    SyncCounters();
    storage->Upload(0, 4, &value);
    if (buffer.counterSlot >= 0 && m_Slots[buffer.counterSlot] == &buffer)
        m_Staging->Upload(static_cast<uint64_t>(buffer.counterSlot) * 4, 4, &value);
}

bool GlesCounterStaging::CopyCount(BufferGLES& source, BufferGLES& destination, uint64_t offset)
{
    if (source.GetCounterStorage() == nullptr || destination.GetStorage() == nullptr ||
        offset > destination.GetDesc().size || destination.GetDesc().size - offset < 4)
        return false;
    SyncCounters();
    const bool staged = source.counterSlot >= 0 && m_Slots[source.counterSlot] == &source;
    if (staged)
        return destination.GetStorage()->CopyFrom(*m_Staging, static_cast<uint64_t>(source.counterSlot) * 4,
                                                  offset, 4);
    return destination.GetStorage()->CopyFrom(*source.GetCounterStorage(), 0, offset, 4);
}

void GlesCounterStaging::Forget(BufferGLES& buffer)
{
    if (buffer.counterSlot >= 0 && m_Slots[buffer.counterSlot] == &buffer)
        m_Slots[buffer.counterSlot] = nullptr;
    buffer.counterSlot = -1;
}
