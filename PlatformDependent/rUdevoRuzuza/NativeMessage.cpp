#include "PlatformDependent/rUdevoRuzuza/NativeMessage.h"
#include <cstring>
#include <utility>

CountedString::CountedString(CountedString&& other) noexcept
    : m_Length(std::exchange(other.m_Length, 0u)), m_Text(std::exchange(other.m_Text, nullptr))
{
}

CountedString& CountedString::operator=(const CountedString& other)
{
    if (this != &other)
        Assign(other.m_Text, static_cast<int>(other.m_Length));
    return *this;
}

CountedString& CountedString::operator=(CountedString&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        m_Length = std::exchange(other.m_Length, 0u);
        m_Text = std::exchange(other.m_Text, nullptr);
    }
    return *this;
}

void CountedString::Assign(const char* text, int length)
{
    Clear();
    if (text == nullptr)
        return;
    size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (size == 0)
        return;
    m_Text = new char[size + 1];
    std::memcpy(m_Text, text, size);
    m_Text[size] = '\0';
    m_Length = static_cast<uint32_t>(size);
}

void CountedString::Clear()
{
    delete[] m_Text;
    m_Text = nullptr;
    m_Length = 0;
}

NativeMessageArgument::NativeMessageArgument(NativeMessageArgument&& other) noexcept
{
    MoveFrom(other);
}

NativeMessageArgument& NativeMessageArgument::operator=(const NativeMessageArgument& other)
{
    if (this != &other)
    {
        // Copy first: the source may be one of this argument's own elements.
        NativeMessageArgument copy(other);
        ClearArray();
        MoveFrom(copy);
    }
    return *this;
}

NativeMessageArgument& NativeMessageArgument::operator=(NativeMessageArgument&& other) noexcept
{
    if (this != &other)
    {
        NativeMessageArgument taken(std::move(other));
        ClearArray();
        MoveFrom(taken);
    }
    return *this;
}

void NativeMessageArgument::CopyFrom(const NativeMessageArgument& other)
{
    m_Kind = other.m_Kind;
    m_Integer = other.m_Integer;
    m_Float = other.m_Float;
    m_String = other.m_String;
    if (other.m_ElementCount != 0)
    {
        m_Elements = new NativeMessageArgument[other.m_ElementCount];
        m_ElementCount = other.m_ElementCount;
        for (uint32_t i = 0; i < m_ElementCount; ++i)
            m_Elements[i] = other.m_Elements[i];
    }
}

void NativeMessageArgument::MoveFrom(NativeMessageArgument& other)
{
    m_Kind = std::exchange(other.m_Kind, static_cast<uint32_t>(kNativeArgumentNone));
    m_Integer = std::exchange(other.m_Integer, 0);
    m_Float = std::exchange(other.m_Float, 0.0f);
    m_String = std::move(other.m_String);
    m_ElementCount = std::exchange(other.m_ElementCount, 0u);
    m_Elements = std::exchange(other.m_Elements, nullptr);
}

void NativeMessageArgument::ClearArray()
{
    delete[] m_Elements;
    m_Elements = nullptr;
    m_ElementCount = 0;
}

NativeMessageArgument NativeMessageArgument::Integer(int32_t value)
{
    NativeMessageArgument argument;
    argument.m_Kind = kNativeArgumentInteger;
    argument.m_Integer = value;
    return argument;
}

NativeMessageArgument NativeMessageArgument::Float(float value)
{
    NativeMessageArgument argument;
    argument.m_Kind = kNativeArgumentFloat;
    argument.m_Float = value;
    return argument;
}

NativeMessageArgument NativeMessageArgument::String(const char* text, int length)
{
    NativeMessageArgument argument;
    argument.m_Kind = kNativeArgumentString;
    argument.m_String.Assign(text, length);
    // The writer's string messages carry these in the unused fields.
    argument.m_Integer = -1;
    argument.m_Float = -1.0f;
    return argument;
}

NativeMessageArgument NativeMessageArgument::Array(uint32_t count)
{
    NativeMessageArgument argument;
    argument.m_Kind = kNativeArgumentArray;
    if (count != 0)
    {
        argument.m_Elements = new NativeMessageArgument[count];
        argument.m_ElementCount = count;
    }
    return argument;
}
