#pragma once
// The command buffers a camera (25 events) or a light (6 events) keeps at its events, each with a mask that
// says at which executions of the event it runs. Every entry holds one reference on its buffer.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"

class RenderingCommandBuffer;
class RenderNodeQueue;
struct ShaderPassContext;

class CommandBufferEventLists
{
  public:
    explicit CommandBufferEventLists(int eventCount);
    // Copies every buffer (new buffers with the same commands), with the masks.
    CommandBufferEventLists(const CommandBufferEventLists& other);
    CommandBufferEventLists& operator=(const CommandBufferEventLists& other) = delete;
    ~CommandBufferEventLists();

    int GetEventCount() const { return m_EventCount; }
    // Events outside 0 to count - 1 are ignored (nothing added, removed or run; empty lists answered).
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t mask = 0xFFFFFFFFu);
    // Every occurrence of the buffer at the event, keeping the order of the rest.
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers();
    const dynamic_array<RenderingCommandBuffer*>& GetCommandBuffers(int event) const;
    const dynamic_array<uint32_t>& GetMasks(int event) const;
    int GetCommandBufferCount() const;
    // Runs, in order, every buffer of the event whose mask shares a bit with the given one.
    void ExecuteCommandBuffers(int event, uint32_t mask, ShaderPassContext& context,
                               RenderNodeQueue& queue) const;
    void ReleaseExecutionState();

  private:
    bool IsValidEvent(int event) const { return event >= 0 && event < m_EventCount; }
    int m_EventCount;
    dynamic_array<RenderingCommandBuffer*>* m_Buffers;
    dynamic_array<uint32_t>* m_Masks;
};
