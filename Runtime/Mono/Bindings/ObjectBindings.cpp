// Native bodies of VelmoEngine.Object, Component and Behaviour, Hash128, the log writer and the event queue.
#include <cstring>
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The managed object of a copy: a script component's instance, otherwise the copy's wrapper; null for none.
VelmoEngine::Object* WrapperOfCopy(Object* copy)
{
    if (copy == nullptr)
        return nullptr;
    if (auto* script = ObjectDynamicCast<::MonoBehaviour>(copy))
        return static_cast<VelmoEngine::Object*>(script->GetInstance());
    return static_cast<VelmoEngine::Object*>(GetOrCreateScriptingWrapper(copy));
}
} // namespace

namespace VelmoEngineBindings
{
int32_t Object_GetInstanceID(VelmoEngine::Object* self)
{
    // A destroyed object keeps answering 0 rather than raising: scripts compare ids of dead objects.
    return ScriptingObjectGetInstanceID(CheckNullAndRaise(self));
}

// "name (class)": a script object's managed class name, otherwise "VelmoEngine." and the engine class's;
// "null" for a null or destroyed object (this one is not unwrapped).
Korlex::String* Object_ToString(VelmoEngine::Object* self)
{
    Object* native = ScriptingObjectGetNativePtr(self);
    if (native == nullptr)
        return ScriptingStringNew("null");
    const core::string classText = native->IsScriptObject()
                                       ? core::string(ScriptingClassGetName(ScriptingObjectGetClass(self)))
                                       : FormatString("VelmoEngine.%s", native->GetClassName());
    return ScriptingStringNew(FormatString("%s (%s)", native->GetName(), classText.c_str()).c_str());
}

void Object_Destroy(VelmoEngine::Object* obj, float t)
{
    ScriptingDestroyObject(ScriptingObjectGetInstanceID(obj), t);
}

Korlex::String* Object_get_name(VelmoEngine::Object* self)
{
    return ScriptingStringNew(UnwrapScriptingObject<Object>(self).GetName());
}

void Object_set_name(VelmoEngine::Object* self, Korlex::String* value)
{
    Object& object = UnwrapScriptingObject<Object>(self);
    object.SetName(ScriptingStringToCoreString(value).c_str());
}

VelmoEngine::GameObject* Component_get_gameObject(VelmoEngine::Component* self)
{
    Component& component = UnwrapScriptingObject<Component>(self);
    return static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(component.GetGameObjectPtr()));
}

// The result goes into the caller's pointer-sized slot just before the address given; null is written
// before anything can raise.
void Component_GetComponentFastPath(VelmoEngine::Component* self, Korlex::Type* type,
                                    void* oneFurtherThanResultValue)
{
    auto* slot =
        reinterpret_cast<Korlex::Object**>(static_cast<char*>(oneFurtherThanResultValue) - sizeof(void*));
    *slot = nullptr;
    Component& component = UnwrapScriptingObject<Component>(self);
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseNullReferenceForObject();
    *slot = ScriptingGetComponentFastPath(*gameObject, ScriptingClassFromSystemType(type));
}

bool Behaviour_get_enabled(VelmoEngine::Behaviour* self)
{
    return UnwrapScriptingObject<Behaviour>(self).GetEnabled();
}

void Behaviour_set_enabled(VelmoEngine::Behaviour* self, bool value)
{
    UnwrapScriptingObject<Behaviour>(self).SetEnabled(value);
}

bool Behaviour_get_isActiveAndEnabled(VelmoEngine::Behaviour* self)
{
    Behaviour& behaviour = UnwrapScriptingObject<Behaviour>(self);
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return behaviour.GetEnabled() && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    // The table pointer, then the instance id.
    return 8;
}

void Object_DestroyObject(VelmoEngine::Object* obj, float t)
{
    ScriptingDestroyObject(ScriptingObjectGetInstanceID(obj), t);
}

void Object_DestroyImmediate(VelmoEngine::Object* obj, bool allowDestroyingAssets)
{
    (void)allowDestroyingAssets;
    ScriptingDestroyObjectImmediate(ScriptingObjectGetNativePtr(obj));
}

Korlex::Array* Object_FindObjectsOfType(Korlex::Type* type)
{
    return ScriptingFindObjectsOfType(type != nullptr ? ScriptingClassFromSystemType(type) : nullptr,
                                      kFindObjectsInScene);
}

int32_t Object_get_hideFlags(VelmoEngine::Object* self)
{
    return UnwrapScriptingObject<Object>(self).GetHideFlags();
}

void Object_set_hideFlags(VelmoEngine::Object* self, int32_t value)
{
    UnwrapScriptingObject<Object>(self).SetHideFlags(value);
}

VelmoEngine::Object* Object_Internal_CloneSingle(VelmoEngine::Object* data)
{
    return WrapperOfCopy(CloneObject(UnwrapScriptingObject<Object>(data)));
}

VelmoEngine::Object* Object_Internal_CloneSingleWithParent(VelmoEngine::Object* data,
                                                           VelmoEngine::Transform* parent,
                                                           bool worldPositionStays)
{
    Object& source = UnwrapScriptingObject<Object>(data);
    Transform& parentTransform = UnwrapScriptingObject<Transform>(parent);
    return WrapperOfCopy(CloneObjectWithParent(source, parentTransform, worldPositionStays));
}

VelmoEngine::Object* Object_INTERNAL_CALL_Internal_InstantiateSingle(VelmoEngine::Object* data,
                                                                     VelmoEngine::Vector3& pos,
                                                                     VelmoEngine::Quaternion& rot)
{
    Object& source = UnwrapScriptingObject<Object>(data);
    return WrapperOfCopy(
        InstantiateObject(source, Vector3f(pos.x, pos.y, pos.z), Quaternionf(rot.x, rot.y, rot.z, rot.w)));
}

VelmoEngine::Object* Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(VelmoEngine::Object* data,
                                                                               VelmoEngine::Transform* parent,
                                                                               VelmoEngine::Vector3& pos,
                                                                               VelmoEngine::Quaternion& rot)
{
    Object& source = UnwrapScriptingObject<Object>(data);
    Transform& parentTransform = UnwrapScriptingObject<Transform>(parent);
    return WrapperOfCopy(InstantiateObjectWithParent(source, parentTransform, Vector3f(pos.x, pos.y, pos.z),
                                                     Quaternionf(rot.x, rot.y, rot.z, rot.w)));
}

void Object_DontDestroyOnLoad(VelmoEngine::Object* target)
{
    Object* object = ScriptingObjectGetNativePtr(target);
    if (object == nullptr)
        return;
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->DontDestroyOnLoad(object);
}

void VelmoLogWriter_WriteStringToVelmoLog(Korlex::String* s)
{
    if (s != nullptr)
        PrintConsole("%s", ScriptingStringToCoreString(s).c_str());
}

void Hash128_INTERNAL_CALL_Parse(Korlex::String* hashString, VelmoEngine::Hash128& value)
{
    const ::Hash128 hash = StringToHash128(ScriptingStringToCoreString(hashString));
    static_assert(sizeof(value) == sizeof(hash.hashData));
    std::memcpy(&value, hash.hashData.u32, sizeof(value));
}

Korlex::String* Hash128_Internal_Hash128ToString(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3)
{
    return ScriptingStringNew(Hash128ToString(::Hash128(d0, d1, d2, d3)).c_str());
}

void VelmoEventQueueSystem_INTERNAL_CALL_GetGlobalEventQueue(void*& value)
{
    value = nullptr;
}
} // namespace VelmoEngineBindings

namespace VelmoEngineBindings
{
void ScriptableObject_Internal_CreateScriptableObject(VelmoEngine::ScriptableObject* self)
{
    CreateScriptableObjectForManagedInstance(self);
}

VelmoEngine::ScriptableObject* ScriptableObject_CreateInstance(Korlex::String* className)
{
    const core::string name = ScriptingStringToCoreString(className);
    return static_cast<VelmoEngine::ScriptableObject*>(CreateScriptableObjectByName(name.c_str()));
}

VelmoEngine::ScriptableObject* ScriptableObject_CreateInstanceFromType(Korlex::Type* type)
{
    return static_cast<VelmoEngine::ScriptableObject*>(
        CreateScriptableObjectFromType(type != nullptr ? ScriptingClassFromSystemType(type) : nullptr));
}
} // namespace VelmoEngineBindings
