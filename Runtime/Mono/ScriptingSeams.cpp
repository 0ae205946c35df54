#include "Runtime/Mono/ScriptingSeams.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObjectManagedEntryPoints.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
ScriptingClass* AsClass(ScriptingClassPtr klass)
{
    return static_cast<ScriptingClass*>(klass);
}

ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr systemType)
{
    return ScriptingClassFromSystemType(static_cast<Korlex::Object*>(systemType));
}

ScriptingClassPtr ScriptComponentBaseClass()
{
    return VelmoEngine::MonoBehaviour::StaticClass();
}

// The interfaces ask for strict derivation: a class is not its own subclass.
bool IsStrictSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && klass != base &&
           ScriptingClassIsSubclassOf(AsClass(klass), AsClass(base));
}

const char* ClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetName(AsClass(klass)) : nullptr;
}

const char* ClassNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetNamespace(AsClass(klass)) : nullptr;
}

ScriptingObjectPtr WrapperOf(Object* object)
{
    return GetOrCreateScriptingWrapper(object);
}

ScriptingClassPtr ManagedClassForType(const RuntimeTypeRecord* type)
{
    return GetScriptingClassForType(type);
}

ScriptingClassPtr ObjectClass(ScriptingObjectPtr object)
{
    return object != nullptr ? ScriptingObjectGetClass(static_cast<Korlex::Object*>(object)) : nullptr;
}

void RaiseArgument(const char* message)
{
    RaiseArgumentException("%s", message);
}

void RaiseVelmo(const char* message)
{
    RaiseVelmoException("%s", message);
}

GameObjectScriptingInterface MakeGameObjectInterface()
{
    GameObjectScriptingInterface hooks;
    hooks.classFromSystemType = &ClassFromSystemType;
    hooks.getScriptComponentBaseClass = &ScriptComponentBaseClass;
    hooks.isSubclassOf = &IsStrictSubclassOf;
    hooks.getClassName = &ClassName;
    hooks.getOrCreateWrapper = &WrapperOf;
    return hooks;
}

MonoScript* ScriptForClass(ScriptingClassPtr klass)
{
    return FindMonoScriptForClass(AsClass(klass));
}

MonoScript* ScriptByClassName(const char* name)
{
    return FindMonoScriptByName(name);
}

ScriptingClassPtr ScriptClass(MonoScript* script)
{
    return script != nullptr ? script->GetScriptClass() : nullptr;
}

int ScriptType(MonoScript* script)
{
    return script != nullptr ? script->GetScriptType() : kScriptCacheNotClassified;
}

bool IsEditorScript(MonoScript* script)
{
    return script != nullptr && script->IsEditorScript();
}

const char* ScriptClassName(MonoScript* script)
{
    return script != nullptr ? script->GetScriptClassName().c_str() : nullptr;
}

ScriptingClassPtr BehaviourScriptClass(Component* behaviour)
{
    auto* script = ObjectDynamicCast<MonoBehaviour>(behaviour);
    return script != nullptr ? script->GetScriptClass() : nullptr;
}

ScriptingClassPtr BehaviourScriptClassConst(const Component& behaviour)
{
    const auto* script = ObjectDynamicCast<MonoBehaviour>(&behaviour);
    return script != nullptr ? script->GetScriptClass() : nullptr;
}

// A component added for a class binds through the class's script asset when one is loaded.
void SetBehaviourScript(Component* behaviour, MonoScript* script, ScriptingClassPtr klass)
{
    auto* component = ObjectDynamicCast<MonoBehaviour>(behaviour);
    if (component == nullptr)
        return;
    if (script != nullptr)
        component->SetScript(script->GetInstanceID());
    else
        component->SetScriptClass(AsClass(klass));
}

// The class's attribute answers, through the managed attribute helper.
ScriptingClassPtr DisallowMultipleClass(ScriptingClassPtr klass)
{
    return QueryParentTypeDisallowingMultipleInclusion(AsClass(klass));
}

void RequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result)
{
    ScriptingArray* types = QueryRequiredComponents(AsClass(klass));
    for (int i = 0; types != nullptr && i < ScriptingArrayLength(types); ++i)
    {
        Korlex::Object* type = ScriptingArrayGetObject(types, i);
        result.push_back(type != nullptr ? ScriptingClassFromSystemType(type) : nullptr);
    }
}

bool IsBeingDestroyed(const Component& behaviour)
{
    const auto* script = ObjectDynamicCast<MonoBehaviour>(&behaviour);
    return script != nullptr && script->IsDestroying();
}

AddComponentScriptingInterface MakeAddComponentInterface()
{
    AddComponentScriptingInterface hooks;
    hooks.findScriptForClass = &ScriptForClass;
    hooks.findScriptByClassName = &ScriptByClassName;
    hooks.getScriptClass = &ScriptClass;
    hooks.getScriptType = &ScriptType;
    hooks.isEditorScript = &IsEditorScript;
    hooks.getScriptClassName = &ScriptClassName;
    hooks.getBehaviourScriptClass = &BehaviourScriptClass;
    hooks.setBehaviourScript = &SetBehaviourScript;
    hooks.getClassName = &ClassName;
    hooks.getClassNamespace = &ClassNamespace;
    hooks.isSubclassOf = &IsStrictSubclassOf;
    hooks.getManagedClassForType = &ManagedClassForType;
    hooks.findDisallowMultipleClass = &DisallowMultipleClass;
    hooks.getRequiredComponentClasses = &RequiredComponentClasses;
    return hooks;
}

DestroyObjectScriptingInterface MakeDestroyInterface()
{
    DestroyObjectScriptingInterface hooks;
    hooks.getScriptClassName = &ClassName;
    hooks.isBeingDestroyed = &IsBeingDestroyed;
    hooks.getScriptClass = &BehaviourScriptClassConst;
    return hooks;
}

GameObjectQueryScriptingInterface MakeQueryInterface()
{
    GameObjectQueryScriptingInterface hooks;
    hooks.getObjectClass = &ObjectClass;
    hooks.isSubclassOf = &IsStrictSubclassOf;
    hooks.raiseArgumentException = &RaiseArgument;
    hooks.raiseVelmoException = &RaiseVelmo;
    return hooks;
}

const GameObjectScriptingInterface kGameObjectInterface = MakeGameObjectInterface();
const AddComponentScriptingInterface kAddComponentInterface = MakeAddComponentInterface();
const DestroyObjectScriptingInterface kDestroyInterface = MakeDestroyInterface();
const GameObjectQueryScriptingInterface kQueryInterface = MakeQueryInterface();

// The interfaces that were installed before ours, restored by UninstallScriptingSeams.
struct PreviousInterfaces
{
    bool installed = false;
    const GameObjectScriptingInterface* gameObject = nullptr;
    const AddComponentScriptingInterface* addComponent = nullptr;
    const DestroyObjectScriptingInterface* destroy = nullptr;
    const GameObjectQueryScriptingInterface* query = nullptr;
};
PreviousInterfaces gPrevious;
} // namespace

void InstallScriptingSeams()
{
    if (gPrevious.installed)
        return;
    gPrevious.installed = true;
    gPrevious.gameObject = SetGameObjectScriptingInterface(&kGameObjectInterface);
    gPrevious.addComponent = SetAddComponentScriptingInterface(&kAddComponentInterface);
    gPrevious.destroy = SetDestroyObjectScriptingInterface(&kDestroyInterface);
    gPrevious.query = SetGameObjectQueryScriptingInterface(&kQueryInterface);
}

void UninstallScriptingSeams()
{
    if (!gPrevious.installed)
        return;
    SetGameObjectScriptingInterface(gPrevious.gameObject);
    SetAddComponentScriptingInterface(gPrevious.addComponent);
    SetDestroyObjectScriptingInterface(gPrevious.destroy);
    SetGameObjectQueryScriptingInterface(gPrevious.query);
    gPrevious = PreviousInterfaces();
}
