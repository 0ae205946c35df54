// Native bodies of VelmoEngine.MonoBehaviour: delayed invocation by method name.
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace VelmoEngineBindings
{
bool MonoBehaviour_Internal_IsInvokingAll(VelmoEngine::MonoBehaviour* self)
{
    return MonoBehaviourIsInvokingAny(UnwrapScriptingObject<::MonoBehaviour>(self));
}

void MonoBehaviour_CancelInvoke(VelmoEngine::MonoBehaviour* self)
{
    MonoBehaviourCancelAllInvokes(UnwrapScriptingObject<::MonoBehaviour>(self));
}

void MonoBehaviour_InvokeRepeating(VelmoEngine::MonoBehaviour* self, Korlex::String* methodName, float time,
                                   float repeatRate)
{
    ::MonoBehaviour& behaviour = UnwrapScriptingObject<::MonoBehaviour>(self);
    const core::string name = ScriptingStringToCoreString(methodName);
    if (!MonoBehaviourInvokeDelayed(behaviour, name.c_str(), time, repeatRate))
        RaiseVelmoException("Invoke repeat rate has to be larger than 0.00001F)");
}

void MonoBehaviour_Invoke(VelmoEngine::MonoBehaviour* self, Korlex::String* methodName, float time)
{
    MonoBehaviour_InvokeRepeating(self, methodName, time, 0.0f);
}

bool MonoBehaviour_IsInvoking(VelmoEngine::MonoBehaviour* self, Korlex::String* methodName)
{
    const core::string name = ScriptingStringToCoreString(methodName);
    return MonoBehaviourIsInvoking(UnwrapScriptingObject<::MonoBehaviour>(self), name.c_str());
}
} // namespace VelmoEngineBindings
