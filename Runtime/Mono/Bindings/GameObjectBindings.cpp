// Native bodies of VelmoEngine.GameObject.
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectManagedEntryPoints.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// One component of the asked type, as the query bodies fill their search; a null type raises
// ArgumentException after the game object is unwrapped.
VelmoEngine::Component* FindOneComponent(VelmoEngine::GameObject* self, Korlex::Type* type, bool recursive,
                                         bool includeInactive, ComponentQueryDirection direction)
{
    ComponentQuery query;
    query.gameObject = &UnwrapScriptingObject<GameObject>(self);
    query.klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    query.recursive = recursive;
    query.single = true;
    query.includeInactive = includeInactive;
    query.direction = direction;
    return static_cast<VelmoEngine::Component*>(ScriptingGetComponentsOfType(query, true));
}
} // namespace

namespace VelmoEngineBindings
{
void GameObject_Internal_CreateGameObject(VelmoEngine::GameObject* self, Korlex::String* name)
{
    CheckNullAndRaise(self);
    const core::string text = ScriptingStringToCoreString(name);
    GameObject* gameObject = GameObjectInternalCreateGameObject(name != nullptr ? text.c_str() : nullptr);
    if (gameObject != nullptr)
        ConnectScriptingWrapper(self, gameObject);
}

void GameObject_SetActive(VelmoEngine::GameObject* self, bool value)
{
    UnwrapScriptingObject<GameObject>(self).SetActive(value);
}

bool GameObject_get_activeSelf(VelmoEngine::GameObject* self)
{
    return UnwrapScriptingObject<GameObject>(self).IsSelfActive();
}

bool GameObject_get_activeInHierarchy(VelmoEngine::GameObject* self)
{
    return UnwrapScriptingObject<GameObject>(self).IsActiveInHierarchy();
}

VelmoEngine::Component* GameObject_Internal_AddComponentWithType(VelmoEngine::GameObject* self,
                                                                 Korlex::Type* componentType)
{
    GameObject& gameObject = UnwrapScriptingObject<GameObject>(self);
    return static_cast<VelmoEngine::Component*>(
        GameObjectInternalAddComponentWithType(gameObject, componentType));
}

Korlex::String* GameObject_get_tag(VelmoEngine::GameObject* self)
{
    GameObject& gameObject = UnwrapScriptingObject<GameObject>(self);
    const TagManager* tags = GetTagManager();
    return ScriptingStringNew(tags != nullptr ? tags->TagToName(gameObject.GetTag()).c_str() : "");
}

void GameObject_set_tag(VelmoEngine::GameObject* self, Korlex::String* value)
{
    GameObject& gameObject = UnwrapScriptingObject<GameObject>(self);
    const core::string name = ScriptingStringToCoreString(value);
    const int tag = TagFromNameOrRaise(value != nullptr ? name.c_str() : nullptr);
    if (tag >= 0)
        gameObject.SetTag(static_cast<uint16_t>(tag));
}

VelmoEngine::GameObject* GameObject_FindGameObjectWithTag(Korlex::String* tag)
{
    const core::string name = ScriptingStringToCoreString(tag);
    const int tagIndex = TagFromNameOrRaise(tag != nullptr ? name.c_str() : nullptr);
    return static_cast<VelmoEngine::GameObject*>(
        GetOrCreateScriptingWrapper(FindGameObjectWithTag(tagIndex)));
}
VelmoEngine::Component* GameObject_GetComponent(VelmoEngine::GameObject* self, Korlex::Type* type)
{
    return FindOneComponent(self, type, false, true, kComponentQueryDown);
}

VelmoEngine::Component* GameObject_GetComponentInChildren(VelmoEngine::GameObject* self, Korlex::Type* type,
                                                          bool includeInactive)
{
    return FindOneComponent(self, type, true, includeInactive, kComponentQueryDown);
}

VelmoEngine::Component* GameObject_GetComponentInParent(VelmoEngine::GameObject* self, Korlex::Type* type)
{
    return FindOneComponent(self, type, true, false, kComponentQueryUp);
}
} // namespace VelmoEngineBindings
