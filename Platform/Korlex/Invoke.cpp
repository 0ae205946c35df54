#include "Platform/Korlex/Invoke.h"
#include "Platform/Korlex/Exception.h"

namespace Korlex
{
constinit thread_local const ManagedFrame* InvokeInternals::tTopFrame = nullptr;

void InvokeInternals::RaiseMissingInvoker(const MethodInfo* method)
{
    RaiseMissingMethod(FormatMethodSignature(method).c_str());
}

namespace
{

void AppendParameterTypes(std::string& text, const MethodInfo* method)
{
    bool first = true;
    for (const ParameterInfo& parameter : method->parameters)
    {
        if (!first)
            text += ',';
        first = false;
        text += parameter.type != nullptr ? GetFullClassName(parameter.type) : std::string("?");
        if (parameter.byRef || parameter.out)
            text += '&';
    }
}
} // namespace

std::string CaptureStackTrace()
{
    std::string text;
    for (const ManagedFrame* frame = InvokeInternals::tTopFrame; frame != nullptr; frame = frame->previous)
    {
        const MethodInfo* method = frame->method;
        if (method == nullptr)
            continue;
        text += "  at ";
        if (method->declaringClass != nullptr)
        {
            text += GetFullClassName(method->declaringClass);
            text += '.';
        }
        text += method->name;
        text += " (";
        AppendParameterTypes(text, method);
        text += ")\n";
    }
    return text;
}

std::string FormatMethodSignature(const MethodInfo* method)
{
    std::string text;
    if (method->declaringClass != nullptr)
        text = GetFullClassName(method->declaringClass);
    text += "::";
    text += method->name;
    text += '(';
    AppendParameterTypes(text, method);
    text += ')';
    return text;
}
} // namespace Korlex
