// Interim allocation front over the system heap; replaced by the labelled memory manager.
#include "Runtime/Allocator/MemoryManager.h"
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
size_t AdjustAlignment(size_t align)
{
    return (((align == 0 ? 1 : align) - 1) | 15) + 1;
}
}

void* MallocWithLabel(size_t size, size_t align, MemLabelId, int, const char*, int)
{
    void* p = nullptr;
    if (posix_memalign(&p, AdjustAlignment(align), size == 0 ? 1 : size) != 0)
        return nullptr;
    return p;
}

void* ReallocWithLabel(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file,
                       int line)
{
    if (ptr == nullptr)
        return MallocWithLabel(size, align, label, options, file, line);
    if (size == 0)
    {
        free(ptr);
        return nullptr;
    }
    void* fresh = MallocWithLabel(size, align, label, options, file, line);
    if (fresh == nullptr)
        return nullptr;
    size_t old = malloc_usable_size(ptr);
    memcpy(fresh, ptr, old < size ? old : size);
    free(ptr);
    return fresh;
}

void FreeWithLabel(void* ptr, MemLabelId)
{
    free(ptr);
}

void* operator new(size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    return MallocWithLabel(size, align, label, kAllocateOptionNone, file, line);
}

void operator delete(void* ptr, MemLabelId label, size_t, const char*, int) noexcept
{
    FreeWithLabel(ptr, label);
}
