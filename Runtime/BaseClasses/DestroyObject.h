#pragma once
// Destroying engine objects at once, within the call. This is the engine's one immediate destruction
// road: the managed DestroyImmediate, the delayed destruction when its time comes and other subsystems
// all end here.
//
//   - A component is deactivated (when its game object is active), told that it is going away, taken
//     out of its game object's list ("OnDidRemoveComponent" to the others) and deleted.
//   - A game object is deactivated, then its whole transform hierarchy is marked as being destroyed
//     (parents before children; every component is told), its transform leaves its parent, and the
//     components and game objects are deleted children first, each game object after its components.
//   - Any other object is deleted, except an asset bundle, which is unloaded through its own road.
//
// Destruction runs user callbacks (disable and destroy notifications), so it refuses, with a logged
// error and without touching anything, whenever those callbacks would corrupt an iteration in progress:
// while the game object (or its parent, or any game object of the hierarchy) is being activated or
// deactivated, while the disallowed-operations mask forbids it (physics and animation callbacks), and a
// second time on an object whose destruction is under way. It also refuses to take away a component
// that other components on the same game object require.
//
// Main thread only.
#include "Runtime/BaseClasses/ObjectForward.h"
#include "Runtime/Containers/CoreString.h"

// Destroys the object now (null: nothing). skipDependencyCheck lets a component go even when others
// on its game object require it. Refusals are logged as errors; the refused object stays untouched.
void DestroyObjectImmediate(Object* object, bool skipDependencyCheck = false);

// False, with an error logged, when the object's hide flags hold kHideFlagDontAllowDestruction; true
// otherwise (null passes). The managed destruction calls run this first.
bool CheckDestructionAllowed(Object* object);

// True when no other component on the component's game object depends on it, that is lists its exact
// class among its required classes in the component requirement tables (error, when given, is then set
// empty). False when it is detached or not listed (error untouched), when it is exactly a
// Transform, or when a component requires its class and no second component of the same kind remains;
// error then holds the reason.
bool CanRemoveComponent(Component* component, core::string* error);

// Destroys the game object, its descendants and all their components, without the refusal checks of
// DestroyObjectImmediate (callers have made them).
void DestroyGameObjectHierarchy(GameObject& gameObject);

// The hide flag that forbids destroying the object at the moment.
inline constexpr int kHideFlagDontAllowDestruction = 64;

// What destruction needs of script components (the components whose IsScriptObject is true), installed
// by the scripting bridge. Functions left null answer "not being destroyed" and "no script class".
struct DestroyObjectScriptingInterface
{
    // The script component's being-destroyed flag, set while its own disable and destroy callbacks run.
    bool (*isBeingDestroyed)(const Component& scriptComponent) = nullptr;
    // Its script class; null when it has none.
    ScriptingClassPtr (*getScriptClass)(const Component& scriptComponent) = nullptr;
    // The name of a script class.
    const char* (*getScriptClassName)(ScriptingClassPtr scriptClass) = nullptr;
};
// Installs the interface (null: none). Returns the previous one.
const DestroyObjectScriptingInterface* SetDestroyObjectScriptingInterface(const DestroyObjectScriptingInterface* hooks);

// Called for every game object of a destroyed hierarchy, parents first, just before it is marked as
// being destroyed. None by default.
typedef void (*WillDestroyGameObjectFunction)(GameObject& gameObject);
// Installs the hook (null: none). Returns the previous one.
WillDestroyGameObjectFunction SetWillDestroyGameObjectFunction(WillDestroyGameObjectFunction function);
