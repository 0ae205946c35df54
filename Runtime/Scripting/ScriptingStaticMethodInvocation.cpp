#include "Runtime/Scripting/ScriptingStaticMethodInvocation.h"

namespace
{
const ScriptingStaticMethodInterface gNoScripting;
const ScriptingStaticMethodInterface* gScripting = &gNoScripting;
} // namespace

const ScriptingStaticMethodInterface* SetScriptingStaticMethodInterface(const ScriptingStaticMethodInterface* bridge)
{
    const ScriptingStaticMethodInterface* previous = gScripting;
    gScripting = bridge != nullptr ? bridge : &gNoScripting;
    return previous;
}

const ScriptingStaticMethodInterface& GetScriptingStaticMethodInterface()
{
    return *gScripting;
}

bool InvokeStaticScriptingMethod(const char* assemblyName, const char* namespaceName, const char* className,
                                 const char* methodName)
{
    const ScriptingStaticMethodInterface& bridge = *gScripting;
    if (bridge.findClass == nullptr || bridge.findMethod == nullptr || bridge.invokeStatic == nullptr)
        return false;
    ScriptingClassPtr klass = bridge.findClass(assemblyName, namespaceName, className);
    if (klass == nullptr)
        return false;
    ScriptingMethodPtr method = bridge.findMethod(klass, methodName);
    if (method == nullptr)
        return false;
    bridge.invokeStatic(method);
    return true;
}
