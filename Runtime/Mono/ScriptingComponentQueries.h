#pragma once
// Component queries by managed class: an engine class (every component of its engine type or a
// subclass), a script class (script components whose script class is it or derives from it) or an
// interface (components whose class implements it: a script component's script class, another
// component's managed class). The search covers the game object alone, or its children depth first
// (pre-order), or its parents up to the root.
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingApi.h"

class GameObject;
namespace Velmo
{
class Component;
}

enum ComponentQueryDirection : int
{
    kComponentQueryDown = 0,
    kComponentQueryUp = 1,
};

struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    ScriptingClass* klass = nullptr;
    bool recursive = false;
    bool single = false;
    bool includeInactive = true;
    ComponentQueryDirection direction = kComponentQueryDown;
    // A managed list (items array at offset 16, count at 24, version at 28) to fill instead of returning
    // a new array; several matches only.
    Korlex::Object* resultList = nullptr;
};

// Appends the matches in search order (only the first with `single`); returns the first match or null.
Velmo::Component* ScriptingFindComponents(const ComponentQuery& query,
                                          dynamic_array<Velmo::Component*>* results);
// Whether the component matches the class (decided as above).
bool ComponentMatchesScriptingClass(Velmo::Component& component, ScriptingClass* klass);
// The query as managed code sees it: the first match's wrapper with `single`, otherwise a new array of
// the wrappers (element class: the asked class when `typedArray`, else VelmoEngine.Component). A null
// class raises System.ArgumentException "Type cannot be null." into the managed caller. With a result list
// the list is refilled in place (a new items array of exactly the count when its own is too short, the
// slots after the matches cleared, the count set, the version advanced) and the result is null.
Korlex::Object* ScriptingGetComponentsOfType(const ComponentQuery& query, bool typedArray);

// The first component of the class: for a class that stands exactly for an engine type, the first
// component of that type or a subclass (its existing wrapper when it has one); otherwise the first-only
// component query on the game object alone, inactive included.
Korlex::Object* ScriptingGetComponentFastPath(GameObject& gameObject, ScriptingClass* klass);
// The component named by an engine type name, or by a script's "Namespace.Class" or class name (the
// build's scripts first, then the game object's own script components); null when none.
Korlex::Object* ScriptingGetComponentByName(GameObject& gameObject, const char* name);

enum FindObjectsMode : int
{
    kFindObjectsInScene = 1,    // Object.FindObjectsOfType: no assets, no hidden objects, active ones only
    kFindObjectsEverywhere = 2, // Resources.FindObjectsOfTypeAll
};
// Every live object of the class's engine type whose wrapper is of the class, in instance-id order, as a
// new array of the class. Logs and gives null for a missing class or one that is no engine object class.
ScriptingArray* ScriptingFindObjectsOfType(ScriptingClass* klass, FindObjectsMode mode);
