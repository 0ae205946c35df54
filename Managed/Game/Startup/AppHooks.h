#pragma once
// The root behaviour's three hooks: one-argument functions that the root sets when it starts and that the
// game (and scripts) may read, replace or wrap. Main thread only.
//   - StartCoroutineHook: runs a managed enumerator as an engine coroutine of the root behaviour and
//     answers its VelmoEngine.Coroutine (null when it ended in its first step or is no enumerator);
//   - AuxiliaryHook: the root behaviour's second one-argument method (stops the coroutine of an
//     enumerator); the game never calls it, scripts may;
//   - AddComponentHook: adds a component of a System.Type to the root object and answers it.
#include <functional>

namespace Korlex
{
class Object;
}

namespace VelmoGame
{
struct AppHooks
{
    using Hook = std::function<Korlex::Object*(Korlex::Object*)>;
    static inline Hook StartCoroutineHook;
    static inline Hook AuxiliaryHook;
    static inline Hook AddComponentHook;

    // A hook that is not set answers null.
    static Korlex::Object* StartCoroutine(Korlex::Object* enumerator)
    {
        return StartCoroutineHook ? StartCoroutineHook(enumerator) : nullptr;
    }
    static Korlex::Object* AddComponent(Korlex::Object* systemType)
    {
        return AddComponentHook ? AddComponentHook(systemType) : nullptr;
    }
    static void Clear()
    {
        StartCoroutineHook = nullptr;
        AuxiliaryHook = nullptr;
        AddComponentHook = nullptr;
    }
};
} // namespace VelmoGame
