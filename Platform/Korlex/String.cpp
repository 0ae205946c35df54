#include "Platform/Korlex/String.h"
#include <cstring>
#include <limits>
#include <memory>
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"

namespace Korlex
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct StringLayout
{
    static_assert(offsetof(String, m_Length) == 16, "string length at offset 16");
    static_assert(offsetof(String, m_FirstChar) == 20, "string units at offset 20");
};
#pragma GCC diagnostic pop

namespace
{
constexpr char16_t kReplacement = 0xFFFD;
// Strings of fewer units convert on the stack.
constexpr size_t kStackUnits = 500;

// Length of the sequence a lead byte starts, 0 for a byte that starts none.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}
} // namespace

String* AllocateString(int32_t length)
{
    if (length < 0)
        RaiseOverflow();
    size_t size = 20 + (static_cast<size_t>(length) + 1) * sizeof(char16_t);
    void* memory = AllocateManagedMemory(size, false);
    String* string = static_cast<String*>(ConstructAs<String>(memory));
    ObjectAccess::SetClass(string, &gStringClass);
    string->m_Length = length;
    return string;
}

Class* String::StaticClass()
{
    return &gStringClass;
}

String* NewString(std::u16string_view units)
{
    if (units.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        RaiseOverflow();
    String* string = AllocateString(static_cast<int32_t>(units.size()));
    if (!units.empty())
        std::memcpy(string->GetCharsForWriting(), units.data(), units.size() * sizeof(char16_t));
    return string;
}

String* NewStringFromUtf8(const char* utf8)
{
    if (utf8 == nullptr)
        return nullptr;
    return NewStringFromUtf8(utf8, std::strlen(utf8));
}

String* NewStringFromUtf8(const char* utf8, size_t byteCount)
{
    if (byteCount > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        RaiseOverflow();
    if (byteCount < kStackUnits)
    {
        char16_t scratch[kStackUnits];
        size_t count = Utf8ToUtf16(utf8, byteCount, scratch);
        return NewString({scratch, count});
    }
    std::unique_ptr<char16_t[]> scratch(new char16_t[byteCount]);
    size_t count = Utf8ToUtf16(utf8, byteCount, scratch.get());
    return NewString({scratch.get(), count});
}

std::string ToUtf8(const String* string)
{
    if (string == nullptr || string->GetLength() == 0)
        return std::string();
    size_t count = static_cast<size_t>(string->GetLength());
    if (count < kStackUnits)
    {
        char scratch[kStackUnits * 3];
        size_t bytes = Utf16ToUtf8(string->GetChars(), count, scratch);
        return std::string(scratch, bytes);
    }
    std::unique_ptr<char[]> scratch(new char[count * 3]);
    size_t bytes = Utf16ToUtf8(string->GetChars(), count, scratch.get());
    return std::string(scratch.get(), bytes);
}

size_t Utf8ToUtf16(const char* utf8, size_t byteCount, char16_t* output)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0;
    size_t out = 0;
    while (i < byteCount)
    {
        unsigned char lead = in[i];
        int length = SequenceLength(lead);
        if (length == 1)
        {
            output[out++] = lead;
            ++i;
            continue;
        }
        bool valid = length != 0 && i + length <= byteCount;
        for (int k = 1; valid && k < length; ++k)
            valid = IsContinuation(in[i + k]);
        if (valid)
        {
            // Overlong and out-of-range forms of 3 and 4 bytes are refused; the 3-byte form of a surrogate
            // (ED A0..BF xx) is accepted and gives that lone unit back.
            if (lead == 0xE0 && in[i + 1] < 0xA0)
                valid = false;
            else if (lead == 0xF0 && in[i + 1] < 0x90)
                valid = false;
            else if (lead == 0xF4 && in[i + 1] >= 0x90)
                valid = false;
        }
        if (!valid)
        {
            output[out++] = kReplacement;
            ++i;
            continue;
        }
        uint32_t code;
        if (length == 2)
            code = ((lead & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu);
        else if (length == 3)
            code = ((lead & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
        else
            code = ((lead & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) |
                   (in[i + 3] & 0x3Fu);
        if (code >= 0x10000)
        {
            code -= 0x10000;
            output[out++] = static_cast<char16_t>(0xD800 + (code >> 10));
            output[out++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        else
        {
            output[out++] = static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

size_t Utf16ToUtf8(const char16_t* units, size_t count, char* output)
{
    size_t out = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x80)
        {
            output[out++] = static_cast<char>(code);
        }
        else if (code < 0x800)
        {
            output[out++] = static_cast<char>(0xC0 | (code >> 6));
            output[out++] = static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            // Unpaired surrogates land here too and are written as they are.
            output[out++] = static_cast<char>(0xE0 | (code >> 12));
            output[out++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            output[out++] = static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            output[out++] = static_cast<char>(0xF0 | (code >> 18));
            output[out++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            output[out++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            output[out++] = static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

bool StringEquals(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return a->View() == b->View();
}
} // namespace Korlex
