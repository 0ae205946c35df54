#pragma once
// Small arithmetic helpers shared by the allocators (header only, no state).
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(VELMO_ASAN)
#include <sanitizer/asan_interface.h>
#endif

// Reads of the bytes just before a pointer that may belong to another allocator (ownership tags) are
// valid memory for every block this process hands out, but lie outside the block as the address
// sanitizer sees it; such readers opt out of its instrumentation (and of the thread sanitizer's).
#if defined(VELMO_ASAN)
#define VELMO_NO_SANITIZE_ADDRESS __attribute__((no_sanitize_address, noinline))
#elif defined(VELMO_TSAN)
#define VELMO_NO_SANITIZE_ADDRESS __attribute__((no_sanitize_thread, noinline))
#else
#define VELMO_NO_SANITIZE_ADDRESS
#endif

// The engine's pools mark the bytes they do not hand out (free space, headers, padding, freed blocks)
// for the address sanitizer, so that an overrun inside a pool is caught as one outside it is. The
// marks only exist in the sanitizer build; elsewhere these are no-ops.
#if defined(VELMO_ASAN)
#define VELMO_POISON_MEMORY(ptr, size) ASAN_POISON_MEMORY_REGION((ptr), (size))
#define VELMO_UNPOISON_MEMORY(ptr, size) ASAN_UNPOISON_MEMORY_REGION((ptr), (size))
// Allocator bookkeeping that lies in marked bytes (headers, free-list links) is read and written by
// functions the sanitizer does not check.
#define VELMO_UNCHECKED_ACCESS __attribute__((no_sanitize_address, noinline))
#else
#define VELMO_POISON_MEMORY(ptr, size) ((void)(ptr), (void)(size))
#define VELMO_UNPOISON_MEMORY(ptr, size) ((void)(ptr), (void)(size))
#define VELMO_UNCHECKED_ACCESS inline
#endif

// A value of type T at ptr (aligned for T), read or written past the sanitizer's marks.
template <class T> VELMO_UNCHECKED_ACCESS T LoadUnchecked(const void* ptr)
{
    typedef T __attribute__((may_alias)) AliasedT;
    return *static_cast<const AliasedT*>(ptr);
}

template <class T> VELMO_UNCHECKED_ACCESS void StoreUnchecked(void* ptr, T value)
{
    typedef T __attribute__((may_alias)) AliasedT;
    *static_cast<AliasedT*>(ptr) = value;
}

inline constexpr bool IsPowerOfTwoSize(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Smallest power of two >= value (value 0 gives 1); 0 when it does not fit in size_t.
inline constexpr size_t NextPowerOfTwoSize(size_t value)
{
    if (value <= 1)
        return 1;
    if (value > (SIZE_MAX >> 1) + 1)
        return 0;
    size_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// Rounds value up to a multiple of alignment (any non-zero alignment); the caller rules out overflow.
inline constexpr size_t AlignUpSize(size_t value, size_t alignment)
{
    return IsPowerOfTwoSize(alignment) ? (value + alignment - 1) & ~(alignment - 1)
                                       : (value + alignment - 1) / alignment * alignment;
}

inline constexpr size_t AlignDownSize(size_t value, size_t alignment)
{
    return IsPowerOfTwoSize(alignment) ? value & ~(alignment - 1) : value / alignment * alignment;
}

// The same address, opaque to the compiler: for the reads in front of a pointer described above, which
// it would otherwise flag as outside the object it can see.
inline const void* HideProvenance(const void* ptr)
{
    __asm__("" : "+r"(ptr));
    return ptr;
}

// Reallocation by moving: a new block from the allocator, the smaller of the two sizes copied, the old
// block freed by its owner. Null, with the old block intact, when the allocator refuses.
template <class Allocator, class Owner>
inline void* ReallocateByMoving(Allocator& allocator, Owner& owner, void* ptr, size_t oldSize, size_t size,
                                size_t alignment)
{
    void* fresh = allocator.Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    owner.Deallocate(ptr);
    return fresh;
}

// The same within one allocator, which owns the old block.
template <class Allocator>
inline void* ReallocateByMoving(Allocator& allocator, void* ptr, size_t oldSize, size_t size, size_t alignment)
{
    return ReallocateByMoving(allocator, allocator, ptr, oldSize, size, alignment);
}
