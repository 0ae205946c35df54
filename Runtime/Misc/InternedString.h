#pragma once
// An immutable, shared C string used for names. A common string (Runtime/Misc/CommonStrings.h) is shared
// from the common-string block without a count; any other text is a counted copy: 32-bit reference
// count, 32-bit memory label, the characters and a terminating zero, the pointer at the characters.
// Counts change atomically, so values may be copied and released on several threads.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class InternedString
{
  public:
    // The empty string.
    InternedString();
    InternedString(const char* text, MemLabelId label);
    InternedString(const InternedString& other);
    InternedString& operator=(const InternedString& other);
    ~InternedString();

    // Points at the common string equal to text, or at a new counted copy made with the label; null or
    // empty text gives the shared empty string.
    void Create(const char* text, MemLabelId label);
    // Drops this value's share (freeing a counted copy with its own label when it was the last one);
    // the value becomes null.
    void Release();
    // Release, then the empty string.
    void Clear();

    // The text; null only after Release.
    const char* c_str() const { return m_Text; }
    bool IsNull() const { return m_Text == nullptr; }
    // True for a counted copy (not a common string, not null).
    bool IsCounted() const;
    // The reference count of a counted copy; 0 otherwise.
    int GetRefCount() const;

  private:
    const char* m_Text;
};
