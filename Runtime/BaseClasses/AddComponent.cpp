#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ComponentRequirementTables.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/StringComparison.h"
#include "Runtime/Utilities/StringFormat.h"

namespace AddComponentInternals
{
const AddComponentScriptingInterface kNoAddComponentScripting;
const AddComponentScriptingInterface* gAddComponentScripting = &kNoAddComponentScripting;

// Puts the refusal's text into the caller's error string (when there is one); returns false.
bool RefuseAdd(core::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool RefuseAdd(core::string* error, const char* format, ...)
{
    if (error == nullptr)
        return false;
    va_list args;
    va_start(args, format);
    *error = FormatStringVAList(format, args);
    va_end(args);
    return false;
}

const RuntimeTypeRecord* GetScriptBehaviourType()
{
    return GetTypeRegistry().FindTypeByClassID(kClassIDMonoBehaviour);
}

bool IsScriptBehaviourComponent(const Component* component)
{
    const RuntimeTypeRecord* scriptType = GetScriptBehaviourType();
    return scriptType != nullptr && component->IsDerivedFrom(scriptType);
}

bool IsComponentClassType(const RuntimeTypeRecord* type)
{
    return type->IsDerivedFrom(TypeOf<Component>());
}

// The class equals base or derives from it.
bool IsClassOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    if (klass == base)
        return true;
    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    return scripting.isSubclassOf != nullptr && scripting.isSubclassOf(klass, base);
}

const char* ScriptingClassNameOf(ScriptingClassPtr klass)
{
    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    const char* name =
        klass != nullptr && scripting.getClassName != nullptr ? scripting.getClassName(klass) : nullptr;
    return name != nullptr ? name : "";
}

MonoScript* FindScriptAssetForClass(ScriptingClassPtr klass)
{
    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    return klass != nullptr && scripting.findScriptForClass != nullptr ? scripting.findScriptForClass(klass)
                                                                       : nullptr;
}

const char* ScriptAssetClassNameOf(MonoScript* script)
{
    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    const char* name =
        scripting.getScriptClassName != nullptr ? scripting.getScriptClassName(script) : nullptr;
    return name != nullptr ? name : "";
}

// The managed class that a planned request stands for: its script class, or the class bound to its native
// class.
ScriptingClassPtr ManagedClassOfRequest(const ComponentRequest& request)
{
    if (request.scriptClass != nullptr)
        return request.scriptClass;
    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    return scripting.getManagedClassForType != nullptr ? scripting.getManagedClassForType(request.type)
                                                       : nullptr;
}

bool IsEngineNamespace(const char* classNamespace)
{
    return classNamespace != nullptr && (CompareStringsNoCase(classNamespace, "VelmoEngine") == 0 ||
                                         BeginsWith(classNamespace, "VelmoEngine."));
}

bool PendingHasType(const ComponentRequestList& pending, const RuntimeTypeRecord* type)
{
    for (const ComponentRequest& request : pending)
        if (request.type->IsDerivedFrom(type))
            return true;
    return false;
}

// A requirement that neither the game object nor the plan holds yet: it must be concrete and pass the whole
// planning step itself.
bool PlanRequirement(GameObject& gameObject, const ComponentRequest& requirement, ComponentRequestList& toAdd,
                     ComponentRequestList& pending, core::string* error)
{
    return CheckRequiredTypeIsConcrete(gameObject, requirement.type, error) &&
           CanAddComponent(gameObject, requirement.type, requirement.scriptClass, toAdd, pending, error);
}

// The request for one class of a script's required-component attributes; type null when the entry is
// skipped.
ComponentRequest RequestForScriptRequirement(const GameObject& gameObject, ScriptingClassPtr required,
                                             const ComponentRequestList& pending)
{
    const ComponentRequest skip = {nullptr, nullptr};
    for (const ComponentRequest& request : pending)
        if (IsClassOrSubclass(ManagedClassOfRequest(request), required))
            return skip;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component != nullptr && ComponentMatchesClass(component, required))
            return skip;
    }
    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    const char* classNamespace =
        scripting.getClassNamespace != nullptr ? scripting.getClassNamespace(required) : nullptr;
    if (IsEngineNamespace(classNamespace))
    {
        const RuntimeTypeRecord* native = GetTypeRegistry().FindTypeByName(ScriptingClassNameOf(required));
        if (native != nullptr && IsComponentClassType(native))
            return ComponentRequest{native, nullptr};
    }
    // A script class without a script asset cannot be attached; the entry is left out silently.
    if (FindScriptAssetForClass(required) == nullptr)
        return skip;
    return ComponentRequest{GetScriptBehaviourType(), required};
}

// The rules that only script components have (step after the native requirements).
bool CheckScriptRules(GameObject& gameObject, ScriptingClassPtr scriptClass, ComponentRequestList& toAdd,
                      ComponentRequestList& pending, core::string* error)
{
    if (MonoScript* script = FindScriptAssetForClass(scriptClass))
        if (!CheckScriptCanBeAdded(script, error))
            return false;
    if (!CheckDisallowMultipleScript(gameObject, scriptClass, error))
        return false;

    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    if (scriptClass == nullptr || scripting.getRequiredComponentClasses == nullptr)
        return true;
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    scripting.getRequiredComponentClasses(scriptClass, required);
    for (ScriptingClassPtr requiredClass : required)
    {
        if (requiredClass == nullptr)
            continue;
        const ComponentRequest request = RequestForScriptRequirement(gameObject, requiredClass, pending);
        if (request.type != nullptr && !PlanRequirement(gameObject, request, toAdd, pending, error))
            return false;
    }
    return true;
}

// The components' "OnDidAddComponent", then the creation-from-code awake. Null when set-up code destroyed
// the component meanwhile.
Component* FinishAttach(GameObject& gameObject, Component* component)
{
    const int id = component->GetInstanceID();
    MessageData data;
    data.SetPointer(component, TypeOf<Component>());
    gameObject.SendMessageToComponents(kOnDidAddComponent, data);
    if (!IsLiveObject(id, component))
        return nullptr;
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return IsLiveObject(id, component) ? component : nullptr;
}

GameObject* CreateGameObjectWithNames(const char* name, bool activate, const int* hideFlags,
                                      const char* firstName, va_list names)
{
    Object* object = Object::CreateObjectOfType(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject,
                                                kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    GameObject* gameObject = static_cast<GameObject*>(object);
    if (hideFlags != nullptr)
        gameObject->SetHideFlags(*hideFlags);
    gameObject->Reset();
    gameObject->SetName(name != nullptr ? name : "");
    gameObject->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (activate)
        gameObject->Activate();
    AddComponentsByNameVAList(*gameObject, firstName, names);
    return gameObject;
}

GameObject* CreateGameObjectWithOneComponent(const char* name, const char* componentClassName)
{
    return CreateGameObjectWithComponents(name, componentClassName, static_cast<const char*>(nullptr));
}

GameObjectComponentCreationInterface MakeAddComponentCreationInterface()
{
    GameObjectComponentCreationInterface creation;
    creation.addComponent = AddComponent;
    creation.createGameObjectWithComponent = CreateGameObjectWithOneComponent;
    return creation;
}

const GameObjectComponentCreationInterface kAddComponentCreation = MakeAddComponentCreationInterface();

void InstallAddComponentCreation(void*)
{
    SetGameObjectComponentCreationInterface(&kAddComponentCreation);
}

void RemoveAddComponentCreation(void*)
{
    const GameObjectComponentCreationInterface* installed = SetGameObjectComponentCreationInterface(nullptr);
    if (installed != &kAddComponentCreation)
        SetGameObjectComponentCreationInterface(installed);
}

RegisterRuntimeInitializeAndCleanup gAddComponentRegistration(InstallAddComponentCreation,
                                                              RemoveAddComponentCreation, 1);
} // namespace AddComponentInternals

using namespace AddComponentInternals;

const AddComponentScriptingInterface*
SetAddComponentScriptingInterface(const AddComponentScriptingInterface* hooks)
{
    const AddComponentScriptingInterface* previous = gAddComponentScripting;
    gAddComponentScripting = hooks != nullptr ? hooks : &kNoAddComponentScripting;
    return previous;
}

const GameObjectComponentCreationInterface& GetAddComponentCreationInterface()
{
    return kAddComponentCreation;
}

// Planning

bool CanAddComponent(GameObject& gameObject, const RuntimeTypeRecord* type, ScriptingClassPtr scriptClass,
                     ComponentRequestList& toAdd, ComponentRequestList& pending, core::string* error)
{
    if (type == nullptr)
        return false;
    const char* goName = gameObject.GetName();
    if ((gameObject.GetActivationState() & GameObject::kBeingDestroyed) != 0)
        return RefuseAdd(error, "Can't add component to object that is being destroyed.");
    if (!IsComponentClassType(type))
        return RefuseAdd(error, "Can't add component because '%s' is not derived from Component.",
                         type->className);
    if (Component* existing = FindConflictingComponent(gameObject, type))
        return RefuseAdd(
            error,
            "Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
            type->className, goName, existing->GetClassName());

    const ComponentRequirementTables& tables = GetComponentRequirementTables();
    size_t conflictCount;
    const RuntimeTypeRecord* const* conflicts = tables.GetConflictingClasses(type, conflictCount);
    for (const ComponentRequest& request : pending)
        for (size_t i = 0; i < conflictCount; ++i)
            if (request.type->IsDerivedFrom(conflicts[i]))
                return RefuseAdd(
                    error,
                    "Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                    type->className, goName, conflicts[i]->className);

    if (gameObject.FindComponentOfType(type) != nullptr && !tables.IsRepeatable(type))
        return RefuseAdd(
            error,
            "Can't add component '%s' to %s because such a component is already added to the game object!",
            type->className, goName);
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & 8) != 0)
        return RefuseAdd(
            error,
            "Can't add component '%s' to %s because the game object is a generated prefab and can only be "
            "modified through an AssetPostprocessor.",
            type->className, goName);
    if (type->isAbstract)
        return RefuseAdd(
            error,
            "Cannot add component of type '%s' because it is abstract. Add component of type that is derived "
            "from '%s' instead.",
            type->className, type->className);

    pending.push_back(ComponentRequest{type, scriptClass});

    size_t requiredCount;
    const RuntimeTypeRecord* const* requiredClasses = tables.GetRequiredClasses(type, requiredCount);
    for (size_t i = 0; i < requiredCount; ++i)
    {
        const RuntimeTypeRecord* required = requiredClasses[i];
        if (gameObject.FindComponentOfType(required) != nullptr || PendingHasType(pending, required))
            continue;
        if (!PlanRequirement(gameObject, ComponentRequest{required, nullptr}, toAdd, pending, error))
            return false;
    }

    if (type == GetScriptBehaviourType() && !CheckScriptRules(gameObject, scriptClass, toAdd, pending, error))
        return false;

    toAdd.push_back(ComponentRequest{type, scriptClass});
    return true;
}

bool CheckRequiredTypeIsConcrete(const GameObject& gameObject, const RuntimeTypeRecord* requiredType,
                                 core::string* error)
{
    if (!requiredType->isAbstract)
        return true;
    if (error == nullptr)
        return false;
    dynamic_array<const RuntimeTypeRecord*> concrete(kMemTempAlloc);
    GetTypeRegistry().FindAllDerivedClasses(requiredType, concrete, true);
    core::string list(kMemTempAlloc);
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            list.append(" or ");
        list.append("'");
        list.append(concrete[i]->className);
        list.append("'");
    }
    return RefuseAdd(
        error, "Adding component failed. Add required component of type %s to the game object '%s' first.",
        list.c_str(), gameObject.GetName());
}

bool CheckScriptCanBeAdded(MonoScript* script, core::string* error)
{
    if (script == nullptr)
        return RefuseAdd(error, "Can't add script behaviour because the script couldn't be found.");
    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    const int scriptType =
        scripting.getScriptType != nullptr ? scripting.getScriptType(script) : kScriptTypeValid;
    if (scriptType == kScriptTypeValid)
        return true;
    const char* name = ScriptAssetClassNameOf(script);
    if (scriptType == kScriptTypeClassNameDoesNotMatchFileName)
        return RefuseAdd(
            error,
            "Can't add script behaviour %s. The scripts file name does not match the name of the class "
            "defined in the script!",
            name);
    if (scripting.isEditorScript != nullptr && scripting.isEditorScript(script))
        return RefuseAdd(
            error,
            "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
            "outside the 'Editor' folder.",
            name);
    switch (scriptType)
    {
    case kScriptTypeClassIsInterface:
        return RefuseAdd(error, "Can't add script behaviour %s. The script can't be an interface!", name);
    case kScriptTypeClassIsAbstract:
        return RefuseAdd(error, "Can't add script behaviour %s. The script class can't be abstract!", name);
    case kScriptTypeNotInitialized:
        return RefuseAdd(
            error,
            "Script %s has not finished compilation yet. Please wait until compilation of the script has "
            "finished and try again.",
            name);
    case kScriptTypeClassIsGeneric:
        return RefuseAdd(error, "Can't add script behaviour %s. Generic MonoBehaviours are not supported!",
                         name);
    default:
        return RefuseAdd(
            error, "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    }
}

bool CheckDisallowMultipleScript(const GameObject& gameObject, ScriptingClassPtr scriptClass,
                                 core::string* error)
{
    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    if (scriptClass == nullptr || scripting.findDisallowMultipleClass == nullptr ||
        scripting.getBehaviourScriptClass == nullptr)
        return true;
    ScriptingClassPtr disallowing = scripting.findDisallowMultipleClass(scriptClass);
    if (disallowing == nullptr)
        return true;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component == nullptr || !IsScriptBehaviourComponent(component))
            continue;
        ScriptingClassPtr existing = scripting.getBehaviourScriptClass(component);
        if (!IsClassOrSubclass(existing, disallowing))
            continue;
        MonoScript* script = FindScriptAssetForClass(scriptClass);
        const char* name =
            script != nullptr ? ScriptAssetClassNameOf(script) : ScriptingClassNameOf(scriptClass);
        if (existing == disallowing)
            return RefuseAdd(error,
                             "Can't add '%s' to %s because a '%s' is already added to the game object!", name,
                             gameObject.GetName(), ScriptingClassNameOf(existing));
        return RefuseAdd(
            error,
            "Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only "
            "contain one '%s' component.",
            name, gameObject.GetName(), ScriptingClassNameOf(existing), ScriptingClassNameOf(disallowing));
    }
    return true;
}

bool ComponentMatchesClass(Component* component, ScriptingClassPtr klass)
{
    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    ScriptingClassPtr own = nullptr;
    if (IsScriptBehaviourComponent(component))
        own = scripting.getBehaviourScriptClass != nullptr ? scripting.getBehaviourScriptClass(component)
                                                           : nullptr;
    else if (scripting.getManagedClassForType != nullptr)
        own = scripting.getManagedClassForType(component->GetType());
    return IsClassOrSubclass(own, klass);
}

Component* FindConflictingComponent(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    size_t conflictCount;
    const RuntimeTypeRecord* const* conflicts =
        GetComponentRequirementTables().GetConflictingClasses(type, conflictCount);
    if (conflictCount == 0)
        return nullptr;
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
        for (size_t i = 0; i < conflictCount; ++i)
            if (IsDerivedFrom(pair.typeIndex, conflicts[i]))
                return pair.component;
    return nullptr;
}

int CountComponentsOfType(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    int count = 0;
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
        count += IsDerivedFrom(pair.typeIndex, type) ? 1 : 0;
    return count;
}

// Creation and attachment

Component* CreateComponentOfType(const RuntimeTypeRecord* type, core::string* error)
{
    Object* object = nullptr;
    if (type != nullptr && IsComponentClassType(type))
        object = Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
    {
        RefuseAdd(error, "Failure to create component of type '%s' (0x%08X)",
                  type != nullptr ? type->className : "",
                  type != nullptr ? static_cast<unsigned>(type->persistentTypeID) : 0u);
        return nullptr;
    }
    object->Reset();
    return static_cast<Component*>(object);
}

Component* AttachNewComponent(GameObject& gameObject, const RuntimeTypeRecord* type,
                              ScriptingClassPtr scriptClass, MonoScript* script, core::string* error)
{
    const RuntimeTypeRecord* transformType = TypeOf<Transform>();
    if (type == transformType && gameObject.FindComponentOfExactType(transformType) != nullptr)
    {
        RefuseAdd(error, "Can't add a %s component because one is already added.", transformType->className);
        return nullptr;
    }
    Component* component = CreateComponentOfType(type, error);
    if (component == nullptr)
        return nullptr;

    if (component->IsDerivedFrom(transformType))
    {
        if (gameObject.GetTransformComponent() != nullptr)
        {
            gameObject.ReplaceTransform(component);
            static_cast<Transform*>(component)->ResetToLayoutDefaults();
        }
        else
        {
            gameObject.AddComponentAtFront(component);
            component->Reset();
            component->SmartReset();
        }
        return FinishAttach(gameObject, component);
    }

    gameObject.AddComponentInternal(component);
    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    if (IsScriptBehaviourComponent(component) && scripting.setBehaviourScript != nullptr)
    {
        const int id = component->GetInstanceID();
        scripting.setBehaviourScript(component, script, scriptClass);
        // Script code run by the set-up may have destroyed the behaviour.
        if (!IsLiveObject(id, component))
            return nullptr;
    }
    component->Reset();
    component->SmartReset();
    return FinishAttach(gameObject, component);
}

Component* AttachNewComponentNoChecks(GameObject& gameObject, const RuntimeTypeRecord* type)
{
    Component* component = CreateComponentOfType(type, nullptr);
    if (component == nullptr)
        return nullptr;
    gameObject.AddComponentInternal(component);
    component->Reset();
    component->SmartReset();
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

// Adding

Component* AddComponent(GameObject& gameObject, const RuntimeTypeRecord* type, ScriptingClassPtr scriptClass,
                        core::string* error)
{
    if (type == nullptr)
        return nullptr;
    ComponentRequestList toAdd(kMemTempAlloc);
    ComponentRequestList pending(kMemTempAlloc);
    if (!CanAddComponent(gameObject, type, scriptClass, toAdd, pending, error) || toAdd.empty())
        return nullptr;

    const int gameObjectID = gameObject.GetInstanceID();
    Component* result = nullptr;
    for (const ComponentRequest& request : toAdd)
    {
        // An earlier component's set-up may have destroyed the game object: nothing more can be attached.
        if (!IsLiveObject(gameObjectID, &gameObject))
            return nullptr;
        MonoScript* script = FindScriptAssetForClass(request.scriptClass);
        if (error == nullptr)
        {
            result = AttachNewComponent(gameObject, request.type, request.scriptClass, script, nullptr);
            continue;
        }
        core::string attachError(kMemTempAlloc);
        result = AttachNewComponent(gameObject, request.type, request.scriptClass, script, &attachError);
        if (!attachError.empty())
            error->append(attachError);
    }
    return result;
}

Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error)
{
    static const char kEnginePrefix[] = "VelmoEngine.";
    const char* name = className != nullptr ? className : "";
    if (BeginsWith(name, kEnginePrefix))
        name += sizeof(kEnginePrefix) - 1;

    const RuntimeTypeRecord* native = GetTypeRegistry().FindTypeByName(name);
    if (native != nullptr && IsComponentClassType(native))
        return AddComponent(gameObject, native, nullptr, error);

    const AddComponentScriptingInterface& scripting = *gAddComponentScripting;
    MonoScript* script =
        scripting.findScriptByClassName != nullptr ? scripting.findScriptByClassName(name) : nullptr;
    if (script != nullptr)
    {
        ScriptingClassPtr klass =
            scripting.getScriptClass != nullptr ? scripting.getScriptClass(script) : nullptr;
        return AddComponent(gameObject, GetScriptBehaviourType(), klass, error);
    }
    if (native != nullptr)
        RefuseAdd(error, "Can't add component because '%s' is not derived from Component.", name);
    else
        RefuseAdd(error, "Can't add component because class '%s' doesn't exist!", name);
    return nullptr;
}

void AddComponentsByNameVAList(GameObject& gameObject, const char* firstName, va_list names)
{
    const int gameObjectID = gameObject.GetInstanceID();
    core::string error(kMemTempAlloc);
    for (const char* name = firstName; name != nullptr; name = va_arg(names, const char*))
    {
        // A component's set-up may destroy the game object; the names after that have nowhere to go.
        if (!IsLiveObject(gameObjectID, &gameObject))
            return;
        // One string serves every name; it starts empty for each so that a failure logs only its own text.
        error.clear();
        if (AddComponentByName(gameObject, name, &error) == nullptr && !error.empty())
            ErrorStringObject(error.c_str(), gameObjectID);
    }
}

void AddComponentsByName(GameObject& gameObject, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    AddComponentsByNameVAList(gameObject, firstName, names);
    va_end(names);
}

GameObject* CreateGameObjectWithComponents(const char* name, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    GameObject* gameObject = CreateGameObjectWithNames(name, true, nullptr, firstName, names);
    va_end(names);
    return gameObject;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                          const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    GameObject* gameObject = CreateGameObjectWithNames(name, activate, &hideFlags, firstName, names);
    va_end(names);
    return gameObject;
}
