#include "Runtime/Allocator/LowLevelAllocator.h"
#include <cstdint>
#include "Runtime/Logging/LogAssert.h"

void* AllocateZeroedBlocks(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
    {
        LogEngineMessage("Overflow in memory allocator.", 0, "", __LINE__, kLogModeFatal);
        return nullptr;
    }
    return calloc(count, size);
}

void FreeZeroedBlocks(void* ptr)
{
    free(ptr);
}
