#include "Runtime/Utilities/UTF16String.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace utf16_string_detail
{
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one sequence at text[0..left); returns its code point and sets the bytes it takes (1 for a
// malformed start, which decodes as the replacement character).
char32_t DecodeUTF8Sequence(const unsigned char* text, size_t left, size_t& taken)
{
    taken = 1;
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return lead;
    size_t count;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0)
    {
        count = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        count = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        count = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    else
        return kReplacementCharacter;
    if (count > left)
        return kReplacementCharacter;
    for (size_t i = 1; i < count; ++i)
    {
        if ((text[i] & 0xC0) != 0x80)
            return kReplacementCharacter;
        value = (value << 6) | (text[i] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacementCharacter;
    taken = count;
    return value;
}

void AppendUTF8(core::string& output, char32_t c)
{
    char bytes[4];
    size_t count;
    if (c < 0x80)
    {
        bytes[0] = static_cast<char>(c);
        count = 1;
    }
    else if (c < 0x800)
    {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        count = 2;
    }
    else if (c < 0x10000)
    {
        bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        count = 3;
    }
    else
    {
        bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
        count = 4;
    }
    output.append(bytes, count);
}
} // namespace utf16_string_detail

size_t ConvertUTF8ToUTF16(const char* utf8, size_t length, char16_t* output)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8);
    size_t written = 0;
    size_t i = 0;
    while (i < length)
    {
        size_t taken;
        const char32_t c = utf16_string_detail::DecodeUTF8Sequence(text + i, length - i, taken);
        i += taken;
        if (c >= 0x10000)
        {
            // A four-byte sequence gives a surrogate pair: still at most one unit per byte.
            output[written++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            output[written++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            output[written++] = static_cast<char16_t>(c);
    }
    return written;
}

core::string ConvertUTF16ToUTF8(const char16_t* units, size_t length, MemLabelId label)
{
    core::string result(label);
    result.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = utf16_string_detail::kReplacementCharacter;
        utf16_string_detail::AppendUTF8(result, c);
    }
    return result;
}

UTF16String::UTF16String(MemLabelId label) : m_Text(nullptr), m_Length(0), m_Owned(0), m_Label(label)
{
}

UTF16String::UTF16String(const char* utf8, MemLabelId label) : UTF16String(label)
{
    if (utf8 != nullptr)
        AssignUTF8(utf8, std::strlen(utf8));
}

UTF16String::UTF16String(const char* utf8, size_t length, MemLabelId label) : UTF16String(label)
{
    if (utf8 != nullptr)
        AssignUTF8(utf8, length);
}

UTF16String::UTF16String(const UTF16String& other) : UTF16String(other.m_Label)
{
    CopyFrom(other.m_Text, other.m_Length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (&other != this)
        CopyFrom(other.m_Text, other.m_Length);
    return *this;
}

UTF16String::~UTF16String()
{
    FreeOwned();
}

void UTF16String::FreeOwned()
{
    if (m_Owned != 0)
        FreeWithLabel(m_Text, m_Label);
    m_Text = nullptr;
    m_Length = 0;
    m_Owned = 0;
}

void UTF16String::CopyFrom(const char16_t* units, int32_t length)
{
    // The new units are made before the old ones go, so a source that lies in them stays readable.
    char16_t* copy = nullptr;
    if (length > 0)
    {
        copy = static_cast<char16_t*>(VELMO_MALLOC(m_Label, static_cast<size_t>(length) * sizeof(char16_t)));
        std::memcpy(copy, units, static_cast<size_t>(length) * sizeof(char16_t));
    }
    FreeOwned();
    m_Text = copy;
    m_Length = copy != nullptr ? length : 0;
    m_Owned = copy != nullptr ? 1 : 0;
}

void UTF16String::Borrow(const char16_t* units, int32_t length)
{
    FreeOwned();
    m_Text = const_cast<char16_t*>(units);
    m_Length = units != nullptr && length > 0 ? length : 0;
}

void UTF16String::AssignUTF8(const char* utf8, size_t length)
{
    FreeOwned();
    if (utf8 == nullptr || length == 0)
        return;
    if (length > static_cast<size_t>(INT32_MAX))
    {
        ErrorString("UTF16String: text too long to convert");
        return;
    }
    // At most one unit per input byte: two bytes per input byte hold any conversion.
    char16_t* units = static_cast<char16_t*>(VELMO_MALLOC(m_Label, length * sizeof(char16_t)));
    m_Length = static_cast<int32_t>(ConvertUTF8ToUTF16(utf8, length, units));
    m_Text = units;
    m_Owned = 1;
}
