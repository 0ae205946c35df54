#include "Runtime/BaseClasses/NamedObject.h"
#include <cstring>
#include "Runtime/Serialize/TransferFunctions.h"

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.Create(name, GetMemoryLabel());
}

// "m_Name" after the Object part. A read name is interned with the label "String", not the object's.
template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    core::string name(kMemTempAlloc);
    if (TransferStringField(transfer, "m_Name", m_Name.c_str(), name))
        m_Name.Create(name.c_str(), kMemString);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
