#include "Managed/Framework/Lua/LuaHostClasses.h"
#include "Managed/Framework/Lua/ByteBuffer.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Platform/Korlex/ClassRegistry.h"

namespace VelmoLua
{
void RegisterLuaHostClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Korlex::Image* image = Korlex::RegisterImage("VelmoFramework.dll");
    for (Korlex::Class* klass :
         {LuaRef::StaticClass(), LuaRef::StaticClass(LuaRefKind::kTable), LuaRef::StaticClass(LuaRefKind::kFunction),
          LuaRef::StaticClass(LuaRefKind::kThread), LuaDelegateFunction::StaticClass(), ByteBuffer::StaticClass()})
        Korlex::RegisterClass(image, klass);
}
} // namespace VelmoLua
