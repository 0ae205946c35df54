// The program-wide operator new and delete: every form goes through the memory manager under the
// label "NewDelete", so no allocation of the process bypasses it and no block crosses heaps.
// Built as an object library that every executable linking velmo_core links directly, so these
// definitions always replace the C++ library's.
#include <new>
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr size_t kOverloadedNewAlignment = 16;

inline void* OverloadedNew(size_t size, size_t align, const char* file)
{
    MemoryManager& manager = GetMemoryManager();
    if (size == 0)
        size = 4;
    // The label's allocator directly; anything it does not serve takes the manager's general road.
    if (IphoneNewLabelAllocator* allocator = manager.GetOperatorNewAllocator())
    {
        if (void* ptr = allocator->Allocate(size, align); __builtin_expect(ptr != nullptr, 1))
            return ptr;
    }
    void* ptr = manager.Allocate(size, align, kMemNewDelete, kAllocateOptionNone, file, 0);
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
    if (ptr == nullptr)
        return;
    MemoryManager& manager = GetMemoryManager();
    IphoneNewLabelAllocator* allocator = manager.GetOperatorNewAllocator();
    if (__builtin_expect(allocator != nullptr && allocator->TryDeallocate(ptr), 1))
        return;
    manager.Deallocate(ptr, kMemNewDelete); // another allocator's block: found through its owner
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
