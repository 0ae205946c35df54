#include "Runtime/BaseClasses/GenericPropertyBinding.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/StringFormat.h"

GenericPropertyBinding* GenericPropertyBinding::Create()
{
    return VELMO_NEW_ALIGNED(GenericPropertyBinding, kMemAnimation, 16)();
}

void GenericPropertyBinding::Destroy(GenericPropertyBinding* binding)
{
    VELMO_DELETE(binding, kMemAnimation);
}

uint32_t GenericPropertyBinding::HashPropertyName(const char* name)
{
    return CRC32Compute(name, std::strlen(name));
}

bool GenericPropertyBinding::Register(const char* name, const RuntimeTypeRecord* type,
                                      GenericPropertyGetter getter, GenericPropertySetter setter)
{
    if (count >= kMaxProperties)
    {
        ErrorString(FormatStringTemp("Cannot register the animated property '%s': a generic property binding "
                                     "holds at most %u properties",
                                     name, kMaxProperties)
                        .c_str());
        return false;
    }
    hashes[count] = HashPropertyName(name);
    getters[count] = getter;
    setters[count] = setter;
    types[count] = type;
    ++count;
    return true;
}

int GenericPropertyBinding::FindProperty(uint32_t hash) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (hashes[i] == hash)
            return static_cast<int>(i);
    return -1;
}

float GenericPropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    return getters[bound.GetBoundIndex()](bound.targetObject, bound);
}

void GenericPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    setters[bound.GetBoundIndex()](bound.targetObject, bound, value);
}

bool GenericPropertyBinding::ResolveAttribute(const core::string& attribute, bool isObjectReferenceCurve,
                                              CurveBinding& binding) const
{
    const uint32_t hash = CRC32Compute(attribute.data(), attribute.size());
    if (isObjectReferenceCurve || FindProperty(hash) < 0)
        return false;
    binding.attribute = hash;
    return true;
}

const RuntimeTypeRecord* GenericPropertyBinding::BindToTarget(Object*, const CurveBinding& binding,
                                                              BoundProperty& bound) const
{
    const int index = FindProperty(binding.attribute);
    if (index < 0 || binding.isObjectReferenceCurve)
        return nullptr;
    bound.SetBoundIndex(static_cast<uintptr_t>(index));
    return types[index];
}
