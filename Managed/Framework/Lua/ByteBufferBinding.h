#pragma once
// The script binding of ByteBuffer: the type table VelmoFramework.ByteBuffer with a constructor, the
// reads and writes as instance methods, and the properties Length (read-only) and position.
#include <lua.hpp>

namespace VelmoLua
{
class ByteBufferBinding
{
  public:
    static void Register(lua_State* L);
};
} // namespace VelmoLua
