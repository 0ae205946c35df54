#include "Runtime/Allocator/MemoryPool.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace memory_pool_detail
{
typedef dynamic_array<MemoryPool*> MemoryPoolList;

// The registered pools; the object and its storage use the pool label.
struct MemoryPoolRegistry
{
    MemoryPoolList pools{kMemPoolAlloc};
};

RuntimeStatic<MemoryPoolRegistry> gMemoryPoolRegistry(kMemPoolAlloc, 16, "MemoryPool", "RegisteredPools",
                                                      kRuntimeStaticCreateInInitialization, 0);

// The links live in free elements, which are marked unaddressable for the address sanitizer.
inline void* NextFreeElement(void* element)
{
    return LoadUnchecked<void*>(element);
}

inline void SetNextFreeElement(void* element, void* next)
{
    StoreUnchecked(element, next);
}
} // namespace memory_pool_detail

MemoryPool::MemoryPool(MemLabelId label, bool threadSafe, const char* name, int elementSize, int blockSize,
                       int alignment)
    : m_ElementSize(std::max(elementSize, 8)),
      m_BlockSize(
          static_cast<int32_t>((static_cast<int64_t>(std::max(blockSize, 0)) + 4095) & ~int64_t(4095))),
      m_ElementsPerBlock(0), m_Blocks(label), m_FreeHead(nullptr), m_AllowGrowth(true),
      m_Alignment(alignment), m_Label(label),
      m_MarkFreeElements(m_ElementSize % 8 == 0)
{
    m_ElementsPerBlock = m_BlockSize / m_ElementSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
    m_Blocks.clear_dealloc();
    // A destroyed pool leaves the registry, which would otherwise point at freed memory.
    if (memory_pool_detail::MemoryPoolRegistry* registry = memory_pool_detail::gMemoryPoolRegistry.Get())
    {
        memory_pool_detail::MemoryPoolList& pools = registry->pools;
        pools.erase(std::remove(pools.begin(), pools.end(), this), pools.end());
    }
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_ElementSize))
    {
        ErrorString(FormatString("requested larger amount than block size! requested: %d, blocksize: %d",
                                 static_cast<int>(size), m_ElementSize)
                        .c_str());
        return nullptr;
    }
    if (m_FreeHead == nullptr)
    {
        AddBlock();
        if (m_FreeHead == nullptr)
            return nullptr;
    }
    void* element = m_FreeHead;
    m_FreeHead = memory_pool_detail::NextFreeElement(element);
    if (m_MarkFreeElements)
        VELMO_UNPOISON_MEMORY(element, size);
    return element;
}

void MemoryPool::Deallocate(void* element)
{
    if (element == nullptr)
        return;
    if (m_MarkFreeElements)
        VELMO_POISON_MEMORY(element, static_cast<size_t>(m_ElementSize));
    memory_pool_detail::SetNextFreeElement(element, m_FreeHead);
    m_FreeHead = element;
}

void MemoryPool::DeallocateAll()
{
    for (void* block : m_Blocks)
    {
        VELMO_UNPOISON_MEMORY(block, static_cast<size_t>(m_BlockSize));
        FreeWithLabel(block, m_Label);
    }
    m_Blocks.clear();
    m_FreeHead = nullptr;
}

void MemoryPool::AddBlock()
{
    if (!m_AllowGrowth)
        return;
    if (m_ElementsPerBlock <= 0)
    {
        // An element larger than a block: no block could hold one.
        ErrorString(FormatString("memory pool element of %d bytes does not fit its %d-byte blocks",
                                 m_ElementSize, m_BlockSize)
                        .c_str());
        return;
    }
    char* block =
        static_cast<char*>(MallocWithLabel(static_cast<size_t>(m_BlockSize), static_cast<size_t>(m_Alignment),
                                           m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (block == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    m_Blocks.push_back(block);

    // Chain the elements in address order; the last one links to the previous head.
    const size_t elementSize = static_cast<size_t>(m_ElementSize);
    for (int32_t i = 0; i + 1 < m_ElementsPerBlock; ++i)
        memory_pool_detail::SetNextFreeElement(block + i * elementSize, block + (i + 1) * elementSize);
    memory_pool_detail::SetNextFreeElement(block + (m_ElementsPerBlock - 1) * elementSize, m_FreeHead);
    m_FreeHead = block;
    if (m_MarkFreeElements)
        VELMO_POISON_MEMORY(block, static_cast<size_t>(m_BlockSize));
}

void RegisterMemoryPool(MemoryPool* pool)
{
    memory_pool_detail::MemoryPoolRegistry* registry = memory_pool_detail::gMemoryPoolRegistry.Get();
    if (registry == nullptr || pool == nullptr)
        return;
    registry->pools.push_back(pool);
}

const dynamic_array<MemoryPool*>* GetRegisteredMemoryPools()
{
    memory_pool_detail::MemoryPoolRegistry* registry = memory_pool_detail::gMemoryPoolRegistry.Get();
    return registry != nullptr ? &registry->pools : nullptr;
}
