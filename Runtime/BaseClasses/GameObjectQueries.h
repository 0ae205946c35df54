#pragma once
// Small queries over game objects, their components and their transform tree, used by the managed
// programming interface and by other subsystems: components up the parents or down a subtree, game
// objects by tag, the main camera, tag names checked on behalf of scripts, hierarchy paths for error
// messages, the text of an object's managed ToString, a message to every active game object and a
// full reset of an object.
//
// The transform tree is reached through GameObjectTransformInterface (see GameObject.h). What the
// queries need of the scripting bridge comes through GameObjectQueryScriptingInterface, installed by
// the bridge when it starts; until then script classes are unknown and exceptions are logged instead.
#include <cstdint>
#include "Runtime/BaseClasses/ManagedObjectHandle.h"
#include "Runtime/BaseClasses/ObjectForward.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"

class MessageDescriptor;
struct MessageData;

// What the queries use of the scripting bridge. Any function may be null.
struct GameObjectQueryScriptingInterface
{
    // The managed class of a script asset; null when it has none.
    ScriptingClassPtr (*getScriptClass)(Object* script) = nullptr;
    // The class of a managed object.
    ScriptingClassPtr (*getObjectClass)(ScriptingObjectPtr object) = nullptr;
    // True when klass derives from base (not when it is base).
    bool (*isSubclassOf)(ScriptingClassPtr klass, ScriptingClassPtr base) = nullptr;
    // A script component's full class name: namespace, ".", name.
    core::string (*getScriptFullClassName)(Component* behaviour) = nullptr;
    // Raise the managed exceptions into the managed caller; they do not return.
    void (*raiseArgumentException)(const char* message) = nullptr;
    void (*raiseVelmoException)(const char* message) = nullptr;
};

// Installs the interface (null: none). Returns the previous one.
const GameObjectQueryScriptingInterface* SetGameObjectQueryScriptingInterface(const GameObjectQueryScriptingInterface* hooks);

// Components.
// The first component of the type (or a subclass) on the game object, else on its parent's game
// object, and so on up to the root; null when none.
Component* GetComponentInParents(const GameObject& gameObject, const RuntimeTypeRecord* type);
// Appends the components of the type of the game object and of all its descendants, parents before
// children (depth first, pre-order), each object's in component order. Without includeInactive a
// game object that is not active in the hierarchy adds nothing, yet its children are still visited.
void CollectComponentsInChildren(const GameObject& gameObject, bool includeInactive, const RuntimeTypeRecord* type,
                                 dynamic_array<Component*>& result);
// The same without any activity test.
void CollectComponentsInChildrenAll(const GameObject& gameObject, const RuntimeTypeRecord* type,
                                    dynamic_array<Component*>& result);
// The first component of the type. For the script component class: the first script component whose
// managed object's class is the script's class or derives from it (null for a null script or a script
// without a class).
Component* FindComponentOfTypeOrScript(const GameObject& gameObject, const RuntimeTypeRecord* type, Object* script);
// A component's game object's transform, a game object's transform; null for anything else.
Component* GetTransformOf(Object* object);

// Game objects by tag, among the game objects active in the hierarchy, in the order of their active
// list. A negative tag finds nothing.
GameObject* FindGameObjectWithTag(int tag);
void CollectGameObjectsWithTag(int tag, dynamic_array<GameObject*>& result);
// The camera of the first active game object tagged "MainCamera" whose camera is enabled; null when
// none.
Component* FindMainCamera();

// Tag names given by scripts. Null or empty names and names the tag manager does not know fail with
// "Tag: tag name is null or empty." and "Tag: %s is not defined.".
// Raises an argument exception / the engine's exception. Without a scripting interface (or when its
// raise returns) the message is logged as an error and the result is -1.
int TagFromNameOrRaise(const char* name);
// Logs the error with the context object's instance id (0 without one) and returns -1.
int TagFromNameOrLog(const char* name, const Object* context);

// Descriptions.
// The names from the root down to the object, joined by "/" (label TempAlloc). A component stands for
// its game object; other objects, and game objects without a transform, give the empty string.
core::string GetHierarchyPath(const Object* object);
// "Scene hierarchy path \"<path>\"", or the empty string when the path is empty.
core::string DescribeHierarchyPath(const Object* object);
// "<name> (<type>)": the type is a script component's full class name, otherwise "VelmoEngine." and
// the class name. "null" for null.
core::string DescribeObject(const Object* object);

// Sends the message to the components of every game object that is alive and active in the
// hierarchy when its turn comes.
void SendMessageToActiveGameObjects(const MessageDescriptor& message, MessageData& data);
// Reset, SmartReset, then AwakeFromLoad with the default mode. Null is ignored.
void ResetObject(Object* object);
