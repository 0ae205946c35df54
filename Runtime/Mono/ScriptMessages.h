#pragma once
// Calls of script methods by name: the method-by-name cache, a call with one optional argument and its
// conversions, SendMessage (and its upward and broadcast forms) over a game object's script components,
// and Invoke (a parameterless method by name after a delay, optionally repeating).
//
// The cache keys on the class and the 32-bit hash of the name but keeps the name and compares it: two
// names with one hash on one class have an entry each. Misses are remembered too.
#include <cstdint>
#include "Runtime/Mono/ScriptingApi.h"

class GameObject;
class MonoBehaviour;

// The first instance method of the name in the class or its bases (any parameter count); null when none.
const ScriptingMethod* FindMethodCached(ScriptingClass* klass, const char* name);
// Forgets every entry (classes may be unloaded).
void ClearScriptMethodLookupCache();
size_t GetScriptMethodLookupCacheSize();
// xxHash32 of the name's bytes with the engine's seed.
uint32_t ScriptMethodNameHash(const char* name);

// Calls the method on the behaviour's instance with at most one argument, converting between Int32,
// Single and Double, passing strings, objects and values by their classes, and falling back to the
// managed reflection call for other pairs. A method that needs more arguments than given is not called
// (logged). The exception comes back in *exception (not logged).
Korlex::Object* CallMethodWithArgument(MonoBehaviour& behaviour, const ScriptingMethod* method,
                                       Korlex::Object* argument, Korlex::Exception** exception);
// The same with the exception logged under the behaviour's instance id.
Korlex::Object* CallMethodOrCoroutine(MonoBehaviour& behaviour, const ScriptingMethod* method,
                                      Korlex::Object* argument);

// Calls the method of the name on every script component of an active game object, in component order,
// stopping when a call destroyed the game object; true when some script had the method.
bool ScriptingSendMessage(GameObject& gameObject, const char* name, Korlex::Object* argument);
// The same on the game object and then on each ancestor.
bool ScriptingSendMessageUpwards(GameObject& gameObject, const char* name, Korlex::Object* argument);
// The same on the game object and then on all its descendants present when the call began.
bool ScriptingBroadcastMessage(GameObject& gameObject, const char* name, Korlex::Object* argument);

// Invoke: calls the parameterless method of the name after the delay, then every rate seconds (0: once).
// A rate that is neither 0 nor above 0.00001 is refused (false; the managed caller raises).
bool MonoBehaviourInvokeDelayed(MonoBehaviour& behaviour, const char* name, float delay, float rate);
void MonoBehaviourCancelInvoke(MonoBehaviour& behaviour, const char* name);
void MonoBehaviourCancelAllInvokes(MonoBehaviour& behaviour);
bool MonoBehaviourIsInvoking(MonoBehaviour& behaviour, const char* name);
bool MonoBehaviourIsInvokingAny(MonoBehaviour& behaviour);
