#include "Runtime/Mono/ScriptingExceptions.h"
#include <string>
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogText.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr int kExceptionLogMode = kLogModeException | kLogModeLongFormatError;
const char* const kCoreModuleAssembly = "VelmoEngine.CoreModule.dll";

[[noreturn]] void RaiseOfClassV(Korlex::Class* klass, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));
void RaiseOfClassV(Korlex::Class* klass, const char* format, va_list arguments)
{
    Korlex::Raise(Korlex::CreateExceptionV(klass, format, arguments));
}

Korlex::Class* CorlibClass(const char* nameSpace, const char* name)
{
    Korlex::Class* klass = Korlex::FindClass(Korlex::GetCorlibImage(), nameSpace, name);
    // A class the corlib does not have still raises something the caller can catch.
    return klass != nullptr ? klass : &Korlex::gExceptionClass;
}
} // namespace

#define VELMO_RAISE_OF_CLASS(klass)                                                                          \
    va_list arguments;                                                                                       \
    va_start(arguments, format);                                                                             \
    RaiseOfClassV(klass, format, arguments)

Korlex::Exception* CreateScriptingException(const char* nameSpace, const char* className, const char* format,
                                            va_list arguments)
{
    return Korlex::CreateExceptionV(CorlibClass(nameSpace, className), format, arguments);
}

void ScriptingRaiseException(Korlex::Exception* exception)
{
    Korlex::Raise(exception);
}

void RaiseScriptingException(const char* nameSpace, const char* className, const char* format, ...)
{
    VELMO_RAISE_OF_CLASS(CorlibClass(nameSpace, className));
}

void RaiseSystemException(const char* className, const char* format, ...)
{
    VELMO_RAISE_OF_CLASS(CorlibClass("System", className));
}

void RaiseArgumentException(const char* format, ...)
{
    VELMO_RAISE_OF_CLASS(&Korlex::gArgumentExceptionClass);
}

void RaiseNullReferenceException(const char* format, ...)
{
    VELMO_RAISE_OF_CLASS(&Korlex::gNullReferenceExceptionClass);
}

void RaiseInvalidOperationException(const char* format, ...)
{
    VELMO_RAISE_OF_CLASS(&Korlex::gInvalidOperationExceptionClass);
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    VELMO_RAISE_OF_CLASS(&Korlex::gIndexOutOfRangeExceptionClass);
}

void RaiseVelmoException(const char* format, ...)
{
    Korlex::Class* klass = ScriptingClassLookup(kCoreModuleAssembly, "VelmoEngine", "VelmoException");
    VELMO_RAISE_OF_CLASS(klass != nullptr ? klass : &Korlex::gExceptionClass);
}

#undef VELMO_RAISE_OF_CLASS

void RaiseArgumentNullException(const char* paramName)
{
    Korlex::RaiseArgumentNull(paramName);
}

void RaiseNullReferenceForObject()
{
    Korlex::Raise(Korlex::CreateException(&Korlex::gNullReferenceExceptionClass, nullptr));
}

namespace
{
const Korlex::MethodInfo* StackTraceUtilityMethod(const char* name)
{
    return ScriptingMethodLookup("VelmoEngine.dll", "VelmoEngine", "StackTraceUtility", name);
}
} // namespace

void PostprocessStackTrace(const char* rawStackTrace, core::string& output)
{
    const Korlex::MethodInfo* method = StackTraceUtilityMethod("PostprocessStacktrace");
    if (method == nullptr)
        return;
    ManagedMethodCall call(method);
    call.AddString(rawStackTrace);
    call.AddBoolean(true);
    call.SetLogException(false);
    Korlex::Exception* exception = nullptr;
    Korlex::String* result = call.InvokeString(&exception);
    if (exception != nullptr)
    {
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    output = ScriptingStringToCoreString(result);
}

void ExtractStringFromException(const Korlex::Exception* exception, ScriptingExceptionInfo& info)
{
    info = ScriptingExceptionInfo();
    const Korlex::MethodInfo* method = StackTraceUtilityMethod("ExtractStringFromExceptionInternal");
    if (exception == nullptr || method == nullptr)
        return;
    Korlex::Object* message = nullptr;
    Korlex::Object* stackTrace = nullptr;
    ManagedMethodCall call(method);
    call.AddObject(const_cast<Korlex::Exception*>(exception));
    call.AddObjectReference(&message);
    call.AddObjectReference(&stackTrace);
    Korlex::Exception* thrown = nullptr;
    call.Invoke(&thrown);
    if (thrown != nullptr)
    {
        const std::string name = Korlex::GetFullClassName(thrown->GetClass());
        ErrorString(("Couldn't extract exception string from exception (another exception of class '" + name +
                     "' was thrown while processing the stack trace)")
                        .c_str());
        return;
    }
    if (message != nullptr)
        info.message = ScriptingStringToCoreString(static_cast<Korlex::String*>(message));
    if (stackTrace != nullptr)
        info.rawStackTrace = ScriptingStringToCoreString(static_cast<Korlex::String*>(stackTrace));
    info.stackTrace = info.rawStackTrace;
    PostprocessStackTrace(info.rawStackTrace.c_str(), info.stackTrace);
}

void ScriptingLogStackTraceProvider(const char* message, LogText& shortStackTrace, LogText& fullStackTrace,
                                    int errorNumber, LogText& file, int& line, int mode, int instanceID)
{
    if ((mode & kLogModeNoStackTrace) != 0 || !Korlex::IsCurrentThreadAttached())
        return;
    const Korlex::MethodInfo* method = StackTraceUtilityMethod("ExtractStackTrace");
    if (method == nullptr || method->ParameterCount() != 0 || !method->IsStatic())
        return;
    ManagedMethodCall call(method);
    call.SetLogException(false);
    Korlex::Exception* exception = nullptr;
    Korlex::String* result = call.InvokeString(&exception);
    if (exception != nullptr)
    {
        PrintConsole("Failed to extract korlex stacktrace from Log message\n");
        return;
    }
    core::string trace = ScriptingStringToCoreString(result);
    if (trace.empty())
        return;
    if ((mode & kLogModeDontExtractStacktrace) == 0)
        trace = FormatString("%s\n[%s line %d]", trace.c_str(), file.c_str(), line);
    fullStackTrace.assign(trace.c_str(), trace.size());
    core::string processed = trace;
    PostprocessStackTrace(trace.c_str(), processed);
    shortStackTrace.assign(processed.c_str(), processed.size());
}

void ScriptingObjectInitAndLog(Korlex::Object* object)
{
    if (object == nullptr)
        return;
    Korlex::Exception* exception = nullptr;
    ScriptingObjectInit(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr, true);
}

void LogScriptingException(const Korlex::Exception* exception, int32_t contextInstanceID, const char* prefix,
                           bool notifyCallbacks)
{
    ScriptingExceptionInfo info;
    ExtractStringFromException(exception, info);
    core::string message = prefix != nullptr ? core::string(prefix) + info.message : info.message;
    LogRecord record{};
    record.message = message.c_str();
    record.secondaryText = "";
    record.shortStackTrace = info.stackTrace.c_str();
    record.fullStackTrace = info.rawStackTrace.c_str();
    record.errorNumber = info.errorNumber;
    record.file = info.file;
    record.line = info.line;
    record.mode = kExceptionLogMode;
    record.instanceID = contextInstanceID;
    record.notifyCallbacks = notifyCallbacks;
    LogRecordWithStackTrace(record);
}

namespace
{
void LogUnhandledScriptingException(Korlex::Exception* exception)
{
    LogScriptingException(exception, 0, nullptr, true);
}
} // namespace

void InstallUnhandledExceptionLogging()
{
    Korlex::SetUnhandledExceptionHandler(&LogUnhandledScriptingException);
}
