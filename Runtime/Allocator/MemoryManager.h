#pragma once
// The labelled allocation front. Every engine allocation and free passes a MemLabelId; memory is
// freed with the label it was allocated with (a different label still finds the real owner).
#include <cstddef>
#include <new>
#include <type_traits>
#include "Runtime/Allocator/MemoryLabels.h"

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    // The caller copes with failure: null comes back without the out-of-memory report.
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* MallocWithLabel(size_t size, size_t align, MemLabelId label, int options = kAllocateOptionNone,
                      const char* file = "", int line = 0);
void* ReallocWithLabel(void* ptr, size_t size, size_t align, MemLabelId label,
                       int options = kAllocateOptionNone, const char* file = "", int line = 0);
void FreeWithLabel(void* ptr, MemLabelId label);

// Labelled placement forms: engine objects are created and destroyed with this pair.
void* operator new(size_t size, MemLabelId label, size_t align, const char* file, int line);
void operator delete(void* ptr, MemLabelId label, size_t align, const char* file, int line) noexcept;

template <class T>
inline void DeleteWithLabel(T* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<void*>(ptr); // the most derived object's start is the block's start
    else
        block = ptr;
    ptr->~T();
    FreeWithLabel(block, label);
}

#define VELMO_MALLOC(label, size) MallocWithLabel((size), 16, (label), kAllocateOptionNone, "", __LINE__)
#define VELMO_MALLOC_ALIGNED(label, size, align) \
    MallocWithLabel((size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define VELMO_MALLOC_NULL(label, size) \
    MallocWithLabel((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define VELMO_REALLOC(label, ptr, size) \
    ReallocWithLabel((ptr), (size), 16, (label), kAllocateOptionNone, "", __LINE__)
#define VELMO_REALLOC_ALIGNED(label, ptr, size, align) \
    ReallocWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define VELMO_FREE(label, ptr) FreeWithLabel((ptr), (label))
#define VELMO_NEW(type, label) new ((label), alignof(type), "", __LINE__) type
#define VELMO_NEW_ALIGNED(type, label, align) new ((label), (align), "", __LINE__) type
#define VELMO_DELETE(ptr, label) DeleteWithLabel((ptr), (label))
