#pragma once
// The bodies of the two internal calls of the managed GameObject class that belong to the game object:
// making a game object and adding a component by managed type. What they need of the scripting bridge
// and of the component-adding layer comes through two interfaces, installed by those layers when they
// start; a function left null makes the corresponding step fail as if nothing were found.
#include "Runtime/BaseClasses/ManagedObjectHandle.h"
#include "Runtime/BaseClasses/ObjectForward.h"
#include "Runtime/Containers/CoreString.h"

// What the entry points use of the scripting bridge.
struct GameObjectScriptingInterface
{
    // The managed class of a System.Type object; null when there is none.
    ScriptingClassPtr (*classFromSystemType)(ScriptingObjectPtr systemType) = nullptr;
    // The managed base class of script components (MonoBehaviour).
    ScriptingClassPtr (*getScriptComponentBaseClass)() = nullptr;
    // True when klass derives from base (not when it is base).
    bool (*isSubclassOf)(ScriptingClassPtr klass, ScriptingClassPtr base) = nullptr;
    // The class name without namespace.
    const char* (*getClassName)(ScriptingClassPtr klass) = nullptr;
    // Makes sure the scripting manager knows a script asset for the class (registering one if not).
    void (*ensureScriptForClass)(ScriptingClassPtr klass) = nullptr;
    // The managed wrapper of an engine object, created when it has none.
    ScriptingObjectPtr (*getOrCreateWrapper)(Object* object) = nullptr;
};

// What the entry points use of the component-adding layer.
struct GameObjectComponentCreationInterface
{
    // Adds a component of the type (a script component bound to scriptClass when one is given) under
    // all the adding rules; null when refused, with the refusal's text in error.
    Component* (*addComponent)(GameObject& gameObject, const RuntimeTypeRecord* type, ScriptingClassPtr scriptClass,
                               core::string* error) = nullptr;
    // A new active game object with one component of the named class.
    GameObject* (*createGameObjectWithComponent)(const char* name, const char* componentClassName) = nullptr;
};

// Install (null: none). Each returns the previous one.
const GameObjectScriptingInterface* SetGameObjectScriptingInterface(const GameObjectScriptingInterface* hooks);
const GameObjectComponentCreationInterface*
SetGameObjectComponentCreationInterface(const GameObjectComponentCreationInterface* hooks);

// "VelmoEngine.GameObject::Internal_CreateGameObject": a new game object with the name (null: "New Game
// Object") and a Transform. The bridge binds the calling managed object to it.
GameObject* GameObjectInternalCreateGameObject(const char* name);

// "VelmoEngine.GameObject::Internal_AddComponentWithType": adds a component of the managed type and
// returns its managed wrapper; null (with a logged reason) when the type is not a component type or
// adding refused.
ScriptingObjectPtr GameObjectInternalAddComponentWithType(GameObject& gameObject, ScriptingObjectPtr systemType);
