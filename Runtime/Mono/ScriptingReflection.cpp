#include "Runtime/Mono/ScriptingReflection.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
bool HasAttributeOf(std::span<const Korlex::AttributeInfo> attributes, const ScriptingClass* attributeClass)
{
    for (const Korlex::AttributeInfo& attribute : attributes)
        if (attribute.klass == attributeClass)
            return true;
    return false;
}
} // namespace

ScriptingClass* ScriptingClassGetDeclaringClass(const ScriptingClass* klass)
{
    return klass->declaringClass;
}

void ScriptingClassGetNestedTypes(const ScriptingClass* klass, dynamic_array<ScriptingClass*>& result)
{
    for (ScriptingClass* nested : klass->nestedClasses)
        result.push_back(nested);
}

void ScriptingClassGetMethods(const ScriptingClass* klass, dynamic_array<const ScriptingMethod*>& result)
{
    for (const ScriptingMethod& method : klass->methods)
        result.push_back(&method);
}

void ScriptingClassGetFields(const ScriptingClass* klass, dynamic_array<const ScriptingField*>& result)
{
    for (const ScriptingField& field : klass->fields)
        result.push_back(&field);
}

int ScriptingClassGetArrayElementSize(const ScriptingClass* arrayClass)
{
    return arrayClass->elementClass != nullptr ? Korlex::ArrayElementSize(arrayClass->elementClass) : -1;
}

uint32_t ScriptingClassGetFlags(const ScriptingClass* klass)
{
    return klass->flags;
}

bool ScriptingClassIsEnum(const ScriptingClass* klass)
{
    return klass->isEnum;
}

bool ScriptingClassIsInterface(const ScriptingClass* klass)
{
    return klass->IsInterface() || klass->elementType == Korlex::kElementVar;
}

bool ScriptingClassIsGeneric(const ScriptingClass* klass)
{
    return klass->isGenericDefinition;
}

bool ScriptingClassIsGenericInstance(const ScriptingClass* klass)
{
    return klass->IsGenericInstance();
}

bool ScriptingClassIsAssignableFrom(const ScriptingClass* klass, const ScriptingClass* other)
{
    return Korlex::IsAssignableFrom(klass, other);
}

const ScriptingType* ScriptingClassGetEnumBaseType(const ScriptingClass* klass)
{
    return klass->isEnum ? klass->elementClass : nullptr;
}

const ScriptingType* ScriptingClassGetType(const ScriptingClass* klass)
{
    return klass;
}

uint8_t ScriptingTypeGetKind(const ScriptingType* type)
{
    return type->elementType;
}

ScriptingClass* ScriptingClassFromType(const ScriptingType* type)
{
    return const_cast<ScriptingClass*>(type);
}

ScriptingClass* ScriptingClassFromTypeOrElement(const ScriptingType* type)
{
    return type->IsArray() ? type->elementClass : const_cast<ScriptingClass*>(type);
}

char* ScriptingTypeGetName(const ScriptingType* type)
{
    const std::string name = type->IsArray() && type->elementClass != nullptr
                                 ? Korlex::GetFullClassName(type->elementClass) + "[]"
                                 : Korlex::GetFullClassName(type);
    char* text = static_cast<char*>(std::malloc(name.size() + 1));
    if (text != nullptr)
        std::memcpy(text, name.c_str(), name.size() + 1);
    return text;
}

void ScriptingFree(void* memory)
{
    std::free(memory);
}

ScriptingClass* ScriptingMethodGetClass(const ScriptingMethod* method)
{
    return method->declaringClass;
}

const ScriptingType* ScriptingMethodGetParameterType(const ScriptingMethod* method, int index)
{
    if (index < 0 || index >= method->ParameterCount())
        return nullptr;
    return method->parameters[static_cast<size_t>(index)].type;
}

const ScriptingType* ScriptingMethodGetReturnType(const ScriptingMethod* method)
{
    return method->returnType;
}

bool ScriptingMethodHasAttribute(const ScriptingMethod* method, const ScriptingClass* attributeClass)
{
    return HasAttributeOf(method->attributes, attributeClass);
}

const ScriptingMethod* ScriptingObjectGetVirtualMethod(const Korlex::Object* object,
                                                       const ScriptingMethod* method)
{
    if (object == nullptr || (method->flags & Korlex::kMethodVirtual) == 0)
        return method;
    // The most derived method whose chain of overridden methods reaches the one asked for.
    for (const ScriptingClass* klass = object->GetClass(); klass != nullptr; klass = klass->parent)
    {
        for (const ScriptingMethod& candidate : klass->methods)
        {
            for (const ScriptingMethod* step = &candidate; step != nullptr; step = step->overrides)
                if (step == method)
                    return &candidate;
        }
        if (klass == method->declaringClass)
            return method;
    }
    // An interface method: the object's public instance method of that name and parameter count.
    if (method->declaringClass != nullptr && method->declaringClass->IsInterface() &&
        Korlex::IsInstanceOf(object, method->declaringClass))
    {
        if (const ScriptingMethod* implementation =
                Korlex::FindMethod(object->GetClass(), method->name, method->ParameterCount(),
                                   Korlex::kMethodSearchInstanceOnly))
            return ScriptingObjectGetVirtualMethod(object, implementation);
    }
    return method;
}

const ScriptingMethod* ScriptingClassFindMethodInHierarchy(const ScriptingClass* klass, const char* name,
                                                           uint32_t searchFlags)
{
    return klass != nullptr ? Korlex::FindMethod(klass, name, -1, searchFlags) : nullptr;
}

const ScriptingMethod* ScriptingClassFindMethodUpTo(const char* name, const ScriptingClass* klass,
                                                    const ScriptingClass* stopClass)
{
    for (const ScriptingClass* current = klass; current != nullptr && current != stopClass;
         current = current->parent)
    {
        if (const ScriptingMethod* method =
                Korlex::FindMethod(current, name, -1, Korlex::kMethodSearchDeclaredOnly))
            return method;
    }
    return nullptr;
}

const ScriptingClass* ScriptingClassFirstNonGenericClass(const ScriptingClass* klass,
                                                         const ScriptingClass* stopClass)
{
    while (klass != nullptr && klass != stopClass && klass->isGenericDefinition)
        klass = klass->parent;
    return klass;
}

Korlex::Object* ScriptingMethodInvoke(const ScriptingMethod* method, Korlex::Object* target,
                                      void* const* args, Korlex::Exception** exception)
{
    return Korlex::InvokeMethod(method, target, args, exception);
}

Korlex::Object* ScriptingMethodInvokeConverting(const ScriptingMethod* method, Korlex::Object* target,
                                                void* const* args, int argumentCount,
                                                Korlex::Exception** exception)
{
    *exception = nullptr;
    const int count = method->ParameterCount();
    if (argumentCount != count)
    {
        *exception = Korlex::CreateException(&Korlex::gArgumentExceptionClass, "Parameter count mismatch.");
        return nullptr;
    }
    // Enough for any method: a parameter list longer than this is refused like a wrong count.
    constexpr int kMaxParameters = 32;
    if (count > kMaxParameters)
    {
        *exception = Korlex::CreateException(&Korlex::gArgumentExceptionClass, "Too many parameters.");
        return nullptr;
    }
    void* converted[kMaxParameters];
    // Zero values for null boxes, as large as the largest primitive.
    uint64_t zeros[kMaxParameters] = {};
    for (int i = 0; i < count; ++i)
    {
        const Korlex::ParameterInfo& parameter = method->parameters[static_cast<size_t>(i)];
        auto* argument = static_cast<Korlex::Object*>(args[i]);
        const bool byValue =
            parameter.type != nullptr && parameter.type->isValueType && !parameter.byRef && !parameter.out;
        if (!byValue)
        {
            converted[i] = argument;
            continue;
        }
        if (argument == nullptr)
        {
            if (parameter.type->instanceSize - Korlex::kObjectHeaderSize > sizeof(uint64_t))
            {
                *exception =
                    Korlex::CreateException(&Korlex::gArgumentExceptionClass, "A value argument is null.");
                return nullptr;
            }
            converted[i] = &zeros[i];
            continue;
        }
        if (argument->GetClass() != parameter.type)
        {
            *exception = Korlex::CreateExceptionFormatted(
                &Korlex::gArgumentExceptionClass, "Object of type '%s' cannot be converted to type '%s'.",
                Korlex::GetFullClassName(argument->GetClass()).c_str(),
                Korlex::GetFullClassName(parameter.type).c_str());
            return nullptr;
        }
        converted[i] = Korlex::UnboxAddress(argument);
    }
    return Korlex::InvokeMethod(method, target, converted, exception);
}

const char* ScriptingFieldGetName(const ScriptingField* field)
{
    return field->name;
}

uint16_t ScriptingFieldGetFlags(const ScriptingField* field)
{
    return field->flags;
}

ScriptingClass* ScriptingFieldGetParent(const ScriptingField* field)
{
    return field->declaringClass;
}

uint32_t ScriptingFieldGetOffset(const ScriptingField* field)
{
    return field->offset;
}

const ScriptingType* ScriptingFieldGetType(const ScriptingField* field)
{
    return field->type;
}

bool ScriptingFieldHasAttribute(const ScriptingField* field, const ScriptingClass* attributeClass)
{
    return HasAttributeOf(field->attributes, attributeClass);
}

bool ScriptingClassIsGenericList(const ScriptingClass* klass)
{
    return klass->image == Korlex::GetCorlibImage() && std::strcmp(klass->name, "List`1") == 0;
}

bool ScriptingClassIsGenericDictionary(const ScriptingClass* klass)
{
    return klass->image == Korlex::GetCorlibImage() && std::strcmp(klass->name, "Dictionary`2") == 0;
}

const ScriptingField* ScriptingGenericListItemsField(const ScriptingClass* klass)
{
    if (!ScriptingClassIsGenericList(klass))
        return nullptr;
    for (const ScriptingField& field : klass->fields)
        if (!field.IsStatic() && field.offset == Korlex::kObjectHeaderSize)
            return &field;
    return nullptr;
}

core::string FormatUnsupportedEnumTypeMessage(const ScriptingField* field)
{
    const ScriptingType* underlying =
        field->type != nullptr ? ScriptingClassGetEnumBaseType(field->type) : nullptr;
    char* typeName = ScriptingTypeGetName(underlying != nullptr ? underlying : field->type);
    core::string message = FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                        typeName != nullptr ? typeName : "", field->name,
                                        field->declaringClass != nullptr ? field->declaringClass->name : "");
    ScriptingFree(typeName);
    return message;
}
