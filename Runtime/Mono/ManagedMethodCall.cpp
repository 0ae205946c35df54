#include "Runtime/Mono/ManagedMethodCall.h"
#include <cstring>
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingReflection.h"
#include "Runtime/Mono/ScriptingExceptions.h"

ManagedCallArguments& ManagedCallArguments::operator=(const ManagedCallArguments& other)
{
    if (this == &other)
        return *this;
    std::memset(m_Pointers, 0, sizeof(m_Pointers));
    std::memcpy(m_Values, other.m_Values, sizeof(m_Values));
    std::memcpy(m_Types, other.m_Types, sizeof(m_Types));
    m_Count = other.m_Count;
    for (int i = 0; i < m_Count; ++i)
    {
        // A value argument points into the record that holds it: point at this record's copy.
        const bool ownValue = other.m_Pointers[i] == &other.m_Values[i];
        m_Pointers[i] = ownValue ? static_cast<void*>(&m_Values[i]) : other.m_Pointers[i];
    }
    return *this;
}

void ManagedCallArguments::AddValue(ArgumentType type, const void* value, size_t size)
{
    m_Values[m_Count] = 0;
    std::memcpy(&m_Values[m_Count], value, size);
    m_Pointers[m_Count] = &m_Values[m_Count];
    m_Types[m_Count] = type;
    ++m_Count;
}

void ManagedCallArguments::AddPointer(ArgumentType type, void* pointer)
{
    m_Pointers[m_Count] = pointer;
    m_Types[m_Count] = type;
    ++m_Count;
}

void ManagedCallArguments::AddBoolean(bool value)
{
    AddValue(kBoolean, &value, sizeof(value));
}

void ManagedCallArguments::AddInt(int32_t value)
{
    AddValue(kInt, &value, sizeof(value));
}

void ManagedCallArguments::AddFloat(float value)
{
    AddValue(kFloat, &value, sizeof(value));
}

void ManagedCallArguments::AddDouble(double value)
{
    AddValue(kDouble, &value, sizeof(value));
}

void ManagedCallArguments::AddString(const char* utf8)
{
    AddPointer(kString, ScriptingStringNew(utf8));
}

void ManagedCallArguments::AddManagedString(Korlex::String* string)
{
    AddPointer(kString, string);
}

void ManagedCallArguments::AddObject(Korlex::Object* object)
{
    AddPointer(kObject, object);
}

void ManagedCallArguments::AddStructPointer(void* value)
{
    AddPointer(kStructPointer, value);
}

void ManagedCallArguments::AddArray(Korlex::Object* array)
{
    AddPointer(kArray, array);
}

void ManagedCallArguments::AddEnum(int32_t value)
{
    AddValue(kEnum, &value, sizeof(value));
}

void ManagedCallArguments::AddInt64(int64_t value)
{
    AddValue(kInt64, &value, sizeof(value));
}

void ManagedCallArguments::AddIntPtr(void* value)
{
    AddValue(kIntPtr, &value, sizeof(value));
}

void ManagedCallArguments::AddUInt64(uint64_t value)
{
    AddValue(kUInt64, &value, sizeof(value));
}

void ManagedCallArguments::AddObjectReference(Korlex::Object** slot)
{
    AddPointer(kObjectReference, slot);
}

ManagedMethodCall::ManagedMethodCall(const Korlex::MethodInfo* method) : m_Method(method)
{
}

ManagedMethodCall::ManagedMethodCall(Korlex::Object* target, const Korlex::MethodInfo* method)
    : m_Method(method), m_Target(target)
{
}

ManagedMethodCall ManagedMethodCall::ByName(Korlex::Object* target, const char* methodName)
{
    const Korlex::MethodInfo* method =
        target != nullptr ? Korlex::FindMethod(target->GetClass(), methodName, -1, 0) : nullptr;
    return ManagedMethodCall(target, method);
}

ManagedMethodCall ManagedMethodCall::FromClass(Korlex::Class* klass, const char* methodName)
{
    return ManagedMethodCall(klass != nullptr ? Korlex::FindMethod(klass, methodName, -1, 0) : nullptr);
}

ManagedMethodCall ManagedMethodCall::FromNames(const char* assembly, const char* nameSpace,
                                               const char* className, const char* methodName)
{
    return FromClass(ScriptingClassLookup(assembly, nameSpace, className), methodName);
}

int ManagedMethodCall::AdjustArgumentCount()
{
    const int parameters = m_Method->ParameterCount();
    if (parameters < GetCount())
        SetCount(parameters);
    return parameters;
}

bool ManagedMethodCall::ArgumentCountMatches() const
{
    return m_Method != nullptr && GetCount() == m_Method->ParameterCount();
}

Korlex::Object* ManagedMethodCall::Invoke(Korlex::Exception** exception, bool convert) const
{
    *exception = nullptr;
    // A call built from a name that matched nothing runs nothing.
    if (m_Method == nullptr)
        return nullptr;
    Korlex::Object* target = m_Method->IsStatic() ? nullptr : m_Target;
    // A method of a value type sees the caller's value as the data of a box: the target is that address.
    if (target != nullptr && m_Method->declaringClass != nullptr && m_Method->declaringClass->isValueType)
        target =
            reinterpret_cast<Korlex::Object*>(reinterpret_cast<char*>(target) - Korlex::kObjectHeaderSize);
    Korlex::Object* result = convert ? InvokeConverting(target, exception)
                                     : Korlex::InvokeMethod(m_Method, target, GetPointers(), exception);
    if (*exception == nullptr)
        return result;
    if (m_LogException)
        LogScriptingException(*exception, m_ContextInstanceID, nullptr, true);
    return nullptr;
}

Korlex::Object* ManagedMethodCall::InvokeConverting(Korlex::Object* target,
                                                    Korlex::Exception** exception) const
{
    // Value arguments (stored inline or given by address) are boxed by their parameter's class; references
    // and reference slots pass as they are.
    void* boxed[kMaxArguments] = {};
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
    {
        const ArgumentType type = GetType(i);
        const bool isValue = type != kString && type != kObject && type != kArray && type != kObjectReference;
        const Korlex::ParameterInfo* parameter =
            i < m_Method->ParameterCount() ? &m_Method->parameters[static_cast<size_t>(i)] : nullptr;
        if (isValue && parameter != nullptr && parameter->type != nullptr && parameter->type->isValueType &&
            !parameter->byRef && !parameter->out)
            boxed[i] = Korlex::Box(parameter->type, GetPointers()[i]);
        else
            boxed[i] = GetPointers()[i];
    }
    return ScriptingMethodInvokeConverting(m_Method, target, boxed, count, exception);
}

Korlex::Object* ManagedMethodCall::InvokeChecked(Korlex::Exception** exception) const
{
    if (!ArgumentCountMatches())
        return nullptr;
    Korlex::Exception* local = nullptr;
    return Invoke(exception != nullptr ? exception : &local);
}

bool ManagedMethodCall::InvokeBoolean(Korlex::Exception** exception) const
{
    Korlex::Object* result = Invoke(exception);
    if (*exception != nullptr || result == nullptr || result->GetClass() != &Korlex::gBooleanClass)
        return false;
    return *static_cast<bool*>(ScriptingObjectUnbox(result));
}

int32_t ManagedMethodCall::InvokeInt(Korlex::Exception** exception) const
{
    Korlex::Object* result = Invoke(exception);
    if (*exception != nullptr || result == nullptr || result->GetClass() != &Korlex::gInt32Class)
        return 0;
    return *static_cast<int32_t*>(ScriptingObjectUnbox(result));
}

Korlex::String* ManagedMethodCall::InvokeString(Korlex::Exception** exception) const
{
    Korlex::Object* result = Invoke(exception);
    if (result == nullptr || !Korlex::IsInstanceOf(result, &Korlex::gStringClass))
        return nullptr;
    return static_cast<Korlex::String*>(result);
}
