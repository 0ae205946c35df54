#pragma once
// Raising managed exceptions into the managed caller of an internal call, and logging the exceptions
// that Invoke catches. Printf-style messages are cut to 5,119 bytes at a character boundary; an empty
// message sets no message of its own. The Raise forms unwind into the managed caller and do not return.
#include <cstdarg>
#include <cstdint>
#include "Platform/Korlex/Exception.h"
#include "Runtime/Containers/CoreString.h"

// The text form of a managed exception.
struct ScriptingExceptionInfo
{
    core::string message;    // "Namespace.Class: message"
    core::string stackTrace; // post-processed
    core::string rawStackTrace;
    int errorNumber = 0;
    const char* file = "currently not available on korlex";
    int line = -1;
};

Korlex::Exception* CreateScriptingException(const char* nameSpace, const char* className, const char* format,
                                            va_list arguments) __attribute__((format(printf, 3, 0)));
[[noreturn]] void ScriptingRaiseException(Korlex::Exception* exception);
[[noreturn]] void RaiseScriptingException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseSystemException(const char* className, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* paramName);
// System.NullReferenceException without a message of its own.
[[noreturn]] void RaiseNullReferenceForObject();
// VelmoEngine.VelmoException of the engine's core module.
[[noreturn]] void RaiseVelmoException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The pointer itself; null raises System.NullReferenceException "(null)".
template <class T> T* CheckNullAndRaise(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("(null)");
    return pointer;
}

void ExtractStringFromException(const Korlex::Exception* exception, ScriptingExceptionInfo& info);
// One log entry of the exception type (mode 0x20100) with the exception's text and stack trace.
void LogScriptingException(const Korlex::Exception* exception, int32_t contextInstanceID, const char* prefix,
                           bool notifyCallbacks);
