#include "Managed/Framework/Lua/LuaLogger.h"
#include <cstdarg>
#include <cstdio>
#include <string>
#include "Runtime/Logging/LogAssert.h"

namespace VelmoLua
{
namespace
{
void Emit(std::string_view text, int mode)
{
    std::string message(text);
    LogEngineMessage(message.c_str(), 0, "", 0, mode);
}
} // namespace

void LuaLogger::Log(std::string_view text)
{
    Emit(text, kLogModePlainLog);
}

void LuaLogger::LogWarning(std::string_view text)
{
    Emit(text, kLogModeWarningNoStackTrace);
}

void LuaLogger::LogError(std::string_view text)
{
    Emit(text, kLogModeErrorNoStackTrace);
}

void LuaLogger::LogFormat(int mode, const char* format, ...)
{
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    Emit(buffer, mode);
}
} // namespace VelmoLua
