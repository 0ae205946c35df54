#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
void DisableBehaviours(const GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component->Is<Behaviour>())
            component->SetEnabled(false);
    }
}

// A new script component on no game object, with a fresh instance id.
MonoBehaviour* NewScriptObject()
{
    return static_cast<MonoBehaviour*>(Object::CreateObjectOfType(
        TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Reset and awoken as newly made; its instance (null when the class could not make one).
Korlex::Object* WakeScriptObject(MonoBehaviour& script)
{
    script.Reset();
    script.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script.GetInstance();
}
} // namespace

void ScriptingDestroyObject(int32_t instanceID, float delay)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        if (object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is<GameObject>())
        {
            const GameObject& gameObject = *static_cast<GameObject*>(object);
            DisableBehaviours(gameObject);
            if (const auto* transform = static_cast<const Transform*>(gameObject.GetTransformComponent()))
                for (int i = 0; i < transform->GetChildCount(); ++i)
                    DisableBehaviours(transform->GetChild(i)->GetGameObject());
        }
    }
    if (CheckDestructionAllowed(object))
        DestroyObjectDelayed(object, delay);
}

void ScriptingDestroyObjectImmediate(Object* object)
{
    if (object != nullptr && CheckDestructionAllowed(object))
        DestroyObjectImmediate(object);
}

void ScriptingUnloadAsset(Object* object)
{
    if (object == nullptr)
        return;
    if (!object->IsPersistent())
    {
        ErrorStringObject("UnloadAsset can only be used on assets;", object->GetInstanceID());
        return;
    }
    auto* script = ObjectDynamicCast<MonoBehaviour>(object);
    const bool scriptObject = script != nullptr && script->GetScriptType() == kScriptCacheScriptableObject;
    const RuntimeTypeRecord* assetBundle = GetTypeRegistry().FindTypeByName("AssetBundle");
    if (object->Is<GameObject>() ||
        (assetBundle != nullptr && object->GetType()->IsDerivedFrom(assetBundle)) ||
        (object->Is<Component>() && !scriptObject))
    {
        ErrorStringObject(
            "UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
            "Components or AssetBundles",
            object->GetInstanceID());
        return;
    }
    if (scriptObject)
        script->WillUnloadScriptableObject();
    // The persistent manager keeps the id: a later reference loads the asset again.
    Object::DeleteObjectByID(object->GetInstanceID(), false);
}

Korlex::Object* CreateScriptableObjectFromType(ScriptingClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* script = NewScriptObject();
    if (script == nullptr)
        return nullptr;
    script->SetScriptClass(klass);
    return WakeScriptObject(*script);
}

Korlex::Object* CreateScriptableObjectByName(const char* className)
{
    const char* name = className != nullptr ? className : "";
    MonoScript* asset = FindMonoScriptByName(name);
    if (asset == nullptr)
    {
        ErrorString(FormatString(
                        "Instance of %s couldn't be created because there is no script with that name.", name)
                        .c_str());
        return nullptr;
    }
    if (asset->GetScriptType() != kScriptCacheScriptableObject)
    {
        ErrorString(
            FormatString("Instance of %s couldn't be created. The the script class needs to derive from "
                         "ScriptableObject.",
                         name)
                .c_str());
        return nullptr;
    }
    if (asset->GetScriptClass() == nullptr)
    {
        ErrorString(
            FormatString(
                "Instance of %s couldn't be created. All script needs to successfully compile first!", name)
                .c_str());
        return nullptr;
    }
    MonoBehaviour* script = NewScriptObject();
    if (script == nullptr)
        return nullptr;
    script->SetScript(asset->GetInstanceID());
    return WakeScriptObject(*script);
}

void CreateScriptableObjectForManagedInstance(Korlex::Object* instance)
{
    if (instance == nullptr || ScriptingObjectGetNativePtr(instance) != nullptr)
        return;
    ScriptingClass* klass = instance->GetClass();
    const char* nameSpace = klass->nameSpace != nullptr ? klass->nameSpace : "";
    WarningString(
        FormatString(
            "%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of "
            "new %s.",
            nameSpace, nameSpace[0] != '\0' ? "." : "", klass->name, klass->name)
            .c_str());
    MonoBehaviour* script = NewScriptObject();
    if (script == nullptr)
        return;
    script->SetScriptClass(klass, instance);
    WakeScriptObject(*script);
}
