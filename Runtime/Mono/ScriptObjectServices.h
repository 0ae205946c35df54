#pragma once
// Destroying engine objects from script code.
#include <cstdint>
#include "Runtime/Mono/ScriptingApi.h"

class Object;

// Destroys the object of the id after the delay in seconds (through the delayed-call manager). With a
// delay of 0 or less a behaviour is disabled at once, and a game object has the behaviours on it and on
// its direct children disabled at once; the destruction itself still waits for the next pass. Nothing
// happens for an id of no object or when the object may not be destroyed now (logged).
void ScriptingDestroyObject(int32_t instanceID, float delay);
// At once, when the object may be destroyed now.
void ScriptingDestroyObjectImmediate(Object* object);

// Resources.UnloadAsset: a loaded asset (not a game object, asset bundle or component other than a script
// object) leaves memory and can be loaded again through its references; anything else is logged.
void ScriptingUnloadAsset(Object* object);

// Script objects (script components of a ScriptableObject class, on no game object), reset and awoken as
// newly made; their managed instance, or null after a logged message.
Korlex::Object* CreateScriptableObjectFromType(ScriptingClass* klass);
Korlex::Object* CreateScriptableObjectByName(const char* className);
// For a managed object made with "new": an engine object is made for it (with a warning) unless it is
// already bound to one.
void CreateScriptableObjectForManagedInstance(Korlex::Object* instance);
