#pragma once
// Coroutines of script components: a managed enumerator stepped by the engine. Each step runs MoveNext
// and looks at what the enumerator yields:
//   - null (or anything not listed below): the next step runs in the next frame's pass after Update;
//   - a VelmoEngine.WaitForEndOfFrame: the next step runs in this frame's end-of-frame pass (after the
//     frame has been rendered);
//   - a VelmoEngine.WaitForSeconds: the next step runs once that many seconds of game time have passed;
//   - a VelmoEngine.Coroutine or another enumerator (started as a coroutine of the same component): the
//     next step runs as soon as that coroutine has ended, in the same pass.
// A coroutine ends when MoveNext answers false or throws (logged), or when it is stopped: by the name of
// the method that made it, by its enumerator, by its record, all at once, and when its component is
// deactivated or deleted. Main thread only.
#include "Runtime/BaseClasses/ManagedObjectHandle.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Mono/ScriptingApi.h"

class MonoBehaviour;

struct Coroutine
{
    int behaviourID = 0;
    MonoBehaviour* behaviour = nullptr;
    ManagedObjectHandle enumerator;
    // The managed VelmoEngine.Coroutine of this record, made on demand.
    ManagedObjectHandle wrapper;
    core::string methodName;
    // The coroutine that waits for this one to end, and the one this one waits for.
    Coroutine* waiter = nullptr;
    Coroutine* waitingFor = nullptr;
    bool inStep = false;
    bool stopped = false;
};

// Starts the enumerator as a coroutine of the component (its first step runs now); the record, or null
// when the coroutine ended in its first step or the enumerator is null.
Coroutine* StartCoroutineManaged(MonoBehaviour& behaviour, Korlex::Object* enumerator,
                                 const char* methodName = "");
// Calls the method of the name with the optional argument and starts a coroutine from the enumerator it
// returns; null when there was no such method or it returned no enumerator.
Coroutine* StartCoroutineByName(MonoBehaviour& behaviour, const char* methodName, Korlex::Object* argument);
// Starts a coroutine when the object is an enumerator; null otherwise.
Coroutine* StartCoroutineIfEnumerator(MonoBehaviour& behaviour, Korlex::Object* result,
                                      const char* methodName);
void StopCoroutineByName(MonoBehaviour& behaviour, const char* methodName);
void StopCoroutineViaEnumerator(MonoBehaviour& behaviour, Korlex::Object* enumerator);
void StopCoroutineRecord(MonoBehaviour& behaviour, Coroutine* coroutine);
void StopAllCoroutines(MonoBehaviour& behaviour);
// The managed VelmoEngine.Coroutine of a record.
Korlex::Object* GetCoroutineWrapper(Coroutine& coroutine);
