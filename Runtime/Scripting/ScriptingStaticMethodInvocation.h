#pragma once
// What the engine needs of the scripting bridge to run a managed static method named by the player data:
// find the class, find the method, call it. The bridge installs its functions at start-up; until then
// (and in programs without managed code) every lookup finds nothing, so nothing is called.
#include "Runtime/BaseClasses/ObjectForward.h"

// A managed method, opaque to the engine side.
typedef void* ScriptingMethodPtr;

struct ScriptingStaticMethodInterface
{
    // The class of the assembly (file name), namespace ("" for none) and class name; null when no
    // loaded assembly has it.
    ScriptingClassPtr (*findClass)(const char* assemblyName, const char* namespaceName, const char* className) = nullptr;
    // The first method of the name, with any number of parameters, in the class or else its base
    // classes; null when there is none.
    ScriptingMethodPtr (*findMethod)(ScriptingClassPtr klass, const char* methodName) = nullptr;
    // Calls the static method without arguments or target. A managed exception it throws is logged
    // here, as a managed exception, and does not reach the caller.
    void (*invokeStatic)(ScriptingMethodPtr method) = nullptr;
};

// Installs the bridge's functions (null: the do-nothing set); returns the previous ones.
const ScriptingStaticMethodInterface* SetScriptingStaticMethodInterface(const ScriptingStaticMethodInterface* bridge);
const ScriptingStaticMethodInterface& GetScriptingStaticMethodInterface();

// Finds the class and the method and calls it. False when the class or method is missing (nothing is
// called then); true once the call was made, whether or not it threw.
bool InvokeStaticScriptingMethod(const char* assemblyName, const char* namespaceName, const char* className,
                                 const char* methodName);
