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
};

// Appends the matches in search order (only the first with `single`); returns the first match or null.
Velmo::Component* ScriptingFindComponents(const ComponentQuery& query,
                                          dynamic_array<Velmo::Component*>* results);
// Whether the component matches the class (decided as above).
bool ComponentMatchesScriptingClass(Velmo::Component& component, ScriptingClass* klass);
// The query as managed code sees it: the first match's wrapper with `single`, otherwise a new array of
// the wrappers (element class: the asked class when `typedArray`, else VelmoEngine.Component). A null
// class raises System.ArgumentException "Type cannot be null." into the managed caller.
Korlex::Object* ScriptingGetComponentsOfType(const ComponentQuery& query, bool typedArray);
