#include "network/tools/GameTool.h"
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
// Read by every thread that logs (the network loop thread too), set by the main thread.
std::atomic<LoggerFunc> gGameToolLogger{nullptr};
const int32_t kGameToolVersion = 997;

// Until the managed side installs its logger, lines go to the standard error stream.
void GameToolDefaultLogger(const char* text)
{
    fprintf(stderr, "%s\n", text);
}
}

namespace GameTool
{
void Log(const char* format, ...)
{
    LoggerFunc logger = gGameToolLogger.load();
    if (logger == nullptr)
        logger = &GameToolDefaultLogger;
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
    gGameToolLogger.store(logger);
    if (logger != nullptr)
        logger("GameTool:LoggerFunc Setted Success!");
}

extern "C" int32_t qev_tool_version()
{
    return kGameToolVersion;
}
