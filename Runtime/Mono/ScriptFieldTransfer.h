#pragma once
// The stored fields of a script instance: for each class level from the first below the engine's script
// base classes down to the instance's class, the serializable fields in declaration order. A field is
// serializable when it is an instance field, not marked non-serialized, not constant or read-only, and
// public or carrying VelmoEngine.SerializeField. Stored kinds so far: bool (aligned after), 32- and
// 64-bit integers, float, double, string, references to engine objects (as object references) and
// one-dimensional arrays of int, float, double and string; fields of other kinds are left out.
#include <cstring>
#include <type_traits>
#include <vector>
#include "Platform/Korlex/ClassRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions.h"

// A stored field given by value: a script component written without its class (the data writer writes
// script components from a declared field list).
struct DeclaredScriptField
{
    enum Kind
    {
        kBool,
        kInt,
        kFloat,
        kString,
    };
    core::string name;
    Kind kind = kInt;
    double number = 0.0;
    core::string text;
};

// "name:kind:value" with the kinds "bool" (true/false), "int", "float" and "string" (the rest of the
// text); false with the reason otherwise.
bool ParseDeclaredScriptField(const char* text, DeclaredScriptField& field, core::string& error);

bool IsSerializableScriptField(const Korlex::FieldInfo& field);
// Whether the class is an engine object class (derives from VelmoEngine.Object): such fields are stored as
// object references.
bool IsEngineObjectClass(const Korlex::Class* klass);
// The instance id of the engine object behind a managed engine object; 0 for null or unbound.
int ScriptFieldReferenceInstanceID(Korlex::Object* managed);
// The managed object that stands for the engine object of the id in a field of the class: a script
// component's instance or the object's wrapper; null when it is missing or of another class.
Korlex::Object* ScriptFieldReferenceTarget(Object* object, const Korlex::Class* fieldClass);
// The instance's class levels whose fields are stored, outermost base first.
std::vector<const Korlex::Class*> ScriptFieldClassLevels(const Korlex::Class* klass);

namespace ScriptFieldTransferInternals
{
template <class T, class TransferFunction>
void TransferValueAt(TransferFunction& transfer, void* address, const char* name)
{
    T value;
    std::memcpy(&value, address, sizeof(T));
    transfer.Transfer(value, name);
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastField())
            std::memcpy(address, &value, sizeof(T));
}

template <class TransferFunction>
void TransferStringAt(TransferFunction& transfer, void* address, const char* name)
{
    auto** slot = static_cast<Korlex::String**>(address);
    core::string value(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
        value = ScriptingStringToCoreString(*slot);
    transfer.Transfer(value, name);
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastField())
            *slot = ScriptingStringNewWithLength(value.c_str(), value.size());
}

// An array of values (one-dimensional): stored as a "vector" of its elements; read into a new array.
template <class T, class TransferFunction>
void TransferArrayAt(TransferFunction& transfer, void* address, const char* name, Korlex::Class* elementClass)
{
    auto** slot = static_cast<Korlex::Array**>(address);
    dynamic_array<T> values(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        const int length = *slot != nullptr ? ScriptingArrayLength(*slot) : 0;
        values.resize_initialized(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i)
        {
            if constexpr (std::is_same_v<T, core::string>)
                values[i] = ScriptingStringToCoreString(ScriptingArrayGetString(*slot, i));
            else
                std::memcpy(&values[i], ScriptingArrayElementAddress(*slot, i, sizeof(T)), sizeof(T));
        }
    }
    transfer.Transfer(values, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.DidReadLastField())
            return;
        Korlex::Array* array = ScriptingArrayNew(elementClass, static_cast<int64_t>(values.size()));
        for (size_t i = 0; array != nullptr && i < values.size(); ++i)
        {
            if constexpr (std::is_same_v<T, core::string>)
                ScriptingArraySetString(array, static_cast<int>(i),
                                        ScriptingStringNewWithLength(values[i].c_str(), values[i].size()));
            else
                std::memcpy(ScriptingArrayElementAddress(array, static_cast<int>(i), sizeof(T)), &values[i],
                            sizeof(T));
        }
        *slot = array;
    }
}

template <class TransferFunction>
void TransferArrayField(TransferFunction& transfer, void* address, const char* name,
                        Korlex::Class* elementClass)
{
    switch (elementClass->elementType)
    {
    case Korlex::kElementI4:
        TransferArrayAt<int32_t>(transfer, address, name, elementClass);
        break;
    case Korlex::kElementR4:
        TransferArrayAt<float>(transfer, address, name, elementClass);
        break;
    case Korlex::kElementR8:
        TransferArrayAt<double>(transfer, address, name, elementClass);
        break;
    case Korlex::kElementString:
        TransferArrayAt<core::string>(transfer, address, name, elementClass);
        break;
    default:
        break;
    }
}

// An engine object reference: stored as a PPtr of the referenced object's instance id.
template <class TransferFunction>
void TransferReferenceAt(TransferFunction& transfer, void* address, const Korlex::FieldInfo& field)
{
    auto** slot = static_cast<Korlex::Object**>(address);
    const int before = ScriptFieldReferenceInstanceID(*slot);
    PPtr<Object> reference;
    reference.SetInstanceID(before);
    transfer.Transfer(reference, field.name);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        if constexpr (TransferFunction::IsReading())
            if (!transfer.DidReadLastField())
                return;
        if (reference.GetInstanceID() != before || TransferFunction::IsReading())
            *slot = ScriptFieldReferenceTarget(ResolveTransferReference(reference.GetInstanceID(), transfer),
                                               field.type);
    }
}
} // namespace ScriptFieldTransferInternals

template <class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, Korlex::Object* instance)
{
    using namespace ScriptFieldTransferInternals;
    if (instance == nullptr)
        return;
    for (const Korlex::Class* level : ScriptFieldClassLevels(instance->GetClass()))
    {
        for (const Korlex::FieldInfo& field : level->fields)
        {
            if (!IsSerializableScriptField(field))
                continue;
            void* address = reinterpret_cast<char*>(instance) + field.offset;
            switch (field.type->elementType)
            {
            case Korlex::kElementBoolean:
                TransferValueAt<bool>(transfer, address, field.name);
                transfer.Align();
                break;
            case Korlex::kElementI4:
                TransferValueAt<int32_t>(transfer, address, field.name);
                break;
            case Korlex::kElementI8:
                TransferValueAt<int64_t>(transfer, address, field.name);
                break;
            case Korlex::kElementR4:
                TransferValueAt<float>(transfer, address, field.name);
                break;
            case Korlex::kElementR8:
                TransferValueAt<double>(transfer, address, field.name);
                break;
            case Korlex::kElementString:
                TransferStringAt(transfer, address, field.name);
                break;
            case Korlex::kElementClass:
                if (IsEngineObjectClass(field.type))
                    TransferReferenceAt(transfer, address, field);
                break;
            case Korlex::kElementSzArray:
                if constexpr (!TransferFunction::IsRemapPPtrTransfer())
                    TransferArrayField(transfer, address, field.name, field.type->elementClass);
                break;
            default:
                break;
            }
        }
    }
}

// Writes the declared fields in their order, as the instance's fields of the same kinds are written.
template <class TransferFunction>
void TransferDeclaredScriptFields(TransferFunction& transfer, const std::vector<DeclaredScriptField>& fields)
{
    for (const DeclaredScriptField& field : fields)
    {
        switch (field.kind)
        {
        case DeclaredScriptField::kBool:
        {
            bool value = field.number != 0.0;
            transfer.Transfer(value, field.name.c_str());
            transfer.Align();
            break;
        }
        case DeclaredScriptField::kInt:
        {
            int32_t value = static_cast<int32_t>(field.number);
            transfer.Transfer(value, field.name.c_str());
            break;
        }
        case DeclaredScriptField::kFloat:
        {
            float value = static_cast<float>(field.number);
            transfer.Transfer(value, field.name.c_str());
            break;
        }
        case DeclaredScriptField::kString:
        {
            core::string value = field.text;
            transfer.Transfer(value, field.name.c_str());
            break;
        }
        }
    }
}
