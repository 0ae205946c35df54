// Interim log entry: prints in the engine's line format; replaced by the full logging system.
#include "Runtime/Logging/LogAssert.h"
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
LogCallback gLogCallback = nullptr;
}

void LogEngineMessage(const char* message, int errorNumber, const char* file, int line, int mode,
                      int instanceID, int identifier, void* extra)
{
    bool plain = (mode & (0x4 | 0x400)) != 0 && (mode & (0x100 | 0x200)) == 0;
    if (plain)
        printf("%s\n", message);
    else
        printf("%s\n %s(%sFilename: %s Line: %i)%s", message, "\n", "", file, line, "\n\n");
    fflush(stdout);
    if (gLogCallback)
        gLogCallback(message, errorNumber, file, line, mode, instanceID, identifier, extra);
    if (mode & kLogModeFatalBit)
        raise(SIGTRAP);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
}

void SetLogCallback(LogCallback callback)
{
    gLogCallback = callback;
}
