// Native bodies of VelmoEngine.MonoBehaviour: delayed invocation by method name and coroutines.
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// The argument's null check, then the unwrap of self, then the check that self is a script component.
::MonoBehaviour& CoroutineOwner(VelmoEngine::MonoBehaviour* self, const void* argument, const char* message)
{
    if (argument == nullptr)
        RaiseNullReferenceException("(null)");
    Object& object = UnwrapScriptingObject<Object>(self);
    auto* behaviour = ObjectDynamicCast<::MonoBehaviour>(&object);
    if (behaviour == nullptr || behaviour->GetInstanceID() == 0)
        RaiseArgumentException("%s", message);
    return *behaviour;
}

constexpr const char kStartOnly[] = "Coroutines can only be started from a MonoBehaviour";
constexpr const char kStopOnly[] = "Coroutines can only be stopped on a MonoBehaviour";

VelmoEngine::Coroutine* WrapperOf(Coroutine* coroutine)
{
    return coroutine != nullptr ? static_cast<VelmoEngine::Coroutine*>(GetCoroutineWrapper(*coroutine))
                                : nullptr;
}
} // namespace

namespace VelmoEngineBindings
{
bool MonoBehaviour_Internal_IsInvokingAll(VelmoEngine::MonoBehaviour* self)
{
    return MonoBehaviourIsInvokingAny(UnwrapScriptingObject<::MonoBehaviour>(self));
}

void MonoBehaviour_Internal_CancelInvokeAll(VelmoEngine::MonoBehaviour* self)
{
    MonoBehaviourCancelAllInvokes(UnwrapScriptingObject<::MonoBehaviour>(self));
}

void MonoBehaviour_CancelInvoke(VelmoEngine::MonoBehaviour* self, Korlex::String* methodName)
{
    ::MonoBehaviour& behaviour = UnwrapScriptingObject<::MonoBehaviour>(self);
    const core::string name = ScriptingStringToCoreString(methodName);
    MonoBehaviourCancelInvoke(behaviour, name.c_str());
}

void MonoBehaviour_set_useGUILayout(VelmoEngine::MonoBehaviour* self, bool value)
{
    UnwrapScriptingObject<::MonoBehaviour>(self).SetUseGUILayout(value);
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
VelmoEngine::Coroutine* MonoBehaviour_StartCoroutine_Auto_Internal(VelmoEngine::MonoBehaviour* self,
                                                                   Korlex::Object* routine)
{
    return WrapperOf(StartCoroutineManaged(CoroutineOwner(self, routine, kStartOnly), routine));
}

VelmoEngine::Coroutine* MonoBehaviour_StartCoroutine(VelmoEngine::MonoBehaviour* self,
                                                     Korlex::String* methodName, Korlex::Object* value)
{
    ::MonoBehaviour& behaviour = CoroutineOwner(self, methodName, kStartOnly);
    const core::string name = ScriptingStringToCoreString(methodName);
    return WrapperOf(StartCoroutineByName(behaviour, name.c_str(), value));
}

void MonoBehaviour_StopCoroutine(VelmoEngine::MonoBehaviour* self, Korlex::String* methodName)
{
    ::MonoBehaviour& behaviour = UnwrapScriptingObject<::MonoBehaviour>(self);
    const core::string name = ScriptingStringToCoreString(methodName);
    StopCoroutineByName(behaviour, name.c_str());
}

void MonoBehaviour_StopCoroutineViaEnumerator_Auto(VelmoEngine::MonoBehaviour* self, Korlex::Object* routine)
{
    StopCoroutineViaEnumerator(CoroutineOwner(self, routine, kStopOnly), routine);
}

void MonoBehaviour_StopCoroutine_Auto(VelmoEngine::MonoBehaviour* self, VelmoEngine::Coroutine* routine)
{
    auto* record =
        routine != nullptr
            ? *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(routine) + Korlex::kObjectHeaderSize)
            : nullptr;
    StopCoroutineRecord(CoroutineOwner(self, record, kStopOnly), record);
}

void MonoBehaviour_StopAllCoroutines(VelmoEngine::MonoBehaviour* self)
{
    StopAllCoroutines(UnwrapScriptingObject<::MonoBehaviour>(self));
}
} // namespace VelmoEngineBindings
