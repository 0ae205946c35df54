#pragma once
// Allocator of the standard containers: every allocation goes through the memory manager with a
// fixed label and alignment.
//   std::vector<int, stl_allocator<int, kMemDynamicArrayId>> values;
#include <cstddef>
#include <cstdint>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

template <class T, MemLabelIdentifier Label = kMemSTLId, size_t Alignment = 16>
class stl_allocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    template <class U>
    struct rebind
    {
        typedef stl_allocator<U, Label, Alignment> other;
    };

    static constexpr size_t kAlignment = Alignment > alignof(T) ? Alignment : alignof(T);

    stl_allocator() noexcept = default;
    template <class U>
    stl_allocator(const stl_allocator<U, Label, Alignment>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        void* memory = MallocWithLabel(count * sizeof(T), kAlignment, MemLabelId(Label), kAllocateOptionNone, "", __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    void deallocate(T* ptr, size_t) noexcept { FreeWithLabel(ptr, MemLabelId(Label)); }

    static MemLabelId label() { return MemLabelId(Label); }

    template <class U>
    bool operator==(const stl_allocator<U, Label, Alignment>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const stl_allocator<U, Label, Alignment>&) const noexcept
    {
        return false;
    }
};
