#include "Runtime/Allocator/SmallBlockHeap.h"
#include <cstdlib>
#include <new>

namespace
{
// Slabs that still held live blocks when their heap's allocator went away.
std::atomic<SmallBlockSlab*> gRetiredSmallBlockSlabs{nullptr};
} // namespace

bool SmallBlockRegistry::Enter(SmallBlockSlab* slab)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(slab);
    std::atomic<Leaf*>& root = s_Roots[(address >> 32) & (kRootCount - 1)];
    Leaf* leaf = root.load(std::memory_order_acquire);
    if (leaf == nullptr)
    {
        // 512 KiB of zeroes: the system maps the pages only as entries are written.
        Leaf* fresh = static_cast<Leaf*>(calloc(kLeafCount, sizeof(Leaf)));
        if (fresh == nullptr)
            return false;
        if (root.compare_exchange_strong(leaf, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
            leaf = fresh;
        else
            free(fresh); // another thread entered one first
    }
    leaf[(address >> 16) & (kLeafCount - 1)].store(slab, std::memory_order_release);
    return true;
}

void SmallBlockRegistry::Remove(SmallBlockSlab* slab)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(slab);
    Leaf* leaf = s_Roots[(address >> 32) & (kRootCount - 1)].load(std::memory_order_acquire);
    if (leaf != nullptr)
        leaf[(address >> 16) & (kLeafCount - 1)].store(nullptr, std::memory_order_release);
}

char* SmallBlockHeap::TakeFreshBlock(unsigned classIndex)
{
    if (freshNext[classIndex] == freshEnd[classIndex])
    {
        void* storage = aligned_alloc(kSmallBlockSlabSize, kSmallBlockSlabSize);
        if (storage == nullptr)
            return nullptr;
        SmallBlockSlab* slab = new (storage) SmallBlockSlab();
        uint32_t stride = static_cast<uint32_t>(SmallBlockClassSize(classIndex) + kSmallBlockOverhead);
        uint32_t count = static_cast<uint32_t>((kSmallBlockSlabSize - kSmallBlockSlabHeaderSize) / stride);
        slab->heap = this;
        slab->classIndex = classIndex;
        slab->stride = stride;
        slab->reciprocal = static_cast<uint32_t>(((uint64_t(1) << 32) + stride - 1) / stride);
        slab->span = count * stride;
        if (!SmallBlockRegistry::Enter(slab))
        {
            free(storage);
            return nullptr;
        }
        char* first = static_cast<char*>(storage) + kSmallBlockFirstUserOffset;
#if defined(VELMO_ASAN)
        // Only the link and header words of a block stay readable until the block is handed out.
        for (uint32_t i = 0; i < count; ++i)
            VELMO_POISON_MEMORY(first + size_t(i) * stride, stride - kSmallBlockOverhead);
#endif
        slab->next = slabs;
        slabs = slab;
        freshNext[classIndex] = first;
        freshEnd[classIndex] = first + slab->span;
    }
    char* user = freshNext[classIndex];
    freshNext[classIndex] = user + (SmallBlockClassSize(classIndex) + kSmallBlockOverhead);
    return user;
}

void SmallBlockHeap::CollectRemoteFrees()
{
    if (remoteFreedCount.load(std::memory_order_relaxed) != 0)
    {
        int64_t bytes = remoteFreedBytes.exchange(0, std::memory_order_relaxed);
        int64_t count = remoteFreedCount.exchange(0, std::memory_order_relaxed);
        usedBytes.store(usedBytes.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
        allocationCount.store(allocationCount.load(std::memory_order_relaxed) - count,
                              std::memory_order_relaxed);
    }
    if (remoteFrees.load(std::memory_order_relaxed) == nullptr)
        return;
    char* user = remoteFrees.exchange(nullptr, std::memory_order_acquire);
    while (user != nullptr)
    {
        char* next = SmallBlockLoadLink(user);
        SmallBlockSlab* slab = reinterpret_cast<SmallBlockSlab*>(reinterpret_cast<uintptr_t>(user) &
                                                                 ~uintptr_t(kSmallBlockSlabSize - 1));
        SmallBlockStoreLink(user, freeList[slab->classIndex]);
        freeList[slab->classIndex] = user;
        user = next;
    }
}

void SmallBlockHeap::FreeRemote(SmallBlockSlab* slab, char* user, int64_t size)
{
    remoteFreedBytes.fetch_add(size, std::memory_order_relaxed);
    remoteFreedCount.fetch_add(1, std::memory_order_relaxed);
    PushRemote(slab, user);
}

void SmallBlockHeap::PushRemote(SmallBlockSlab* slab, char* user)
{
    SmallBlockStoreHeader(user, kSmallBlockFreeHeader);
    VELMO_POISON_MEMORY(user, slab->stride - kSmallBlockOverhead);
    char* head = remoteFrees.load(std::memory_order_relaxed);
    do
        SmallBlockStoreLink(user, head);
    while (
        !remoteFrees.compare_exchange_weak(head, user, std::memory_order_release, std::memory_order_relaxed));
}

bool SmallBlockHeap::HasLiveBlock(const SmallBlockSlab* slab) const
{
    const char* user = reinterpret_cast<const char*>(slab) + kSmallBlockFirstUserOffset;
    const char* end = user + slab->span;
    if (freshEnd[slab->classIndex] == end)
        end = freshNext[slab->classIndex]; // the class's newest slab: the rest was never handed out
    for (; user < end; user += slab->stride)
        if ((SmallBlockLoadHeader(user) & 1) == 0)
            return true;
    return false;
}

void SmallBlockHeap::ReleaseAll()
{
    while (SmallBlockSlab* slab = slabs)
    {
        slabs = slab->next;
        SmallBlockRegistry::Remove(slab);
        // Blocks still in use outlive the allocator, as its system-heap blocks do: their slab stays
        // (no longer owned by anyone) and only empty slabs go back to the system.
        if (HasLiveBlock(slab))
        {
            // Listed process-wide, so that the slab stays reachable (leak checkers) for the life of the
            // process.
            SmallBlockSlab* head = gRetiredSmallBlockSlabs.load(std::memory_order_relaxed);
            do
                slab->next = head;
            while (!gRetiredSmallBlockSlabs.compare_exchange_weak(head, slab, std::memory_order_release,
                                                                  std::memory_order_relaxed));
            continue;
        }
#if defined(VELMO_ASAN)
        VELMO_UNPOISON_MEMORY(slab, kSmallBlockSlabSize);
#endif
        free(slab);
    }
    for (unsigned i = 0; i < kSmallBlockClassCount; ++i)
        freeList[i] = freshNext[i] = freshEnd[i] = nullptr;
    usedBytes.store(0, std::memory_order_relaxed);
    allocationCount.store(0, std::memory_order_relaxed);
    limit.store(0, std::memory_order_relaxed);
    remoteFrees.store(nullptr, std::memory_order_relaxed);
    remoteFreedBytes.store(0, std::memory_order_relaxed);
    remoteFreedCount.store(0, std::memory_order_relaxed);
    set = nullptr;
}
