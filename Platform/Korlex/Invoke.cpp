#include "Platform/Korlex/Invoke.h"
#include "Platform/Korlex/Exception.h"

namespace Korlex
{
namespace
{
thread_local ManagedFrameScope* tTopFrame = nullptr;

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

ManagedFrameScope::ManagedFrameScope(const MethodInfo* method)
    : m_Method(method)
    , m_Previous(tTopFrame)
{
    tTopFrame = this;
}

ManagedFrameScope::~ManagedFrameScope()
{
    tTopFrame = m_Previous;
}

std::string CaptureStackTrace()
{
    std::string text;
    for (const ManagedFrameScope* frame = tTopFrame; frame != nullptr; frame = frame->GetPrevious())
    {
        const MethodInfo* method = frame->GetMethod();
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

Object* InvokeMethod(const MethodInfo* method, Object* target, void* const* args, Exception** exception)
{
    Object* result = nullptr;
    *exception = CatchManaged([&] {
        if (method->invoker == nullptr)
            RaiseMissingMethod(FormatMethodSignature(method).c_str());
        ManagedFrameScope frame(method);
        result = method->invoker(method, method->IsStatic() ? nullptr : target, args);
    });
    return *exception != nullptr ? nullptr : result;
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
