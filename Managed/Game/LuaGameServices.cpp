#include "Managed/Game/LuaGameServices.h"
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/ClassRegistry.h"

void DefineLuaBinderList_EngineBindings();

namespace VelmoGame
{
namespace
{
bool IsEngineObjectAlive(Korlex::Object* object)
{
    if (!Korlex::IsInstanceOf(object, VelmoEngine::Object::StaticClass()))
        return true;
    return VelmoEngine::Object::IsNativeObjectAlive(static_cast<VelmoEngine::Object*>(object));
}
} // namespace

void InstallLuaEngineServices()
{
    static const bool installed = [] {
        DefineLuaBinderList_EngineBindings();
        VelmoLua::LuaBindingBase::SetEngineObjectLivenessTest(&IsEngineObjectAlive);
        return true;
    }();
    (void)installed;
}
} // namespace VelmoGame
