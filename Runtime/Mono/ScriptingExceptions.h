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
[[noreturn]] void RaiseScriptingException(const char* nameSpace, const char* className, const char* format,
                                          ...) __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseSystemException(const char* className, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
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

class LogText;

// Mode bit of a logged message whose managed trace gets no "[file line n]" suffix.
inline constexpr int kLogModeDontExtractStacktrace = 0x4000;

// The exception's text through VelmoEngine.StackTraceUtility.ExtractStringFromExceptionInternal; without
// that method the info keeps its defaults (empty texts). A second exception thrown while extracting is
// logged and the defaults are kept.
void ExtractStringFromException(const Korlex::Exception* exception, ScriptingExceptionInfo& info);
// The trace text through StackTraceUtility.PostprocessStacktrace; unchanged when the method is missing.
void PostprocessStackTrace(const char* rawStackTrace, core::string& output);
// The log's source of managed stack traces (installed while the managed runtime runs): the managed frames
// of the logging thread, with "[file line n]" appended unless the mode asks not to; nothing for mode
// 0x40000 or on a thread that is not attached.
void ScriptingLogStackTraceProvider(const char* message, LogText& shortStackTrace, LogText& fullStackTrace,
                                    int errorNumber, LogText& file, int& line, int mode, int instanceID);
// Runs the object's parameterless constructor; an exception it throws is logged (context 0, no prefix).
// Null does nothing.
void ScriptingObjectInitAndLog(Korlex::Object* object);

// One log entry of the exception type (mode 0x20100) with the exception's text and stack trace.
void LogScriptingException(const Korlex::Exception* exception, int32_t contextInstanceID, const char* prefix,
                           bool notifyCallbacks);

// The engine's catcher of exceptions that escape a managed thread or a finaliser: one log entry of the
// exception type with the exception's text and stack trace. Installing it again leaves one catcher.
void InstallUnhandledExceptionLogging();
