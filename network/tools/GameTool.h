#pragma once
// Tools of the native core library shared by its parts: the log callback and its formatter. Every
// message of the library goes through GameTool::Log to the one installed logger.
#include <cstdint>

// The library's log callback, installed by the managed side at start-up. It receives one line without
// its line break, and is called from the thread that logs: the main thread, and the network loop
// thread for what happens on connections (connects, socket and name errors, bad frames), so it must
// be safe to call from any thread.
typedef void (*LoggerFunc)(const char* text);

namespace GameTool
{
// Formats into a 512-byte buffer (longer text is cut to 511 characters) and hands it to the installed
// LoggerFunc; without one the line goes to the standard error stream.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// False, with the log line "<caller>: invalid buffer (<length> bytes)", for a negative length or
// null bytes with a positive length.
bool IsUsableBuffer(const void* bytes, int32_t length, const char* caller);
} // namespace GameTool

extern "C"
{
    // Installs the logger (null: back to the standard error stream) and, when it is not null, calls
    // it once with "GameTool:LoggerFunc Setted Success!".
    void qev_tool_set_logger(LoggerFunc logger);
    int32_t qev_tool_version();
    // The MD5 digest of the bytes as 32 lower-case hexadecimal characters in a process-wide 256-byte buffer
    // that the next call overwrites. An invalid buffer (negative length, null bytes) gives "" and a log line.
    const char* qev_tool_md5_hex(const uint8_t* bytes, int32_t length);
}
