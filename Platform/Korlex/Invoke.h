#pragma once
// Invoking methods through their invokers, and the per-thread record of managed frames from which
// exception stack traces are written.
#include <string>
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class Exception;

// One managed method running on this thread. Frames are pushed by invocations and by any managed entry
// point that wants to appear in stack traces, and link to the frame they were pushed over.
struct ManagedFrame
{
    const MethodInfo* method;
    const ManagedFrame* previous;
};

namespace InvokeInternals
{
// The innermost frame of this thread (constant-initialised, so reading it needs no initialisation check).
extern constinit thread_local const ManagedFrame* tTopFrame;
// Raises System.MissingMethodException naming the method's signature.
[[noreturn]] void RaiseMissingInvoker(const MethodInfo* method);

// Runs `call` with the method's frame pushed, turning what it throws into a managed exception as
// CatchManaged does; the frame is off the thread again before the exception is made. The previous frame
// is restored from a local rather than from the frame record, whose address the callee has seen, so the
// restore needs no reload. The exception thrown, or null.
template <class Call>
inline __attribute__((always_inline)) Exception* RunInFrame(const MethodInfo* method, Call&& call)
{
    const ManagedFrame* const previous = tTopFrame;
    const ManagedFrame frame{method, previous};
    try
    {
        tTopFrame = &frame;
        call();
        tTopFrame = previous;
        return nullptr;
    }
    catch (...)
    {
        tTopFrame = previous;
        return TranslateCurrentException();
    }
}
} // namespace InvokeInternals

// Pushes a frame for the scope's lifetime.
class ManagedFrameScope
{
  public:
    explicit ManagedFrameScope(const MethodInfo* method) : m_Frame{method, InvokeInternals::tTopFrame}
    {
        InvokeInternals::tTopFrame = &m_Frame;
    }
    ~ManagedFrameScope() { InvokeInternals::tTopFrame = m_Frame.previous; }
    ManagedFrameScope(const ManagedFrameScope&) = delete;
    ManagedFrameScope& operator=(const ManagedFrameScope&) = delete;

    const MethodInfo* GetMethod() const { return m_Frame.method; }

  private:
    ManagedFrame m_Frame;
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
    const Invoker invoker = method->invoker;
    if (__builtin_expect(invoker == nullptr, 0))
    {
        // Raised outside the method's frame.
        *exception = CatchManaged([&] { InvokeInternals::RaiseMissingInvoker(method); });
        return nullptr;
    }
    Object* result = nullptr;
    *exception = InvokeInternals::RunInFrame(
        method, [&] { result = invoker(method, method->IsStatic() ? nullptr : target, args); });
    return *exception != nullptr ? nullptr : result;
}

// Runs a parameterless instance method on the target, as InvokeMethod with no arguments does (the same
// frame record while it runs, the same exception capture) but through the method's direct call when it
// has one, which skips the argument array and the result. The exception thrown, or null.
inline __attribute__((always_inline)) Exception* InvokeParameterless(const MethodInfo* method, Object* target)
{
    const DirectCall directCall = method->directCall;
    if (__builtin_expect(directCall == nullptr, 0))
    {
        Exception* exception = nullptr;
        InvokeMethod(method, target, nullptr, &exception);
        return exception;
    }
    return InvokeInternals::RunInFrame(method, [&] { directCall(target); });
}

// "Namespace.Class::Name(Type,Type)": the method's signature as internal calls name it.
std::string FormatMethodSignature(const MethodInfo* method);
} // namespace Korlex
