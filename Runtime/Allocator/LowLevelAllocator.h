#pragma once
// The system heap under the heap allocators. Blocks are at least 8-byte aligned (16 with glibc).
#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator
{
    static void* Malloc(size_t size) { return malloc(size); }
    static void* Realloc(void* ptr, size_t size) { return realloc(ptr, size); }
    static void Free(void* ptr) { free(ptr); }
};

// Zero-filled system allocation of count * size bytes. An overflowing product logs
// "Overflow in memory allocator." as a fatal error and gives null; a refused allocation gives null.
void* AllocateZeroedBlocks(size_t count, size_t size);
// Releases a block of AllocateZeroedBlocks.
void FreeZeroedBlocks(void* ptr);

// Large tables probed at random addresses (hash tables of millions of entries) miss the translation
// cache on almost every probe when they lie on 4 KiB pages. Tables of at least kHugePageTableMinBytes are
// advised for huge pages before they are first written, so that the kernel backs the whole 2 MiB pages
// inside them with huge pages where it can (the block is not aligned for it: an alignment gap would be
// written and cost up to a huge page of memory). The advice is a hint: memory stays usable and owned as
// before whatever the kernel decides.
inline constexpr size_t kHugePageSize = 2 * 1024 * 1024;
inline constexpr size_t kHugePageTableMinBytes = 4 * 1024 * 1024;
// Advises the whole huge pages inside [ptr, ptr + bytes) for huge pages (nothing for smaller ranges).
void AdviseHugePages(void* ptr, size_t bytes);
