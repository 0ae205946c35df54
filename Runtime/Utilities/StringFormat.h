#pragma once
// printf-style formatting into engine strings, byte sizes as text and the numbered-placeholder
// formatter.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

// Formatted text longer than this many bytes (terminator included) is cut.
constexpr size_t kFormatStringBufferSize = 10240;

// printf-style formatting; the result has label String.
core::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string FormatStringVAList(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// The same with a result of label TempAlloc.
core::string FormatStringTemp(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string FormatStringTempVAList(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Bounded formatting into the caller's buffer (always terminated when size > 0); returns the length
// the full text would have.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatToBufferVAList(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// "Unknown" below 0, then "%lld B", "%01.1f KB", "%01.1f MB" and "%01.2f GB" (label TempAlloc).
core::string FormatBytes(int64_t bytes);

// Replaces "{d}" (d a single digit below the argument count) by argument d. "{{" and "}}" give one
// brace; a placeholder whose digit has no argument is kept as written; "{" followed by anything
// else is dropped up to and including the next "}". Up to 10 arguments, the list ending with null;
// with no argument the message comes back unchanged. The result has label String.
core::string FormatWithArguments(const char* message, ...) __attribute__((sentinel));
core::string FormatWithArgumentArray(const char* message, const char* const* arguments, int argumentCount);
