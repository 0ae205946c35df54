#include "Runtime/BaseClasses/GameObjectManagedEntryPoints.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace GameObjectManagedEntryPointsInternals
{
const GameObjectScriptingInterface kNoScripting;
const GameObjectComponentCreationInterface kNoComponentCreation;
const GameObjectScriptingInterface* gScripting = &kNoScripting;
const GameObjectComponentCreationInterface* gComponentCreation = &kNoComponentCreation;

Component* AddComponentThroughHook(GameObject& gameObject, const RuntimeTypeRecord* type, ScriptingClassPtr scriptClass,
                                   core::string& error)
{
    if (gComponentCreation->addComponent == nullptr || type == nullptr)
        return nullptr;
    return gComponentCreation->addComponent(gameObject, type, scriptClass, &error);
}
} // namespace GameObjectManagedEntryPointsInternals

using namespace GameObjectManagedEntryPointsInternals;

const GameObjectScriptingInterface* SetGameObjectScriptingInterface(const GameObjectScriptingInterface* hooks)
{
    const GameObjectScriptingInterface* previous = gScripting;
    gScripting = hooks != nullptr ? hooks : &kNoScripting;
    return previous;
}

const GameObjectComponentCreationInterface*
SetGameObjectComponentCreationInterface(const GameObjectComponentCreationInterface* hooks)
{
    const GameObjectComponentCreationInterface* previous = gComponentCreation;
    gComponentCreation = hooks != nullptr ? hooks : &kNoComponentCreation;
    return previous;
}

GameObject* GameObjectInternalCreateGameObject(const char* name)
{
    if (gComponentCreation->createGameObjectWithComponent == nullptr)
        return nullptr;
    return gComponentCreation->createGameObjectWithComponent(name != nullptr ? name : "New Game Object", "Transform");
}

ScriptingObjectPtr GameObjectInternalAddComponentWithType(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    const int id = gameObject.GetInstanceID();
    const GameObjectScriptingInterface& scripting = *gScripting;
    ScriptingClassPtr klass =
        scripting.classFromSystemType != nullptr ? scripting.classFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
    {
        WarningStringObject("AddComponent asking for invalid type", id);
        return nullptr;
    }

    ScriptingClassPtr scriptBase =
        scripting.getScriptComponentBaseClass != nullptr ? scripting.getScriptComponentBaseClass() : nullptr;
    core::string error;
    Component* component = nullptr;
    if (scriptBase != nullptr && klass == scriptBase)
    {
        ErrorStringObject("AddComponent with MonoBehaviour is not allowed. Create a class that derives from "
                          "MonoBehaviour and add it instead.",
                          id);
        return nullptr;
    }
    if (scriptBase != nullptr && scripting.isSubclassOf != nullptr && scripting.isSubclassOf(klass, scriptBase))
    {
        if (scripting.ensureScriptForClass != nullptr)
            scripting.ensureScriptForClass(klass);
        const RuntimeTypeRecord* scriptComponent = GetTypeRegistry().FindTypeByClassID(kClassIDMonoBehaviour);
        component = AddComponentThroughHook(gameObject, scriptComponent, klass, error);
    }
    else
    {
        const char* className = scripting.getClassName != nullptr ? scripting.getClassName(klass) : nullptr;
        const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByName(className);
        if (type == nullptr)
        {
            WarningStringObject(FormatString("AddComponent asking for \"%s\" which is not a Velmo engine type.",
                                             className != nullptr ? className : "")
                                    .c_str(),
                                id);
            return nullptr;
        }
        component = AddComponentThroughHook(gameObject, type, nullptr, error);
    }

    if (component == nullptr)
    {
        if (!error.empty())
            LogStringObject(error.c_str(), id);
        return nullptr;
    }
    return scripting.getOrCreateWrapper != nullptr ? scripting.getOrCreateWrapper(component) : nullptr;
}
