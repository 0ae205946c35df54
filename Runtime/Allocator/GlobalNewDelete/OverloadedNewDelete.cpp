// The program-wide operator new and delete: every form goes through the memory manager under the
// label "NewDelete", so no allocation of the process bypasses it and no block crosses heaps.
// Built as an object library that every executable linking velmo_core links directly, so these
// definitions always replace the C++ library's.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr size_t kOverloadedNewAlignment = 16;

inline void* OverloadedNew(size_t size, size_t align, const char* file)
{
    void* ptr = GetMemoryManager().Allocate(size == 0 ? 4 : size, align, kMemNewDelete, kAllocateOptionNone, file, 0);
    if (ptr == nullptr)
        throw std::bad_alloc();
    return ptr;
}

inline void* OverloadedNewNothrow(size_t size, size_t align, const char* file) noexcept
{
    return GetMemoryManager().Allocate(size, align, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory, file, 0);
}

inline void OverloadedDelete(void* ptr) noexcept
{
    GetMemoryManager().Deallocate(ptr, kMemNewDelete);
}

inline size_t OverloadedAlignment(std::align_val_t align)
{
    size_t value = static_cast<size_t>(align);
    return value > kOverloadedNewAlignment ? value : kOverloadedNewAlignment;
}
}

void* operator new(size_t size)
{
    return OverloadedNew(size, kOverloadedNewAlignment, "Overloaded New");
}

void* operator new[](size_t size)
{
    return OverloadedNew(size, kOverloadedNewAlignment, "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t align)
{
    return OverloadedNew(size, OverloadedAlignment(align), "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t align)
{
    return OverloadedNew(size, OverloadedAlignment(align), "Overloaded New[]");
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return OverloadedNewNothrow(size, kOverloadedNewAlignment, "Overloaded New");
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return OverloadedNewNothrow(size, kOverloadedNewAlignment, "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return OverloadedNewNothrow(size, OverloadedAlignment(align), "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return OverloadedNewNothrow(size, OverloadedAlignment(align), "Overloaded New[]");
}

void operator delete(void* ptr) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete[](void* ptr) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete(void* ptr, size_t) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete[](void* ptr, size_t) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete(void* ptr, std::align_val_t) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete[](void* ptr, std::align_val_t) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete(void* ptr, size_t, std::align_val_t) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete[](void* ptr, size_t, std::align_val_t) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete(void* ptr, const std::nothrow_t&) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete[](void* ptr, const std::nothrow_t&) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    OverloadedDelete(ptr);
}

void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    OverloadedDelete(ptr);
}
