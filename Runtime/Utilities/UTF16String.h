#pragma once
// A holder of UTF-16 text for text rendering: code units, their count, whether the holder allocated
// them, and the label it allocates with. Built from UTF-8 or copied, it owns its units; given a
// managed string's units (Borrow) it only refers to them and never frees them.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/CoreString.h"

class UTF16String
{
  public:
    explicit UTF16String(MemLabelId label = kMemUTF16String);
    // Converts the UTF-8 text; an empty (or null) text gives no units, not owned.
    explicit UTF16String(const char* utf8, MemLabelId label = kMemUTF16String);
    UTF16String(const char* utf8, size_t length, MemLabelId label);
    // Copies the other holder's units into units of its own (with the other's label).
    UTF16String(const UTF16String& other);
    // Frees the owned units, then copies the other holder's units into units of its own.
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Refers to units that someone else owns (a managed string's); the current units are freed first.
    void Borrow(const char16_t* units, int32_t length);
    // Replaces the text by the conversion of the UTF-8 text.
    void AssignUTF8(const char* utf8, size_t length);

    const char16_t* GetText() const { return m_Text; }
    int32_t GetLength() const { return m_Length; }
    bool IsOwned() const { return m_Owned != 0; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

  private:
    void FreeOwned();
    void CopyFrom(const char16_t* units, int32_t length);

    char16_t* m_Text;
    int32_t m_Length;
    uint8_t m_Owned;
    MemLabelId m_Label;
};

// UTF-8 to UTF-16: writes at most `length` units (never more than one per input byte) and returns how
// many. Malformed input (a stray continuation byte, a truncated or overlong sequence, an encoded
// surrogate, a value above U+10FFFF) gives U+FFFD for each byte that cannot start a valid sequence.
size_t ConvertUTF8ToUTF16(const char* utf8, size_t length, char16_t* output);

// UTF-16 to UTF-8 (an unpaired surrogate becomes U+FFFD).
core::string ConvertUTF16ToUTF8(const char16_t* units, size_t length, MemLabelId label = kMemString);
