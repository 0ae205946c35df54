#include "Managed/Game/Startup/MonoSingleton.h"
#include <atomic>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/SystemType.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectManagedEntryPoints.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"

namespace VelmoGame
{
namespace
{
std::atomic<bool> gAvailable{true};

bool Alive(Korlex::Object* object)
{
    return object != nullptr &&
           VelmoEngine::Object::IsNativeObjectAlive(static_cast<VelmoEngine::Object*>(object));
}

Korlex::Object* FindLoaded(Korlex::Class* klass)
{
    ScriptingArray* found = ScriptingFindObjectsOfType(klass, kFindObjectsEverywhere);
    if (found == nullptr)
        return nullptr;
    for (int32_t i = 0; i < found->GetLength(); ++i)
        if (Korlex::Object* object = Korlex::At<Korlex::Object*>(found, i); Alive(object))
            return object;
    return nullptr;
}

Korlex::Object* Create(Korlex::Class* klass)
{
    ::GameObject* gameObject = GameObjectInternalCreateGameObject(klass->name);
    if (gameObject == nullptr)
        return nullptr;
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->DontDestroyOnLoad(gameObject);
    return static_cast<Korlex::Object*>(
        GameObjectInternalAddComponentWithType(*gameObject, Korlex::GetSystemType(klass)));
}
} // namespace

bool MonoSingletonBase::Available()
{
    return gAvailable.load();
}

void MonoSingletonBase::SetAvailable(bool available)
{
    gAvailable.store(available);
}

Korlex::Object* MonoSingletonBase::Resolve(Korlex::Class* klass, Korlex::StrongHandle& cached, bool& isNew)
{
    isNew = false;
    if (Korlex::Object* known = cached.Get(); Alive(known))
        return known;
    Korlex::Object* instance = FindLoaded(klass);
    if (instance == nullptr)
        instance = Create(klass);
    cached.Reset(instance);
    isNew = instance != nullptr;
    return instance;
}
} // namespace VelmoGame
