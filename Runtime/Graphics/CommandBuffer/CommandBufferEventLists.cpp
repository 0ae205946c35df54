#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include <algorithm>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

namespace
{
const dynamic_array<RenderingCommandBuffer*> kNoBuffers(kMemRenderer);
const dynamic_array<uint32_t> kNoMasks(kMemRenderer);
} // namespace

CommandBufferEventLists::CommandBufferEventLists(int eventCount) : m_EventCount(std::max(0, eventCount))
{
    m_Buffers = new dynamic_array<RenderingCommandBuffer*>[m_EventCount];
    m_Masks = new dynamic_array<uint32_t>[m_EventCount];
}

CommandBufferEventLists::CommandBufferEventLists(const CommandBufferEventLists& other)
    : CommandBufferEventLists(other.m_EventCount)
{
    for (int event = 0; event < m_EventCount; ++event)
    {
        for (RenderingCommandBuffer* buffer : other.m_Buffers[event])
            m_Buffers[event].push_back(buffer->Copy());
        m_Masks[event] = other.m_Masks[event];
    }
}

CommandBufferEventLists::~CommandBufferEventLists()
{
    RemoveAllCommandBuffers();
    delete[] m_Buffers;
    delete[] m_Masks;
}

void CommandBufferEventLists::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t mask)
{
    if (!IsValidEvent(event) || buffer == nullptr)
        return;
    buffer->Retain();
    m_Buffers[event].push_back(buffer);
    m_Masks[event].push_back(mask);
}

void CommandBufferEventLists::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (!IsValidEvent(event))
        return;
    dynamic_array<RenderingCommandBuffer*>& buffers = m_Buffers[event];
    dynamic_array<uint32_t>& masks = m_Masks[event];
    size_t kept = 0;
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        if (buffers[i] == buffer)
        {
            buffer->Release();
            continue;
        }
        buffers[kept] = buffers[i];
        masks[kept] = masks[i];
        ++kept;
    }
    buffers.resize_uninitialized(kept);
    masks.resize_uninitialized(kept);
}

void CommandBufferEventLists::RemoveCommandBuffers(int event)
{
    if (!IsValidEvent(event))
        return;
    for (RenderingCommandBuffer* buffer : m_Buffers[event])
        buffer->Release();
    m_Buffers[event].clear();
    m_Masks[event].clear();
}

void CommandBufferEventLists::RemoveAllCommandBuffers()
{
    for (int event = 0; event < m_EventCount; ++event)
        RemoveCommandBuffers(event);
}

const dynamic_array<RenderingCommandBuffer*>& CommandBufferEventLists::GetCommandBuffers(int event) const
{
    return IsValidEvent(event) ? m_Buffers[event] : kNoBuffers;
}

const dynamic_array<uint32_t>& CommandBufferEventLists::GetMasks(int event) const
{
    return IsValidEvent(event) ? m_Masks[event] : kNoMasks;
}

int CommandBufferEventLists::GetCommandBufferCount() const
{
    size_t count = 0;
    for (int event = 0; event < m_EventCount; ++event)
        count += m_Buffers[event].size();
    return static_cast<int>(count);
}

void CommandBufferEventLists::ExecuteCommandBuffers(int event, uint32_t mask, ShaderPassContext& context,
                                                    RenderNodeQueue& queue) const
{
    if (!IsValidEvent(event))
        return;
    const dynamic_array<RenderingCommandBuffer*>& buffers = m_Buffers[event];
    for (size_t i = 0; i < buffers.size(); ++i)
        if ((m_Masks[event][i] & mask) != 0)
            buffers[i]->Execute(context, queue, false, nullptr, kCommandQueueGraphics, nullptr);
}

void CommandBufferEventLists::ReleaseExecutionState()
{
    for (int event = 0; event < m_EventCount; ++event)
        for (RenderingCommandBuffer* buffer : m_Buffers[event])
            buffer->ReleaseExecutionState();
}
