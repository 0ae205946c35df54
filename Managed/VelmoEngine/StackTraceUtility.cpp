// The managed logic of VelmoEngine.StackTraceUtility.
#include <string>
#include <string_view>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Invoke.h"
#include "Platform/Korlex/Ref.h"

namespace VelmoEngine
{
Korlex::String* StackTraceUtility::ExtractStackTrace()
{
    // The frames of the caller: this method's own frames (when invoked) are left out.
    std::string trace = Korlex::CaptureStackTrace();
    const std::string_view own = "  at VelmoEngine.StackTraceUtility.";
    while (trace.compare(0, own.size(), own) == 0)
    {
        const size_t end = trace.find('\n');
        trace.erase(0, end == std::string::npos ? trace.size() : end + 1);
    }
    return Korlex::NewStringFromUtf8(trace);
}

void StackTraceUtility::ExtractStringFromExceptionInternal(Korlex::Object* exceptionObject,
                                                           Korlex::String*& message,
                                                           Korlex::String*& stackTrace)
{
    Korlex::Exception* exception = Korlex::Cast<Korlex::Exception>(Korlex::CheckNull(exceptionObject));
    // "Class: message", inner exceptions after " ---> ", as the class library writes an exception.
    std::string text;
    for (Korlex::Exception* current = exception; current != nullptr; current = current->GetInnerException())
    {
        if (current != exception)
            text += " ---> ";
        text += Korlex::GetFullClassName(current->GetClass());
        const std::string own = Korlex::ToUtf8(current->GetMessage());
        if (!own.empty())
            text += ": " + own;
    }
    message = Korlex::NewStringFromUtf8(text);
    stackTrace =
        exception->GetStackTrace() != nullptr ? exception->GetStackTrace() : Korlex::NewStringFromUtf8("");
}

Korlex::String* StackTraceUtility::PostprocessStacktrace(Korlex::String* oldString,
                                                         bool stripEngineInternalInformation)
{
    // The managed frames are written by the runtime in their final form already.
    return oldString;
}
} // namespace VelmoEngine
