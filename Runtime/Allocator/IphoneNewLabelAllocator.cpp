#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include <cstring>
#include "Runtime/Allocator/AllocationUtility.h"

// malloc and realloc return 16-byte aligned blocks here (glibc and the address sanitizer alike), so a
// 16-byte record keeps the user pointer 16-byte aligned.
static_assert(alignof(std::max_align_t) >= IphoneNewLabelAllocator::kRecordSize);

constinit thread_local NewLabelThreadCache tNewLabelThreadCache = {};

namespace
{
struct NewLabelThreadCacheExit
{
    ~NewLabelThreadCacheExit()
    {
        tNewLabelThreadCache.exiting = true;
        tNewLabelThreadCache.exitHookInstalled = false; // later frees see the thread ending
        tNewLabelThreadCache.blocks.ReleaseAll();
    }
    void Install() {}
};
}

bool IphoneNewLabelAllocator::KeepBlockFirstTime(void* block, size_t length)
{
    NewLabelThreadCache& cache = tNewLabelThreadCache;
    if (cache.exiting)
        return false; // the thread is ending: its blocks go straight back
    cache.exitHookInstalled = true;
    thread_local NewLabelThreadCacheExit hook;
    hook.Install();
    return cache.blocks.Keep(block, length);
}

void* IphoneNewLabelAllocator::AllocateAligned(size_t size, size_t alignment)
{
    alignment = NextPowerOfTwoSize(alignment < kRecordSize ? kRecordSize : alignment);
    if (alignment == 0 || size > kMaxSize || size > SIZE_MAX - alignment)
        return nullptr;
    void* block = nullptr;
    // A block with the plain record (alignment 16) is one that Deallocate may keep in the thread cache.
    size_t length = alignment == kRecordSize ? CachedBlockLength(size) : size + alignment;
    if (posix_memalign(&block, alignment, length) != 0)
        return nullptr;
    return WriteRecord(static_cast<char*>(block), alignment, size);
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    if (size > kMaxSize - kRecordSize)
        return nullptr;
    uint64_t* record = Record(ptr);
    uint64_t firstWord = record[0];
    size_t oldSize = firstWord >> 8;
    if (alignment <= kRecordSize && (firstWord & 0xFF) == 4)
    {
        // The system reallocation keeps the record in front of the bytes; the old tag is cleared
        // first so that a block moved away leaves no valid tag behind, and put back on refusal.
        uint64_t oldTag = record[1];
        record[1] = 0;
        // Whole steps: a block the thread cache may keep later.
        size_t length = kThreadCacheEnabled ? CachedBlockLength(size) : size + kRecordSize;
        char* block = static_cast<char*>(realloc(static_cast<char*>(ptr) - kRecordSize, length));
        if (block == nullptr)
        {
            record[1] = oldTag;
            return nullptr;
        }
        return WriteRecord(block, kRecordSize, size);
    }
    return ReallocateByMoving(*this, ptr, oldSize, size, alignment);
}
