#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Runtime/Allocator/AllocationUtility.h"

// malloc and realloc return 16-byte aligned blocks here (glibc and the address sanitizer alike), so a
// 16-byte record keeps the user pointer 16-byte aligned.
static_assert(alignof(std::max_align_t) >= IphoneNewLabelAllocator::kRecordSize);

namespace
{
// The upper half of every tag is this constant: it can never equal the debug allocator's magic
// (0xD09F00D) nor the upper half of any other header word the allocators write.
constexpr uint64_t kNewLabelTagHigh = uint64_t(0x5EC7A11C) << 32;
// Sizes are kept in the upper 56 bits of the first record word.
constexpr size_t kNewLabelMaxSize = (size_t(1) << 56) - 1;

uint64_t MakeNewLabelTag(const void* user, uint64_t firstWord)
{
    uint64_t mixed = (reinterpret_cast<uintptr_t>(user) ^ (firstWord * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    return kNewLabelTagHigh | (mixed >> 32);
}

uint64_t* NewLabelRecord(const void* user)
{
    return reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(user)) - IphoneNewLabelAllocator::kRecordSize);
}

char* NewLabelBlockStart(const void* user, uint64_t firstWord)
{
    return const_cast<char*>(static_cast<const char*>(user)) - (size_t(1) << (firstWord & 0xFF));
}

// The record of a pointer we may not own: valid memory for every block of this process (all
// allocators keep a header there), but not ours as the address sanitizer sees it.
VELMO_NO_SANITIZE_ADDRESS bool NewLabelRecordMatches(const void* user)
{
    const uint64_t* record = NewLabelRecord(user);
    uint64_t firstWord = record[0];
    uint64_t tag = record[1];
    return tag == MakeNewLabelTag(user, firstWord);
}

void* WriteNewLabelRecord(char* block, size_t offset, size_t size)
{
    char* user = block + offset;
    uint64_t* record = NewLabelRecord(user);
    record[0] = (static_cast<uint64_t>(size) << 8) | static_cast<uint64_t>(__builtin_ctzll(offset));
    record[1] = MakeNewLabelTag(user, record[0]);
    return user;
}
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    if (size > kNewLabelMaxSize)
        return nullptr;
    if (alignment <= kRecordSize)
    {
        char* block = static_cast<char*>(malloc(size + kRecordSize));
        return block != nullptr ? WriteNewLabelRecord(block, kRecordSize, size) : nullptr;
    }
    alignment = NextPowerOfTwoSize(alignment);
    if (alignment == 0 || size > SIZE_MAX - alignment)
        return nullptr;
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size + alignment) != 0)
        return nullptr;
    return WriteNewLabelRecord(static_cast<char*>(block), alignment, size);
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
    if (size > kNewLabelMaxSize)
        return nullptr;
    uint64_t* record = NewLabelRecord(ptr);
    uint64_t firstWord = record[0];
    if (alignment <= kRecordSize && (firstWord & 0xFF) == 4)
    {
        // The system reallocation keeps the record in front of the bytes; the old tag is cleared
        // first so that a block moved away leaves no valid tag behind.
        uint64_t oldTag = record[1];
        record[1] = 0;
        char* block = static_cast<char*>(realloc(NewLabelBlockStart(ptr, firstWord), size + kRecordSize));
        if (block == nullptr)
        {
            record[1] = oldTag;
            return nullptr;
        }
        return WriteNewLabelRecord(block, kRecordSize, size);
    }
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    size_t oldSize = firstWord >> 8;
    memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return fresh;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    uint64_t* record = NewLabelRecord(ptr);
    uint64_t firstWord = record[0];
    record[1] = 0;
    free(NewLabelBlockStart(ptr, firstWord));
}

bool IphoneNewLabelAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr || (reinterpret_cast<uintptr_t>(ptr) & (kRecordSize - 1)) != 0)
        return false;
    return NewLabelRecordMatches(ptr);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    return NewLabelRecord(ptr)[0] >> 8;
}
