#include "Tools/DataWriter/Game/GameDataWriter.h"
#include <utility>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"

namespace
{
template <class T> T* MakeObject()
{
    Object* object = Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return static_cast<T*>(object);
}
} // namespace

void AddGameAppRoot(PlayerDataOptions& options)
{
    auto earlier = std::move(options.addSceneObjects);
    options.addSceneObjects = [earlier = std::move(earlier)](PlayerDataSceneObjects& objects) {
        if (earlier)
            earlier(objects);
        MonoScript* script = MakeObject<MonoScript>();
        script->Init("AppRoot", "AppRoot", "VelmoGame", "VelmoGame.dll", false);
        GameObject* root = MakeObject<GameObject>();
        root->SetName("_AppRoot");
        Transform* transform = MakeObject<Transform>();
        MonoBehaviour* behaviour = MakeObject<MonoBehaviour>();
        behaviour->SetScriptForWriting(script, {});
        root->AppendComponentLink(transform);
        root->AppendComponentLink(behaviour);
        objects.level.push_back(root);
        objects.level.push_back(transform);
        objects.level.push_back(behaviour);
        objects.sharedAssets.push_back(script);
    };
}
