#pragma once
// Invoking methods through their invokers, and the per-thread record of managed frames from which
// exception stack traces are written.
#include <string>
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class Exception;
class ManagedFrameScope;

namespace InvokeInternals
{
// The innermost frame of this thread (constant-initialised, so reading it needs no initialisation check).
extern constinit thread_local ManagedFrameScope* tTopFrame;
// Raises System.MissingMethodException naming the method's signature.
[[noreturn]] void RaiseMissingInvoker(const MethodInfo* method);
} // namespace InvokeInternals

// One managed method running on this thread; frames are pushed by invocations and by any managed entry
// point that wants to appear in stack traces.
class ManagedFrameScope
{
  public:
    explicit ManagedFrameScope(const MethodInfo* method)
        : m_Method(method), m_Previous(InvokeInternals::tTopFrame)
    {
        InvokeInternals::tTopFrame = this;
    }
    ~ManagedFrameScope() { InvokeInternals::tTopFrame = m_Previous; }
    ManagedFrameScope(const ManagedFrameScope&) = delete;
    ManagedFrameScope& operator=(const ManagedFrameScope&) = delete;

    const MethodInfo* GetMethod() const { return m_Method; }
    const ManagedFrameScope* GetPrevious() const { return m_Previous; }

  private:
    const MethodInfo* m_Method;
    ManagedFrameScope* m_Previous;
};

// The managed frames of this thread, innermost first, one line each:
// "  at Namespace.Class.Method (Type,Type)".
std::string CaptureStackTrace();

// Runs the method on the target (null for static methods) with the argument pointers. A managed exception
// thrown by the call (or a C++ exception, translated) is returned in *exception and never leaves; the
// result is then null. A method without an invoker raises System.MissingMethodException into the slot.
// Inline: script callbacks run through here once per behaviour and frame.
inline Object* InvokeMethod(const MethodInfo* method, Object* target, void* const* args,
                            Exception** exception)
{
    Object* result = nullptr;
    *exception = CatchManaged(
        [&]
        {
            if (method->invoker == nullptr)
                InvokeInternals::RaiseMissingInvoker(method);
            ManagedFrameScope frame(method);
            result = method->invoker(method, method->IsStatic() ? nullptr : target, args);
        });
    return *exception != nullptr ? nullptr : result;
}

// "Namespace.Class::Name(Type,Type)": the method's signature as internal calls name it.
std::string FormatMethodSignature(const MethodInfo* method);
} // namespace Korlex
