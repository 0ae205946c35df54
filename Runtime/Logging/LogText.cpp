#include "Runtime/Logging/LogText.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

LogText::LogText() : m_Data(m_Inline), m_Size(0), m_Capacity(kInlineCapacity - 1)
{
    m_Inline[0] = 0;
}

LogText::~LogText()
{
    if (m_Data != m_Inline)
        FreeWithLabel(m_Data, kMemString);
}

void LogText::Reserve(size_t capacity)
{
    if (capacity <= m_Capacity)
        return;
    size_t grown = m_Capacity * 2;
    if (grown < capacity)
        grown = capacity;
    char* data =
        static_cast<char*>(MallocWithLabel(grown + 1, 16, kMemString, kAllocateOptionNone, "", __LINE__));
    memcpy(data, m_Data, m_Size + 1);
    if (m_Data != m_Inline)
        FreeWithLabel(m_Data, kMemString);
    m_Data = data;
    m_Capacity = grown;
}

void LogText::assign(const char* text)
{
    assign(text, text != nullptr ? strlen(text) : 0);
}

void LogText::assign(const char* text, size_t length)
{
    if (IsInside(text))
    {
        // A part of this text: move it to the front.
        memmove(m_Data, text, length);
        m_Size = length;
        m_Data[m_Size] = 0;
        return;
    }
    clear();
    append(text, length);
}

void LogText::append(const char* text)
{
    append(text, text != nullptr ? strlen(text) : 0);
}

void LogText::append(const char* text, size_t length)
{
    if (length == 0)
        return;
    if (IsInside(text))
    {
        size_t offset = static_cast<size_t>(text - m_Data);
        Reserve(m_Size + length);
        text = m_Data + offset;
    }
    else
    {
        Reserve(m_Size + length);
    }
    memmove(m_Data + m_Size, text, length);
    m_Size += length;
    m_Data[m_Size] = 0;
}

bool LogText::IsInside(const char* text) const
{
    return text >= m_Data && text <= m_Data + m_Size;
}

void LogText::clear()
{
    m_Size = 0;
    m_Data[0] = 0;
}
