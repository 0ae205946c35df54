#include "Runtime/Mono/ScriptingExceptions.h"
#include <string>
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingApi.h"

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

#define VELMO_RAISE_OF_CLASS(klass)                                                                           \
    va_list arguments;                                                                                        \
    va_start(arguments, format);                                                                              \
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

void ExtractStringFromException(const Korlex::Exception* exception, ScriptingExceptionInfo& info)
{
    info = ScriptingExceptionInfo();
    if (exception == nullptr)
        return;
    // "Class: message", and the inner exceptions' texts after it, as the class library writes them.
    std::string text;
    for (const Korlex::Exception* current = exception; current != nullptr; current = current->GetInnerException())
    {
        if (current != exception)
            text += " ---> ";
        text += Korlex::GetFullClassName(current->GetClass());
        const std::string message = Korlex::ToUtf8(current->GetMessage());
        if (!message.empty())
            text += ": " + message;
    }
    info.message.assign(text.data(), text.size());
    info.rawStackTrace = ScriptingStringToCoreString(exception->GetStackTrace());
    info.stackTrace = info.rawStackTrace;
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
