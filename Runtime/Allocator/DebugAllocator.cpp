#include "Runtime/Allocator/DebugAllocator.h"
#include <sys/mman.h>
#include <unistd.h>
#include <cstring>
#include "Runtime/Allocator/AllocationUtility.h"

namespace
{
struct DebugAllocationHeader
{
    uint64_t size;
    uint16_t offset;
    uint16_t slack;
    uint32_t magic;
};
static_assert(sizeof(DebugAllocationHeader) == 16);

// Where the probe page is requested: high in the free gap between the program's heap and the shared
// libraries. The kernel hands out mappings from the top down, so a hint just above its last mapping
// would always be taken and every attempt would land lower; from here on the growing hint keeps
// finding free space. When the kernel puts the probe elsewhere, its end is used all the same.
constexpr uintptr_t kDebugAllocatorProbeHint = uintptr_t(0x200000000000);

DebugAllocationHeader* DebugHeaderOf(const void* ptr)
{
    return reinterpret_cast<DebugAllocationHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) -
                                                    sizeof(DebugAllocationHeader));
}

// The 32 bits before a pointer that may belong to another allocator (all of them keep a header there).
VELMO_NO_SANITIZE_ADDRESS bool DebugMagicPrecedes(const void* ptr)
{
    uint32_t magic;
    memcpy(&magic, static_cast<const char*>(HideProvenance(ptr)) - sizeof(magic), sizeof(magic));
    return magic == DebugAllocator::kMagic;
}
}

DebugAllocator::DebugAllocator(const char* name, int guardMode)
    : BaseAllocator(name), m_GuardMode(guardMode), m_NextAddress(0)
{
    long pageSize = sysconf(_SC_PAGESIZE);
    m_PageSize = pageSize > 0 ? static_cast<size_t>(pageSize) : 4096;
    m_Granularity = m_PageSize;
    void* probe = mmap(reinterpret_cast<void*>(kDebugAllocatorProbeHint), m_PageSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        m_NextAddress = reinterpret_cast<uintptr_t>(probe) + m_PageSize;
        munmap(probe, m_PageSize);
    }
}

void* DebugAllocator::Allocate(size_t size, size_t alignment)
{
    size_t extra = alignment + 2 * m_PageSize + 15;
    if (size > SIZE_MAX - extra - m_PageSize)
        return nullptr;
    size_t length = AlignUpSize(size + extra, m_PageSize);
    // The header keeps offset and slack in 16 bits each; larger values could not be unmapped again.
    if (length - size > 0xFFFF)
        return nullptr;

    char* mapping = nullptr;
    for (int attempt = 0; attempt < kMaxMappingAttempts && mapping == nullptr; ++attempt)
    {
        size_t step = AlignUpSize(length + (m_PageSize << attempt) - m_PageSize, m_Granularity);
        uintptr_t hint = m_NextAddress.fetch_add(step, std::memory_order_relaxed);
        void* mapped = mmap(reinterpret_cast<void*>(hint), length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                            -1, 0);
        if (mapped == MAP_FAILED)
            continue;
        if (reinterpret_cast<uintptr_t>(mapped) + m_Granularity >= hint)
            mapping = static_cast<char*>(mapped);
        else
            munmap(mapped, length);
    }
    if (mapping == nullptr)
        return nullptr;

    char* guard = mapping + length - m_PageSize;
    if (m_GuardMode == 2)
    {
        mprotect(guard, m_PageSize, PROT_NONE);
        madvise(guard, m_PageSize, MADV_DONTNEED);
    }
    else if (m_GuardMode == 1)
    {
        mprotect(guard, m_PageSize, PROT_READ);
    }

    char* user = reinterpret_cast<char*>(AlignDownSize(reinterpret_cast<uintptr_t>(guard) - size, alignment));
    DebugAllocationHeader* header = DebugHeaderOf(user);
    header->size = size;
    header->offset = static_cast<uint16_t>(user - mapping);
    header->slack = static_cast<uint16_t>(length - size);
    header->magic = kMagic;

    Mutex::AutoLock lock(m_Mutex);
    RecordAllocationLocked(size, length, length - size);
    return user;
}

void* DebugAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    return ReallocateByMoving(*this, ptr, DebugHeaderOf(ptr)->size, size, alignment);
}

void DebugAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    DebugAllocationHeader header = *DebugHeaderOf(ptr);
    size_t length = header.size + header.slack;
    {
        Mutex::AutoLock lock(m_Mutex);
        RecordDeallocationLocked(header.size, length, header.slack);
    }
    munmap(static_cast<char*>(ptr) - header.offset, length);
}

bool DebugAllocator::Contains(const void* ptr) const
{
    return ptr != nullptr && DebugMagicPrecedes(ptr);
}

size_t DebugAllocator::GetPtrSize(const void* ptr) const
{
    return DebugHeaderOf(ptr)->size;
}
