#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Cache/CacheReaderBase.h"
#include "Runtime/Serialize/Cache/CacheWriterBase.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
