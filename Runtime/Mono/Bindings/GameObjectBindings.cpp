// Native bodies of VelmoEngine.GameObject.
#include <vector>
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Runtime/BaseClasses/BuiltinPrimitives.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectManagedEntryPoints.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptMessages.h"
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

namespace
{
core::string MessageName(Korlex::String* methodName)
{
    if (methodName == nullptr)
        RaiseArgumentNullException("methodName");
    return ScriptingStringToCoreString(methodName);
}

void WriteFastPathResult(void* oneFurtherThanResultValue, Korlex::Object* result)
{
    *reinterpret_cast<Korlex::Object**>(static_cast<char*>(oneFurtherThanResultValue) - sizeof(void*)) =
        result;
}
} // namespace

namespace VelmoEngineBindings
{
void GameObject_GetComponentFastPath(VelmoEngine::GameObject* self, Korlex::Type* type,
                                     void* oneFurtherThanResultValue)
{
    WriteFastPathResult(oneFurtherThanResultValue, nullptr);
    GameObject& gameObject = UnwrapScriptingObject<GameObject>(self);
    WriteFastPathResult(oneFurtherThanResultValue,
                        ScriptingGetComponentFastPath(gameObject, ScriptingClassFromSystemType(type)));
}

VelmoEngine::Component* GameObject_GetComponentByName(VelmoEngine::GameObject* self, Korlex::String* type)
{
    GameObject& gameObject = UnwrapScriptingObject<GameObject>(self);
    const core::string name = ScriptingStringToCoreString(type);
    return static_cast<VelmoEngine::Component*>(
        ScriptingGetComponentByName(gameObject, type != nullptr ? name.c_str() : nullptr));
}

Korlex::Object* GameObject_GetComponentsInternal(VelmoEngine::GameObject* self, Korlex::Type* type,
                                                 bool useSearchTypeAsArrayReturnType, bool recursive,
                                                 bool includeInactive, bool reverse,
                                                 Korlex::Object* resultList)
{
    ComponentQuery query;
    query.gameObject = &UnwrapScriptingObject<GameObject>(self);
    query.klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    query.recursive = recursive;
    query.includeInactive = includeInactive;
    query.direction = reverse ? kComponentQueryUp : kComponentQueryDown;
    query.resultList = resultList;
    return ScriptingGetComponentsOfType(query, useSearchTypeAsArrayReturnType);
}

VelmoEngine::GameObject* GameObject_CreatePrimitive(int32_t type)
{
    return static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(CreatePrimitive(type)));
}

int32_t GameObject_get_layer(VelmoEngine::GameObject* self)
{
    return static_cast<int32_t>(UnwrapScriptingObject<GameObject>(self).GetLayer());
}

void GameObject_set_layer(VelmoEngine::GameObject* self, int32_t value)
{
    GameObject& gameObject = UnwrapScriptingObject<GameObject>(self);
    if (value < 0 || value > 31)
    {
        ErrorStringObject(
            "A game object can only be in one layer. The layer needs to be in the range [0...31]",
            gameObject.GetInstanceID());
        return;
    }
    gameObject.SetLayer(static_cast<uint32_t>(value));
}

bool GameObject_get_isStatic(VelmoEngine::GameObject* self)
{
    UnwrapScriptingObject<GameObject>(self);
    return false;
}

void GameObject_set_isStatic(VelmoEngine::GameObject* self, bool value)
{
    (void)value;
    UnwrapScriptingObject<GameObject>(self);
}

bool GameObject_get_isStaticBatchable(VelmoEngine::GameObject* self)
{
    UnwrapScriptingObject<GameObject>(self);
    return false;
}

bool GameObject_CompareTag(VelmoEngine::GameObject* self, Korlex::String* tag)
{
    GameObject& gameObject = UnwrapScriptingObject<GameObject>(self);
    const core::string name = ScriptingStringToCoreString(tag);
    const int tagIndex = TagFromNameOrLog(tag != nullptr ? name.c_str() : nullptr, &gameObject);
    return tagIndex >= 0 && tagIndex == static_cast<int>(gameObject.GetTag());
}

Korlex::Array* GameObject_FindGameObjectsWithTag(Korlex::String* tag)
{
    const core::string name = ScriptingStringToCoreString(tag);
    const int tagIndex = TagFromNameOrRaise(tag != nullptr ? name.c_str() : nullptr);
    dynamic_array<GameObject*> found(kMemTempAlloc);
    CollectGameObjectsWithTag(tagIndex, found);
    std::vector<Korlex::Object*> wrappers;
    wrappers.reserve(found.size());
    for (GameObject* gameObject : found)
        wrappers.push_back(GetOrCreateScriptingWrapper(gameObject));
    return ScriptingArrayNewFromObjects(wrappers.data(), static_cast<int>(wrappers.size()),
                                        VelmoEngine::GameObject::StaticClass());
}

void GameObject_SendMessage(VelmoEngine::GameObject* self, Korlex::String* methodName, Korlex::Object* value,
                            int32_t options)
{
    (void)options;
    GameObject& gameObject = UnwrapScriptingObject<GameObject>(self);
    ScriptingSendMessage(gameObject, MessageName(methodName).c_str(), value);
}

void GameObject_SendMessageUpwards(VelmoEngine::GameObject* self, Korlex::String* methodName,
                                   Korlex::Object* value, int32_t options)
{
    (void)options;
    GameObject& gameObject = UnwrapScriptingObject<GameObject>(self);
    ScriptingSendMessageUpwards(gameObject, MessageName(methodName).c_str(), value);
}

void GameObject_BroadcastMessage(VelmoEngine::GameObject* self, Korlex::String* methodName,
                                 Korlex::Object* value, int32_t options)
{
    (void)options;
    GameObject& gameObject = UnwrapScriptingObject<GameObject>(self);
    ScriptingBroadcastMessage(gameObject, MessageName(methodName).c_str(), value);
}

// Component: the same on the component's game object (a detached component has none).
namespace
{
GameObject& GameObjectOf(VelmoEngine::Component* self)
{
    GameObject* gameObject = UnwrapScriptingObject<Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseNullReferenceForObject();
    return *gameObject;
}
} // namespace

VelmoEngine::Component* Component_GetComponent(VelmoEngine::Component* self, Korlex::String* type)
{
    GameObject& gameObject = GameObjectOf(self);
    const core::string name = ScriptingStringToCoreString(type);
    return static_cast<VelmoEngine::Component*>(
        ScriptingGetComponentByName(gameObject, type != nullptr ? name.c_str() : nullptr));
}

void Component_GetComponentsForListInternal(VelmoEngine::Component* self, Korlex::Type* searchType,
                                            Korlex::Object* resultList)
{
    ComponentQuery query;
    query.gameObject = &GameObjectOf(self);
    query.klass = searchType != nullptr ? ScriptingClassFromSystemType(searchType) : nullptr;
    query.resultList = resultList;
    ScriptingGetComponentsOfType(query, false);
}

void Component_SendMessage(VelmoEngine::Component* self, Korlex::String* methodName, Korlex::Object* value,
                           int32_t options)
{
    (void)options;
    GameObject& gameObject = GameObjectOf(self);
    ScriptingSendMessage(gameObject, MessageName(methodName).c_str(), value);
}

void Component_SendMessageUpwards(VelmoEngine::Component* self, Korlex::String* methodName,
                                  Korlex::Object* value, int32_t options)
{
    (void)options;
    GameObject& gameObject = GameObjectOf(self);
    ScriptingSendMessageUpwards(gameObject, MessageName(methodName).c_str(), value);
}

void Component_BroadcastMessage(VelmoEngine::Component* self, Korlex::String* methodName,
                                Korlex::Object* value, int32_t options)
{
    (void)options;
    GameObject& gameObject = GameObjectOf(self);
    ScriptingBroadcastMessage(gameObject, MessageName(methodName).c_str(), value);
}
} // namespace VelmoEngineBindings
