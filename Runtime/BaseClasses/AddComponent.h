#pragma once
// The one road by which components are put on a game object at run time: by class (AddComponent), by
// class name (AddComponentByName, AddComponentsByName) and when a game object is built from a list of
// component names (CreateGameObjectWithComponents).
//
// Adding plans first and creates afterwards. CanAddComponent checks every rule that forbids the
// component, then walks its required classes (from the requirement tables) and, for a script
// component, the script's required-component attributes, recursively. Only when the whole plan holds are
// the components created and attached, the requirements first and the requested component last. A
// refusal leaves the game object untouched and puts its text into the caller's error string (when one is
// given); AddComponent itself logs nothing.
//
// What adding needs of the scripting bridge (script assets, managed classes and their attributes) comes
// through AddComponentScriptingInterface, installed by the bridge when it starts; without it, script
// requirements and script set-up are skipped.
//
// Main thread only.
#include <cstdarg>
#include "Runtime/BaseClasses/GameObjectManagedEntryPoints.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"

class GameObject;
class MonoScript;
struct RuntimeTypeRecord;

// The script-type code of a script asset: whether its class can be attached as a script component.
// Codes not listed mean the class does not derive from the script component base class.
enum MonoScriptType : int
{
    kScriptTypeValid = 0,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNameDoesNotMatchFileName = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
};

// One component of an adding plan: its class and, for a script component (MonoBehaviour), the managed
// class of its script (null for native components).
struct ComponentRequest
{
    const RuntimeTypeRecord* type;
    ScriptingClassPtr scriptClass;
};
typedef dynamic_array<ComponentRequest> ComponentRequestList;

// What adding uses of the scripting bridge. A function left null answers "nothing" (null, 0 or false)
// and a set-up step left null is skipped.
struct AddComponentScriptingInterface
{
    // FindMonoScriptForClass: the script asset of the class among the scripting manager's scripts.
    MonoScript* (*findScriptForClass)(ScriptingClassPtr klass) = nullptr;
    // The script asset whose class has this name (no namespace).
    MonoScript* (*findScriptByClassName)(const char* className) = nullptr;
    // MonoScript::GetScriptClass.
    ScriptingClassPtr (*getScriptClass)(MonoScript* script) = nullptr;
    // The script's script-type code (MonoScriptType), its editor-script flag and its class name.
    int (*getScriptType)(MonoScript* script) = nullptr;
    bool (*isEditorScript)(MonoScript* script) = nullptr;
    const char* (*getScriptClassName)(MonoScript* script) = nullptr;
    // The class in the class's ancestry that carries the disallow-multiple attribute; null when none.
    ScriptingClassPtr (*findDisallowMultipleClass)(ScriptingClassPtr klass) = nullptr;
    // The managed classes of the class's required-component attributes, in attribute order (entries may be
    // null; the list is left empty when there are none).
    void (*getRequiredComponentClasses)(ScriptingClassPtr klass,
                                        dynamic_array<ScriptingClassPtr>& result) = nullptr;
    // ScriptingClassGetName, ScriptingClassGetNamespace, ScriptingClassIsSubclassOf (strictly derived).
    const char* (*getClassName)(ScriptingClassPtr klass) = nullptr;
    const char* (*getClassNamespace)(ScriptingClassPtr klass) = nullptr;
    bool (*isSubclassOf)(ScriptingClassPtr klass, ScriptingClassPtr base) = nullptr;
    // The managed class the scripting manager binds to a native class (by its runtime type index).
    ScriptingClassPtr (*getManagedClassForType)(const RuntimeTypeRecord* type) = nullptr;
    // The script class of a script component on a game object (null when it has no script).
    ScriptingClassPtr (*getBehaviourScriptClass)(Component* behaviour) = nullptr;
    // Script set-up of a new script component: through the script asset when one is given, else through
    // the class. Script code run here may destroy the behaviour.
    void (*setBehaviourScript)(Component* behaviour, MonoScript* script, ScriptingClassPtr klass) = nullptr;
};

// Installs the interface (null: none). Returns the previous one.
const AddComponentScriptingInterface*
SetAddComponentScriptingInterface(const AddComponentScriptingInterface* hooks);

// Adds a component of the type (a script component bound to scriptClass when one is given) with its
// requirements. Returns the requested component, or null when the type is null, the plan was refused or
// the requested component could not be attached.
Component* AddComponent(GameObject& gameObject, const RuntimeTypeRecord* type, ScriptingClassPtr scriptClass,
                        core::string* error);
// By class name: a leading "VelmoEngine." is cut; a native component class of the name, else a script
// whose class has the name.
Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error);
// Each name in order through AddComponentByName; every failure is logged as an error and the names after
// it are still tried. The list ends with a null; a null first name adds nothing.
void AddComponentsByName(GameObject& gameObject, const char* firstName, ...) __attribute__((sentinel));
void AddComponentsByNameVAList(GameObject& gameObject, const char* firstName, va_list names);
// A new, active game object with the components named (list ending with a null).
GameObject* CreateGameObjectWithComponents(const char* name, const char* firstName, ...)
    __attribute__((sentinel));
// The same with hide flags, activated only when asked.
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                          const char* firstName, ...) __attribute__((sentinel));

// The planning step: checks the rules for the type and appends the accepted requests (requirements
// first) to toAdd; pending holds every request accepted so far in acceptance order.
bool CanAddComponent(GameObject& gameObject, const RuntimeTypeRecord* type, ScriptingClassPtr scriptClass,
                     ComponentRequestList& toAdd, ComponentRequestList& pending, core::string* error);
// False for an abstract required class, with a message naming its concrete classes.
bool CheckRequiredTypeIsConcrete(const GameObject& gameObject, const RuntimeTypeRecord* requiredType,
                                 core::string* error);
// Whether the script asset's class can be attached.
bool CheckScriptCanBeAdded(MonoScript* script, core::string* error);
// Whether the game object already holds a script of the class's disallow-multiple family.
bool CheckDisallowMultipleScript(const GameObject& gameObject, ScriptingClassPtr scriptClass,
                                 core::string* error);
// Whether the component's managed class (its script class, or the class bound to its native class) is
// klass or derives from it.
bool ComponentMatchesClass(Component* component, ScriptingClassPtr klass);
// The first component of the game object whose class is one of the type's conflicting classes.
Component* FindConflictingComponent(const GameObject& gameObject, const RuntimeTypeRecord* type);
int CountComponentsOfType(const GameObject& gameObject, const RuntimeTypeRecord* type);

// Creates and attaches one component (no rules but the single-Transform one) and sends
// "OnDidAddComponent". Null when it could not be created or was destroyed while being set up.
Component* AttachNewComponent(GameObject& gameObject, const RuntimeTypeRecord* type,
                              ScriptingClassPtr scriptClass, MonoScript* script, core::string* error);
// Creates and appends a component without rules and without the message (consistency repair).
Component* AttachNewComponentNoChecks(GameObject& gameObject, const RuntimeTypeRecord* type);
// A new component object (fresh instance id, label BaseObject, Reset run), not yet attached.
Component* CreateComponentOfType(const RuntimeTypeRecord* type, core::string* error);

// The game object's managed entry points' component-creation interface backed by the functions here
// (installed at start-up).
const GameObjectComponentCreationInterface& GetAddComponentCreationInterface();
