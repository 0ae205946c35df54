#pragma once
// Input events for the GUI: one record per mouse, key or command event, queued oldest first. Nothing on
// this platform posts events (touches reach scripts through the touch records and the simulated mouse);
// the queue is emptied after every frame. Main thread only.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"

enum InputEventModifiers : int32_t
{
    kInputEventShift = 1 << 0,
};

struct InputEvent
{
    // The type Init gives.
    static constexpr int32_t kInitialType = 11;

    InputEvent() = default;
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    InputEvent(InputEvent&& other) noexcept;
    InputEvent& operator=(InputEvent&& other) noexcept;
    ~InputEvent();

    // Type 11, every other field 0, no command name; the display index is the given one.
    static void Init(InputEvent& event, int32_t display);

    // The owned command name (a copy is taken), or null.
    const char* GetCommandName() const { return m_CommandName; }
    void SetCommandName(const char* name);

    int32_t type = 0;
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button = 0;
    int32_t modifiers = 0;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    int32_t displayIndex = 0;
    uint8_t flags = 0;

  private:
    char* m_CommandName = nullptr;
};

class InputEventQueue
{
  public:
    InputEventQueue() = default;
    InputEventQueue(const InputEventQueue&) = delete;
    InputEventQueue& operator=(const InputEventQueue&) = delete;

    int GetCount() const { return static_cast<int>(m_Events.size()); }
    // Null outside 0..count-1.
    InputEvent* GetEvent(int index);
    void PostEvent(const InputEvent& event) { m_Events.push_back(event); }
    // Removes (and destroys) the event at the index; nothing outside the queue.
    void RemoveEvent(int index);
    // The newest event of the display, or null.
    InputEvent* FindLastOfDisplay(int32_t display);
    // Copies the oldest event into target and removes it; false when the queue is empty.
    bool PopFront(InputEvent& target);
    void Clear() { m_Events.clear_dealloc(); }

  private:
    dynamic_array<InputEvent> m_Events;
};

InputEventQueue& GetInputEventQueue();
