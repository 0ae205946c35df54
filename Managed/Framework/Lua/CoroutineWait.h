#pragma once
// Lets a Lua coroutine wait for what the engine's coroutine scheduler measures (a frame, a wait object,
// a managed enumerator): Velmo.Coroutine.Wait(waitObject, function) starts a managed routine on the
// host's behaviour that yields the wait object (or runs the enumerator as a coroutine of its own) and
// then calls the function. Velmo.Coroutine.WaitFor(waitObject) wraps it for the calling coroutine:
// it yields and is resumed after the wait.
//
// The engine side is a seam: the player wiring installs the starter that runs a managed enumerator as
// a coroutine of the host behaviour and returns its handle.
#include <lua.hpp>
#include "Platform/Korlex/Object.h"

namespace VelmoLua
{
class CoroutineWaitRoutine : public Korlex::Object
{
  public:
    static Korlex::Class* StaticClass();
    bool MoveNext();
    Korlex::Object* GetCurrent() const { return m_Current; }
    void Dispose();
    void Initialize(Korlex::Object* waitObject, Korlex::Object* function)
    {
        m_Wait = waitObject;
        m_Function = function;
    }

  private:
    Korlex::Object* m_Wait;
    Korlex::Object* m_Function; // LuaFunctionRef
    Korlex::Object* m_Current;
    int32_t m_State;
    bool m_Disposed;
};

class CoroutineWait
{
  public:
    // Starts a managed enumerator as a coroutine of the host behaviour; returns its handle.
    using Starter = Korlex::Object* (*)(Korlex::Object* enumerator);
    static void SetStarter(Starter starter);
    static void Register(lua_State* L);
};
} // namespace VelmoLua
