#include "Managed/Game/Lua/LuaGameServices.h"
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaHost.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectManagedEntryPoints.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Platform/Korlex/ClassRegistry.h"

void DefineLuaBinderList_EngineBindings();
void DefineLuaBinderList_GameBindings();
bool RegisterManagedClasses_LuaGame();
namespace VelmoGame
{
void DefineValueBindings();
}

namespace VelmoGame
{
namespace
{
FrameDeltaSource gFrameDelta = nullptr;

bool IsEngineObjectAlive(Korlex::Object* object)
{
    if (!Korlex::IsInstanceOf(object, VelmoEngine::Object::StaticClass()))
        return true;
    return VelmoEngine::Object::IsNativeObjectAlive(static_cast<VelmoEngine::Object*>(object));
}
} // namespace

void InstallLuaEngineServices()
{
    static const bool installed = []
    {
        RegisterManagedClasses_LuaGame();
        DefineValueBindings();
        DefineLuaBinderList_EngineBindings();
        DefineLuaBinderList_GameBindings();
        VelmoLua::LuaBindingBase::SetEngineObjectLivenessTest(&IsEngineObjectAlive);
        return true;
    }();
    (void)installed;
}
void SetLuaFrameDeltaSource(FrameDeltaSource source)
{
    gFrameDelta = source;
}

::GameObject* CreateLuaHostObject()
{
    InstallLuaEngineServices();
    ::GameObject* gameObject = GameObjectInternalCreateGameObject("LuaHost");
    if (gameObject == nullptr)
        return nullptr;
    auto* behaviour = static_cast<MonoBehaviour*>(Object::CreateObjectOfType(
        TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetScriptClass(LuaHostBehaviour::StaticClass());
    gameObject->AddComponentInternal(behaviour);
    return gameObject;
}

void LuaHostBehaviour::Update()
{
    VelmoLua::LuaHost::Frame(gFrameDelta != nullptr ? gFrameDelta() : 0.0f);
}

void LuaHostBehaviour::OnDestroy()
{
    VelmoLua::LuaHost::DestroyMainState();
}
} // namespace VelmoGame
