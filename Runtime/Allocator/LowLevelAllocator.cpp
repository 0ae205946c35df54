#include "Runtime/Allocator/LowLevelAllocator.h"
#include <sys/mman.h>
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

void AdviseHugePages(void* ptr, size_t bytes)
{
    const uintptr_t start =
        (reinterpret_cast<uintptr_t>(ptr) + kHugePageSize - 1) & ~uintptr_t(kHugePageSize - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(ptr) + bytes) & ~uintptr_t(kHugePageSize - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
