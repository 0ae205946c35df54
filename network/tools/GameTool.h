#pragma once
// Tools of the native core library shared by its parts: the log callback and its formatter.
#include <cstdint>

// The library's log callback, installed by the managed side at start-up.
typedef void (*LoggerFunc)(const char* text);

namespace GameTool
{
// Formats into a 512-byte buffer (longer text is cut to 511 characters) and hands it to the installed
// LoggerFunc; without one the text is dropped.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// False, with the log line "<caller>: invalid buffer (<length> bytes)", for a negative length or
// null bytes with a positive length.
bool IsUsableBuffer(const void* bytes, int32_t length, const char* caller);
} // namespace GameTool

extern "C"
{
    void qev_tool_set_logger(LoggerFunc logger);
    int32_t qev_tool_version();
    // The MD5 digest of the bytes as 32 lower-case hexadecimal characters in a process-wide 256-byte buffer
    // that the next call overwrites. An invalid buffer (negative length, null bytes) gives "" and a log line.
    const char* qev_tool_md5_hex(const uint8_t* bytes, int32_t length);
}
