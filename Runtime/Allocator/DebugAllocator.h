#pragma once
// Allocator for hunting memory errors ("debugallocator" on the command line): every allocation gets
// its own mapping that ends in a guard page, with the block placed right in front of it, and mapping
// addresses only grow, so overruns past a block and uses of freed blocks fault at once.
//   guard mode 0: no guard page protection; 1: read-only guard page; 2: inaccessible guard page.
// A 16-byte header precedes each block: size (64-bit), offset of the block in its mapping (16-bit),
// slack = mapping length - size (16-bit), magic 0xD09F00D (32-bit).
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class DebugAllocator : public BaseAllocator
{
public:
    static constexpr uint32_t kMagic = 0xD09F00D;
    static constexpr int kMaxMappingAttempts = 33;

    explicit DebugAllocator(const char* name = "ALLOC_DEBUG", int guardMode = 2);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    int GetGuardMode() const { return m_GuardMode; }
    void SetGuardMode(int guardMode) { m_GuardMode = guardMode; }
    size_t GetPageSize() const { return m_PageSize; }

private:
    size_t m_PageSize;
    size_t m_Granularity;
    int m_GuardMode;
    Mutex m_Mutex;
    std::atomic<uintptr_t> m_NextAddress;
};
