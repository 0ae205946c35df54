#pragma once
// Managed exceptions (the System.Exception hierarchy) and how native code raises them.
//
// Raising a managed exception throws a C++ ManagedThrow, which holds the exception object through a strong
// GC handle (the C++ runtime keeps thrown objects in memory the collector does not scan). Unwinding
// releases native temporaries on the way to the catch point: an invocation, a binding function, a thread
// entry or the finaliser thread.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class String;

class Exception : public Object
{
  public:
    static Class* StaticClass();

    String* GetMessage() const { return m_Message; }
    void SetMessage(String* message) { m_Message = message; }
    Exception* GetInnerException() const { return m_InnerException; }
    void SetInnerException(Exception* inner) { m_InnerException = inner; }
    String* GetStackTrace() const { return m_StackTrace; }
    void SetStackTrace(String* trace) { m_StackTrace = trace; }
    int32_t GetHResult() const { return m_HResult; }
    void SetHResult(int32_t value) { m_HResult = value; }

  private:
    friend struct ExceptionLayout;
    String* m_Message;
    Exception* m_InnerException;
    String* m_StackTrace;
    int32_t m_HResult;
};

// System.ArgumentException and its subclasses carry the parameter's name.
class ArgumentException : public Exception
{
  public:
    static Class* StaticClass();
    String* GetParamName() const { return m_ParamName; }
    void SetParamName(String* name) { m_ParamName = name; }

  private:
    String* m_ParamName;
};

// The C++ exception that carries a managed one.
class ManagedThrow final : public std::exception
{
  public:
    explicit ManagedThrow(Exception* exception);
    // Carries a handle that someone else owns and keeps (the prepared out-of-memory exception): raising
    // it allocates nothing.
    static ManagedThrow Borrowing(GCHandle handle);
    ManagedThrow(const ManagedThrow& other);
    ManagedThrow& operator=(const ManagedThrow&) = delete;
    ~ManagedThrow() override;

    Exception* Get() const;
    const char* what() const noexcept override { return "managed exception"; }

  private:
    ManagedThrow() = default;
    GCHandle m_Handle = kNoGCHandle;
    bool m_OwnsHandle = true;
};

// Makes the System.OutOfMemoryException that RaiseOutOfMemory raises, while memory is still there
// (InitializeRuntime calls it).
void PrepareOutOfMemoryException();

// Formatted messages are cut to this many bytes, at a character boundary.
inline constexpr size_t kMaxExceptionMessageBytes = 5119;

// Length of the longest prefix of `text` of at most maxBytes bytes that ends at a UTF-8 character boundary.
size_t CutAtCharacterBoundary(const char* text, size_t length, size_t maxBytes);

// A new exception of the class; an empty or null message sets no message of its own.
Exception* CreateException(Class* klass, const char* message);
Exception* CreateExceptionV(Class* klass, const char* format, va_list arguments);
Exception* CreateExceptionFormatted(Class* klass, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Throws the exception (null raises System.NullReferenceException, as throwing null does). The stack
// trace text is recorded at the first raise.
[[noreturn]] void Raise(Exception* exception);
[[noreturn]] void RaiseException(Class* klass, const char* message);
[[noreturn]] void RaiseExceptionFormatted(Class* klass, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The runtime's own exceptions.
[[noreturn]] void RaiseNullReference(const char* message = nullptr);
[[noreturn]] void RaiseIndexOutOfRange();
[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseOutOfMemory();
[[noreturn]] void RaiseArrayTypeMismatch();
[[noreturn]] void RaiseDivideByZero();
[[noreturn]] void RaiseInvalidCast(const Class* from, const Class* to);
[[noreturn]] void RaiseMissingMethod(const char* signature);
[[noreturn]] void RaiseArgumentNull(const char* paramName);

// Runs `body`, turning what it throws into a managed exception: the managed exception itself, or
// System.OutOfMemoryException for std::bad_alloc, or System.Exception with the text of any other C++
// exception. Null when nothing was thrown.
template <class Body> Exception* CatchManaged(Body&& body);
Exception* TranslateCurrentException();

// "Namespace.Name" of the class (nested classes joined by "+").
std::string GetFullClassName(const Class* klass);
// "System.ArgumentException: message ---> System.Exception: inner" followed by the stack trace text.
std::string FormatExceptionText(const Exception* exception);

template <class Body> Exception* CatchManaged(Body&& body)
{
    try
    {
        body();
        return nullptr;
    }
    catch (...)
    {
        return TranslateCurrentException();
    }
}
} // namespace Korlex
