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
