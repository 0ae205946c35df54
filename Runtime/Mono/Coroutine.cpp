#include "Runtime/Mono/Coroutine.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingReflection.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
constexpr uint32_t kNextFrameMode = kDelayedCallFrame | kDelayedCallNotBeforeNextFrame;

Korlex::Object* EnumeratorOf(const Coroutine& coroutine)
{
    return static_cast<Korlex::Object*>(coroutine.enumerator.GetTarget());
}

bool IsEnumerator(Korlex::Object* object)
{
    return object != nullptr && Korlex::IsInstanceOf(object, &Korlex::gIEnumeratorClass);
}

// Calls one of the enumerator's IEnumerator methods (MoveNext, get_Current) on its own implementation.
Korlex::Object* CallEnumerator(Korlex::Object* enumerator, int methodIndex, Korlex::Exception** exception)
{
    const ScriptingMethod* method =
        ScriptingObjectGetVirtualMethod(enumerator, &Korlex::gIEnumeratorClass.methods[methodIndex]);
    return Korlex::InvokeMethod(method, enumerator, nullptr, exception);
}

int ResumeCoroutine(Object* object, void* userData);

bool SameRecord(void* callUserData, void* queryUserData)
{
    return callUserData == queryUserData;
}

// Forgets the record: out of its component's list, its pending step cancelled, its waits undone, its
// managed handle cut loose. Freed unless a step of it is running (that step frees it).
void Release(Coroutine* coroutine)
{
    std::vector<Coroutine*>& list = coroutine->behaviour->GetCoroutines();
    list.erase(std::remove(list.begin(), list.end(), coroutine), list.end());
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(coroutine->behaviourID, &ResumeCoroutine, &SameRecord, coroutine);
    if (coroutine->waitingFor != nullptr && coroutine->waitingFor->waiter == coroutine)
        coroutine->waitingFor->waiter = nullptr;
    coroutine->waitingFor = nullptr;
    if (auto* wrapper = static_cast<Korlex::Object*>(coroutine->wrapper.GetTarget()))
        *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + Korlex::kObjectHeaderSize) = nullptr;
    coroutine->stopped = true;
    if (coroutine->inStep)
        return;
    coroutine->wrapper.Release();
    coroutine->enumerator.Release();
    delete coroutine;
}

void Step(Coroutine* coroutine);

// The coroutine ended: the one waiting for it goes on at once.
void Finish(Coroutine* coroutine)
{
    Coroutine* waiter = coroutine->waiter;
    coroutine->waiter = nullptr;
    Release(coroutine);
    if (waiter != nullptr && !waiter->stopped)
    {
        waiter->waitingFor = nullptr;
        Step(waiter);
    }
}

void ScheduleStep(Coroutine* coroutine, uint32_t mode, float delay)
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CallDelayed(&ResumeCoroutine, coroutine->behaviourID, coroutine, nullptr, mode, delay, 0.0f);
}

void Step(Coroutine* coroutine)
{
    const int behaviourID = coroutine->behaviourID;
    MonoBehaviour* behaviour = coroutine->behaviour;
    Korlex::Object* enumerator = EnumeratorOf(*coroutine);
    coroutine->inStep = true;
    Korlex::Exception* exception = nullptr;
    Korlex::Object* moved = CallEnumerator(enumerator, 0, &exception);
    Korlex::Object* current = nullptr;
    const bool more =
        exception == nullptr && moved != nullptr && *static_cast<bool*>(Korlex::UnboxAddress(moved));
    if (more)
        current = CallEnumerator(enumerator, 1, &exception);
    coroutine->inStep = false;
    if (coroutine->stopped || !IsLiveObject(behaviourID, behaviour))
    {
        // Stopped from inside its own step (its component may be gone): only the record is left to free.
        coroutine->wrapper.Release();
        coroutine->enumerator.Release();
        delete coroutine;
        return;
    }
    if (exception != nullptr)
        LogScriptingException(exception, behaviourID, nullptr, true);
    if (exception != nullptr || !more)
    {
        Finish(coroutine);
        return;
    }
    if (current == nullptr)
        ScheduleStep(coroutine, kNextFrameMode, 0.0f);
    else if (current->GetClass() == VelmoEngine::WaitForEndOfFrame::StaticClass())
        ScheduleStep(coroutine, kDelayedCallEndOfFrame, 0.0f);
    else if (current->GetClass() == VelmoEngine::WaitForSeconds::StaticClass())
        ScheduleStep(coroutine, kDelayedCallFrame,
                     static_cast<VelmoEngine::WaitForSeconds*>(current)->m_Seconds);
    else if (current->GetClass() == VelmoEngine::Coroutine::StaticClass() || IsEnumerator(current))
    {
        Coroutine* other = nullptr;
        if (current->GetClass() == VelmoEngine::Coroutine::StaticClass())
            other =
                *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(current) + Korlex::kObjectHeaderSize);
        else
            other = StartCoroutineManaged(*behaviour, current);
        if (coroutine->stopped)
            return;
        if (other == nullptr || other->stopped || other->waiter != nullptr)
            ScheduleStep(coroutine, kNextFrameMode, 0.0f);
        else
        {
            other->waiter = coroutine;
            coroutine->waitingFor = other;
        }
    }
    else
        ScheduleStep(coroutine, kNextFrameMode, 0.0f);
}

int ResumeCoroutine(Object*, void* userData)
{
    Step(static_cast<Coroutine*>(userData));
    return 1;
}

template <class Predicate> void StopWhere(MonoBehaviour& behaviour, Predicate matches)
{
    const std::vector<Coroutine*> running = behaviour.GetCoroutines();
    for (Coroutine* coroutine : running)
    {
        const std::vector<Coroutine*>& now = behaviour.GetCoroutines();
        if (std::find(now.begin(), now.end(), coroutine) != now.end() && matches(*coroutine))
            Release(coroutine);
    }
}
} // namespace

Coroutine* StartCoroutineManaged(MonoBehaviour& behaviour, Korlex::Object* enumerator, const char* methodName)
{
    if (!IsEnumerator(enumerator))
        return nullptr;
    auto* coroutine = new Coroutine();
    coroutine->behaviourID = behaviour.GetInstanceID();
    coroutine->behaviour = &behaviour;
    coroutine->enumerator.AcquireStrong(enumerator);
    coroutine->methodName = methodName != nullptr ? methodName : "";
    behaviour.GetCoroutines().push_back(coroutine);
    // The record outlives its first step only when the step did not end it.
    const int id = behaviour.GetInstanceID();
    Step(coroutine);
    if (!IsLiveObject(id, &behaviour))
        return nullptr;
    const std::vector<Coroutine*>& list = behaviour.GetCoroutines();
    return std::find(list.begin(), list.end(), coroutine) != list.end() ? coroutine : nullptr;
}

Coroutine* StartCoroutineIfEnumerator(MonoBehaviour& behaviour, Korlex::Object* result,
                                      const char* methodName)
{
    return IsEnumerator(result) ? StartCoroutineManaged(behaviour, result, methodName) : nullptr;
}

Coroutine* StartCoroutineByName(MonoBehaviour& behaviour, const char* methodName, Korlex::Object* argument)
{
    const ScriptingMethod* method = FindMethodCached(behaviour.GetScriptClass(), methodName);
    if (method == nullptr || behaviour.GetInstance() == nullptr)
        return nullptr;
    return StartCoroutineIfEnumerator(behaviour, CallMethodOrCoroutine(behaviour, method, argument),
                                      methodName);
}

void StopCoroutineByName(MonoBehaviour& behaviour, const char* methodName)
{
    if (methodName == nullptr)
        return;
    StopWhere(behaviour, [methodName](const Coroutine& c) { return c.methodName == methodName; });
}

void StopCoroutineViaEnumerator(MonoBehaviour& behaviour, Korlex::Object* enumerator)
{
    StopWhere(behaviour, [enumerator](const Coroutine& c) { return EnumeratorOf(c) == enumerator; });
}

void StopCoroutineRecord(MonoBehaviour& behaviour, Coroutine* coroutine)
{
    StopWhere(behaviour, [coroutine](const Coroutine& c) { return &c == coroutine; });
}

void StopAllCoroutines(MonoBehaviour& behaviour)
{
    StopWhere(behaviour, [](const Coroutine&) { return true; });
}

Korlex::Object* GetCoroutineWrapper(Coroutine& coroutine)
{
    return GetOrCreateHolderWrapper(coroutine.wrapper, VelmoEngine::Coroutine::StaticClass(), &coroutine);
}
