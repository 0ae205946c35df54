#pragma once
// The allocator of operator new/delete (label "NewDelete") and the memory manager's start-up
// allocator: system-heap blocks with a 16-byte record in front of the user pointer,
//   [size << 8 | log2(offset of the user pointer in the block)][ownership tag]
// The tag is derived from the user pointer and the first word and is cleared when the block is
// freed, so Contains proves ownership from our own record and never hands a foreign pointer to the
// system heap's size query. Blocks of every instance carry the same kind of tag, so one instance
// recognises (and may free) the blocks of another. Its statistics stay 0.
// The common calls are inline: operator new and delete reach them without a virtual call.
// Blocks of up to a few KiB go through a per-thread cache of ours (the system heap's own per-thread
// cache ends at 1032 bytes in glibc, and costs more per call); not in the address sanitizer build, so
// that every freed block reaches its checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/SizeClassBlockCache.h"

// The calling thread's cache of freed blocks. Constant-initialised and trivially destructible, so
// operator new reaches it without a guard; a hook installed on the first free empties it at thread exit.
struct NewLabelThreadCache
{
    SizeClassBlockCache blocks;
    bool exitHookInstalled;
    bool exiting;
};
extern constinit thread_local NewLabelThreadCache tNewLabelThreadCache;

class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    static constexpr size_t kRecordSize = 16;
    // Sizes are kept in the upper 56 bits of the record's first word.
    static constexpr size_t kMaxSize = (size_t(1) << 56) - 1;

    explicit IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, size_t alignment) override
    {
        if (__builtin_expect(alignment <= kRecordSize && size <= kMaxSize - kRecordSize, 1))
        {
            size_t length = size + kRecordSize;
            char* block = nullptr;
            if (kThreadCacheEnabled)
            {
                length = CachedBlockLength(size);
                block = static_cast<char*>(TakeCachedBlock(length));
            }
            if (block == nullptr)
                block = static_cast<char*>(malloc(length));
            return block != nullptr ? WriteRecord(block, kRecordSize, size) : nullptr;
        }
        return AllocateAligned(size, alignment);
    }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override
    {
        if (ptr == nullptr)
            return;
        uint64_t* record = Record(ptr);
        uint64_t firstWord = record[0];
        record[1] = 0; // a freed block keeps no valid tag
        char* block = static_cast<char*>(ptr) - (size_t(1) << (firstWord & 0xFF));
        if (kThreadCacheEnabled && (firstWord & 0xFF) == kRecordShift && KeepBlock(block, CachedBlockLength(firstWord >> 8)))
            return;
        free(block);
    }
    bool TryDeallocate(void* ptr) override
    {
        if (!Contains(ptr))
            return false;
        Deallocate(ptr);
        return true;
    }
    bool Contains(const void* ptr) const override
    {
        return ptr != nullptr && (reinterpret_cast<uintptr_t>(ptr) & (kRecordSize - 1)) == 0 && RecordMatches(ptr);
    }
    size_t GetPtrSize(const void* ptr) const override { return Record(ptr)[0] >> 8; }

    // Length of the system block of a request that the per-thread cache may serve.
    static size_t CachedBlockLength(size_t size) { return AlignUpSize(size + kRecordSize, kThreadCacheStep); }

private:
#if defined(VELMO_ASAN)
    static constexpr bool kThreadCacheEnabled = false;
#else
    static constexpr bool kThreadCacheEnabled = true;
#endif
    static constexpr size_t kThreadCacheStep = 16;
    static constexpr uint64_t kRecordShift = 4; // log2 of kRecordSize, as the record stores it

    // The calling thread's cache of blocks of whole steps.
    static void* TakeCachedBlock(size_t length) { return tNewLabelThreadCache.blocks.Take(length); }
    static bool KeepBlock(void* block, size_t length)
    {
        NewLabelThreadCache& cache = tNewLabelThreadCache;
        if (__builtin_expect(cache.exitHookInstalled, 1))
            return cache.blocks.Keep(block, length);
        return KeepBlockFirstTime(block, length);
    }
    static bool KeepBlockFirstTime(void* block, size_t length);

    // The upper half of every tag is this constant: it never equals the debug allocator's magic
    // (0xD09F00D) nor the upper half of any other header word the allocators write.
    static constexpr uint64_t kTagHigh = uint64_t(0x5EC7A11C) << 32;

    static uint64_t* Record(const void* user)
    {
        return reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(user)) - kRecordSize);
    }
    // The lower half ties the tag to the user pointer and the record's first word.
    static uint64_t MakeTag(const void* user, uint64_t firstWord)
    {
        uint64_t mixed = (reinterpret_cast<uintptr_t>(user) >> 4) ^ firstWord ^ (firstWord >> 29) ^ 0x6A09E667u;
        return kTagHigh | static_cast<uint32_t>(mixed);
    }
    static void* WriteRecord(char* block, size_t offset, size_t size)
    {
        char* user = block + offset;
        uint64_t* record = Record(user);
        record[0] = (static_cast<uint64_t>(size) << 8) | static_cast<uint64_t>(__builtin_ctzll(offset));
        record[1] = MakeTag(user, record[0]);
        return user;
    }
    // The record of a pointer we may not own: valid memory for every block of this process (all
    // allocators keep a header there), but not ours as the address sanitizer sees it.
    VELMO_NO_SANITIZE_ADDRESS static bool RecordMatches(const void* user)
    {
        const uint64_t* record = Record(HideProvenance(user));
        return record[1] == MakeTag(user, record[0]);
    }
    void* AllocateAligned(size_t size, size_t alignment);
};
