#pragma once
// The liveness walk: which managed objects of a class (engine wrappers, for the unloading of unused
// assets) are reachable from the statics of the initialised classes and from given roots. The walk is
// precise: it follows the reference fields the class records describe, the elements of reference
// arrays and of value-type arrays holding references, and the fields of embedded values.
#include "Platform/Korlex/Object.h"

struct ScriptingLivenessState;

// Receives the objects found, in batches of at most the walk's maximum count.
typedef void (*ScriptingLivenessCallback)(Korlex::Object* const* objects, int count, void* userData);
typedef void (*ScriptingWorldFunction)();

// Starts a walk reporting the objects that are instances of filterClass (every object when null). The
// world-stop function runs now and the world-start function at the end (either may be null).
ScriptingLivenessState* ScriptingLivenessBegin(Korlex::Class* filterClass, int maxObjectCount,
                                               ScriptingLivenessCallback callback, void* userData,
                                               ScriptingWorldFunction stopWorld,
                                               ScriptingWorldFunction startWorld);
// Walks every static field of every initialised class.
void ScriptingLivenessFromStatics(ScriptingLivenessState* state);
// Walks everything reachable from the root (which counts as found itself when it passes the filter).
void ScriptingLivenessFromRoot(Korlex::Object* root, ScriptingLivenessState* state);
// Reports the last batch, starts the world again and frees the state.
void ScriptingLivenessEnd(ScriptingLivenessState* state);
