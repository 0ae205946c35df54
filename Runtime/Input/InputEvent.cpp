#include "Runtime/Input/InputEvent.h"
#include <cstring>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
char* CopyCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(VELMO_MALLOC(kMemInput, size));
    std::memcpy(copy, name, size);
    return copy;
}

void FreeCommandName(char*& name)
{
    if (name != nullptr)
        VELMO_FREE(kMemInput, name);
    name = nullptr;
}
} // namespace

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), reserved0(other.reserved0), reserved1(other.reserved1),
      character(other.character), keyCode(other.keyCode), displayIndex(other.displayIndex),
      flags(other.flags), m_CommandName(CopyCommandName(other.m_CommandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (&other != this)
    {
        InputEvent copy(other);
        *this = std::move(copy);
    }
    return *this;
}

InputEvent::InputEvent(InputEvent&& other) noexcept
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), reserved0(other.reserved0), reserved1(other.reserved1),
      character(other.character), keyCode(other.keyCode), displayIndex(other.displayIndex),
      flags(other.flags), m_CommandName(std::exchange(other.m_CommandName, nullptr))
{
}

InputEvent& InputEvent::operator=(InputEvent&& other) noexcept
{
    if (&other != this)
    {
        FreeCommandName(m_CommandName);
        type = other.type;
        mousePosition = other.mousePosition;
        delta = other.delta;
        button = other.button;
        modifiers = other.modifiers;
        reserved0 = other.reserved0;
        reserved1 = other.reserved1;
        character = other.character;
        keyCode = other.keyCode;
        displayIndex = other.displayIndex;
        flags = other.flags;
        m_CommandName = std::exchange(other.m_CommandName, nullptr);
    }
    return *this;
}

InputEvent::~InputEvent()
{
    FreeCommandName(m_CommandName);
}

void InputEvent::Init(InputEvent& event, int32_t display)
{
    event = InputEvent();
    event.type = kInitialType;
    event.displayIndex = display;
}

void InputEvent::SetCommandName(const char* name)
{
    char* copy = CopyCommandName(name);
    FreeCommandName(m_CommandName);
    m_CommandName = copy;
}

InputEvent* InputEventQueue::GetEvent(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &m_Events[static_cast<size_t>(index)];
}

void InputEventQueue::RemoveEvent(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_Events.erase(m_Events.begin() + index);
}

InputEvent* InputEventQueue::FindLastOfDisplay(int32_t display)
{
    for (size_t i = m_Events.size(); i-- > 0;)
        if (m_Events[i].displayIndex == display)
            return &m_Events[i];
    return nullptr;
}

bool InputEventQueue::PopFront(InputEvent& target)
{
    if (m_Events.empty())
        return false;
    target = std::move(m_Events[0]);
    m_Events.erase(m_Events.begin());
    return true;
}

InputEventQueue& GetInputEventQueue()
{
    static InputEventQueue queue;
    return queue;
}
