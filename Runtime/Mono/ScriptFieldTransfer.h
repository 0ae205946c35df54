#pragma once
// The stored fields of a script instance: for each class level from the first below the engine's script
// base classes down to the instance's class, the serializable fields in declaration order. A field is
// serializable when it is an instance field, not marked non-serialized, not constant or read-only, and
// public or carrying VelmoEngine.SerializeField. Stored kinds so far: bool (aligned after), 32- and
// 64-bit integers, float, double and string; fields of other kinds are left out of the stored form.
#include <cstring>
#include <vector>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions.h"

bool IsSerializableScriptField(const Korlex::FieldInfo& field);
// The instance's class levels whose fields are stored, outermost base first.
std::vector<const Korlex::Class*> ScriptFieldClassLevels(const Korlex::Class* klass);

namespace ScriptFieldTransferInternals
{
template <class T, class TransferFunction> void TransferValueAt(TransferFunction& transfer, void* address, const char* name)
{
    T value;
    std::memcpy(&value, address, sizeof(T));
    transfer.Transfer(value, name);
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastField())
            std::memcpy(address, &value, sizeof(T));
}

template <class TransferFunction> void TransferStringAt(TransferFunction& transfer, void* address, const char* name)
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
} // namespace ScriptFieldTransferInternals

template <class TransferFunction> void TransferScriptFields(TransferFunction& transfer, Korlex::Object* instance)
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
                case Korlex::kElementI4: TransferValueAt<int32_t>(transfer, address, field.name); break;
                case Korlex::kElementI8: TransferValueAt<int64_t>(transfer, address, field.name); break;
                case Korlex::kElementR4: TransferValueAt<float>(transfer, address, field.name); break;
                case Korlex::kElementR8: TransferValueAt<double>(transfer, address, field.name); break;
                case Korlex::kElementString: TransferStringAt(transfer, address, field.name); break;
                default: break;
            }
        }
    }
}
