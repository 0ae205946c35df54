#pragma once
// Managed strings (System.String): immutable UTF-16 text, its length in UTF-16 units at offset 16 and the
// units from offset 20, followed by a terminating 0 unit that is not part of the text. Strings live in
// atomic collector memory (the collector does not look into them).
//
// Conversion from UTF-8 keeps embedded NULs of a counted text and decodes the 3-byte form of a lone
// surrogate back into that unit; bytes that start no valid sequence become U+FFFD. Conversion to UTF-8 is
// lenient: an unpaired surrogate is encoded as it is (3 bytes), never rejected, so every string
// round-trips.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class String : public Object
{
  public:
    static Class* StaticClass();

    int32_t GetLength() const { return m_Length; }
    const char16_t* GetChars() const { return &m_FirstChar; }
    char16_t* GetCharsForWriting() { return &m_FirstChar; }
    std::u16string_view View() const { return {GetChars(), static_cast<size_t>(m_Length)}; }

  private:
    friend String* AllocateString(int32_t length);
    friend struct StringLayout;
    int32_t m_Length;
    char16_t m_FirstChar;
};

// A new string of `length` units, all 0, to be filled before it is handed out.
String* AllocateString(int32_t length);
String* NewString(std::u16string_view units);
// From NUL-terminated UTF-8; null gives null.
String* NewStringFromUtf8(const char* utf8);
// From counted UTF-8; embedded NULs stay part of the string.
String* NewStringFromUtf8(const char* utf8, size_t byteCount);
inline String* NewStringFromUtf8(std::string_view utf8)
{
    return NewStringFromUtf8(utf8.data(), utf8.size());
}

// The text as UTF-8 (lenient); a null string gives "". No heap is used for the scratch space of strings
// under 500 units.
std::string ToUtf8(const String* string);

// The lenient conversions themselves. Utf8ToUtf16 writes at most byteCount units and returns how many;
// Utf16ToUtf8 writes at most 3 bytes per unit and returns how many.
size_t Utf8ToUtf16(const char* utf8, size_t byteCount, char16_t* output);
size_t Utf16ToUtf8(const char16_t* units, size_t count, char* output);

// Ordinal equality of two strings (null equals only null).
bool StringEquals(const String* a, const String* b);
} // namespace Korlex
