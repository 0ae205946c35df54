#pragma once
// Destroying engine objects from script code.
#include <cstdint>

class Object;

// Destroys the object of the id after the delay in seconds (through the delayed-call manager). With a
// delay of 0 or less a behaviour is disabled at once, and a game object has the behaviours on it and on
// its direct children disabled at once; the destruction itself still waits for the next pass. Nothing
// happens for an id of no object or when the object may not be destroyed now (logged).
void ScriptingDestroyObject(int32_t instanceID, float delay);
// At once, when the object may be destroyed now.
void ScriptingDestroyObjectImmediate(Object* object);
