#pragma once
// The common-string block: the type and field names that serialized type trees use most, stored once as
// consecutive zero-terminated strings followed by an empty string. Type trees refer to these names by
// their byte offset in the block, and interned strings share them without copying, so the block's
// content and order are frozen (see CommonStrings.cpp).
#include <cstddef>
#include <cstdint>

inline constexpr int kCommonStringCount = 104;

// Start of the block and its size in bytes, the final empty string included.
const char* GetCommonStringBlock();
size_t GetCommonStringBlockSize();

// The index-th name (0 .. kCommonStringCount - 1) and its byte offset in the block; null / -1 when the
// index is out of range.
const char* GetCommonString(int index);
int GetCommonStringOffset(int index);

// Byte offset of the common string equal to text, or -1 when the text is not one of them.
int FindCommonStringOffset(const char* text);

// The string at a byte offset of the block, or null when the offset is not the start of a name (or of
// the final empty string).
const char* GetCommonStringAtOffset(uint32_t offset);

// True when the pointer lies inside the block.
bool IsInCommonStringBlock(const char* pointer);

// The empty string at the end of the block.
const char* GetCommonEmptyString();
