#include "Managed/Framework/Lua/CoroutineWait.h"
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Binding.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Ref.h"

namespace VelmoLua
{
namespace
{
CoroutineWait::Starter gStarter = nullptr;

constexpr const char kSupportChunk[] = R"lua(
local Coroutine = Velmo.Coroutine
local running, yield, resume = coroutine.running, coroutine.yield, coroutine.resume
-- Waits inside the calling coroutine until the engine's wait for the object is over.
function Coroutine.WaitFor(waitObject)
  local co = running()
  Coroutine.Wait(waitObject, function() assert(resume(co)) end)
  return yield()
end
)lua";

Korlex::Object* InvokeMoveNext(const Korlex::MethodInfo*, Korlex::Object* self, void* const*)
{
    return Korlex::Box<bool>(static_cast<CoroutineWaitRoutine*>(self)->MoveNext());
}
Korlex::Object* InvokeCurrent(const Korlex::MethodInfo*, Korlex::Object* self, void* const*)
{
    return static_cast<CoroutineWaitRoutine*>(self)->GetCurrent();
}
Korlex::Object* InvokeDispose(const Korlex::MethodInfo*, Korlex::Object* self, void* const*)
{
    static_cast<CoroutineWaitRoutine*>(self)->Dispose();
    return nullptr;
}
Korlex::Object* InvokeReset(const Korlex::MethodInfo*, Korlex::Object*, void* const*)
{
    Korlex::RaiseException(&Korlex::gNotSupportedExceptionClass, "a wait routine cannot be reset");
}

Korlex::Class* const kInterfaces[] = {&Korlex::gIEnumeratorClass};
Korlex::Class gRoutineClass{.name = "CoroutineWaitRoutine",
                            .nameSpace = "VelmoFramework.Lua",
                            .parent = &Korlex::gObjectClass,
                            .flags = Korlex::kTypeSealed,
                            .instanceSize = sizeof(CoroutineWaitRoutine),
                            .interfaces = kInterfaces,
                            .construct = &Korlex::ConstructAs<CoroutineWaitRoutine>};
const Korlex::MethodInfo kRoutineMethods[] = {
    {.name = "MoveNext", .declaringClass = &gRoutineClass, .flags = Korlex::kMethodPublic,
     .returnType = &Korlex::gBooleanClass, .invoker = &InvokeMoveNext},
    {.name = "get_Current", .declaringClass = &gRoutineClass, .flags = Korlex::kMethodPublic,
     .returnType = &Korlex::gObjectClass, .invoker = &InvokeCurrent},
    {.name = "Dispose", .declaringClass = &gRoutineClass, .flags = Korlex::kMethodPublic, .invoker = &InvokeDispose},
    {.name = "Reset", .declaringClass = &gRoutineClass, .flags = Korlex::kMethodPublic, .invoker = &InvokeReset},
};

int Wait(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        if (lua_pushthread(L) == 1)
            return LuaBindingBase::ReturnLuaErrorMessage(L, "Coroutine.Wait must be called from a coroutine");
        lua_pop(L, 1);
        Korlex::Object* waitObject = lua_type(L, 1) == LUA_TUSERDATA ? LuaBindingBase::ObjectAt(L, 1) : nullptr;
        // A missing function is refused now, not after the wait.
        LuaBindingBase::CheckType(L, 2, LUA_TFUNCTION);
        Korlex::Object* function = LuaRef::New(L, 2, LuaRefKind::kFunction);
        if (gStarter == nullptr)
            Korlex::RaiseNullReference("no host behaviour runs coroutines");
        auto* routine = static_cast<CoroutineWaitRoutine*>(Korlex::NewObject(CoroutineWaitRoutine::StaticClass()));
        routine->Initialize(waitObject, function);
        gStarter(routine);
        return LuaBindingBase::ReturnOk(L);
    });
}
} // namespace

Korlex::Class* CoroutineWaitRoutine::StaticClass()
{
    if (gRoutineClass.methods.empty())
        gRoutineClass.methods = kRoutineMethods;
    return &gRoutineClass;
}

bool CoroutineWaitRoutine::MoveNext()
{
    const int32_t state = m_State;
    m_State = -1;
    if (state == 0)
    {
        if (m_Wait != nullptr && Korlex::IsInstanceOf(m_Wait, &Korlex::gIEnumeratorClass))
        {
            m_Current = Korlex::CheckNull(gStarter)(m_Wait);
            if (!m_Disposed)
                m_State = 1;
        }
        else
        {
            m_Current = m_Wait;
            if (!m_Disposed)
                m_State = 2;
        }
        return true;
    }
    if (state == 1 || state == 2)
    {
        auto* function = static_cast<LuaFunctionRef*>(Korlex::CheckNull(m_Function));
        function->Call(nullptr, 0);
    }
    return false;
}

void CoroutineWaitRoutine::Dispose()
{
    m_Disposed = true;
    m_State = -1;
}

void CoroutineWait::SetStarter(Starter starter)
{
    gStarter = starter;
}

void CoroutineWait::Register(lua_State* L)
{
    LuaBindingBase::AddFunctionToTable(L, &Wait, "Velmo.Coroutine", "Wait");
    LuaState* state = LuaState::Get(L);
    if (state == nullptr)
        Korlex::RaiseNullReference();
    state->DoString(kSupportChunk);
}
} // namespace VelmoLua
