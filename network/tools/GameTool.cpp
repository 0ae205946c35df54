#include "network/tools/GameTool.h"
#include <cstdarg>
#include <cstdio>

namespace
{
LoggerFunc gGameToolLogger = nullptr;
const int32_t kGameToolVersion = 997;
}

namespace GameTool
{
void Log(const char* format, ...)
{
    LoggerFunc logger = gGameToolLogger;
    if (logger == nullptr)
        return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    logger(buffer);
}

bool IsUsableBuffer(const void* bytes, int32_t length, const char* caller)
{
    if (length < 0 || (bytes == nullptr && length > 0))
    {
        Log("%s: invalid buffer (%d bytes)", caller, static_cast<int>(length));
        return false;
    }
    return true;
}
}

extern "C" void qev_tool_set_logger(LoggerFunc logger)
{
    gGameToolLogger = logger;
    if (logger != nullptr)
        logger("GameTool:LoggerFunc Setted Success!");
}

extern "C" int32_t qev_tool_version()
{
    return kGameToolVersion;
}
