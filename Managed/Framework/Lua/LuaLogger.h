#pragma once
// The host's logging front: messages of the Lua host go to the engine's central log entry.
#include <string_view>

namespace VelmoLua
{
class LuaLogger
{
  public:
    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    static void LogFormat(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
};
} // namespace VelmoLua
