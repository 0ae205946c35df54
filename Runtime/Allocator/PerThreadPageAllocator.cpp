#include "Runtime/Allocator/PerThreadPageAllocator.h"
#include <cstdint>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/PageAllocator.h"

PerThreadPageAllocator::PerThreadPageAllocator(PageAllocator& owner)
    : m_Page(nullptr), m_UsedBytes(0), m_Capacity(0), m_Owner(owner)
{
    AcquireNewPage(PageAllocator::kDefaultPageSize);
}

void PerThreadPageAllocator::AcquireNewPage(size_t size)
{
    m_UsedBytes = 0;
    m_Page = m_Owner.AllocatePage(size);
    m_Capacity = m_Page != nullptr ? static_cast<uint32_t>(size) : 0;
}

void* PerThreadPageAllocator::Allocate(size_t size, size_t alignment)
{
    if (size > UINT32_MAX - PageAllocator::kPageAlignment)
        return nullptr;
    size_t offset = AlignUpSize(m_UsedBytes, alignment);
    if (m_Page == nullptr || offset + size > m_Capacity)
    {
        AcquireNewPage(size > PageAllocator::kDefaultPageSize ? size : PageAllocator::kDefaultPageSize);
        if (m_Page == nullptr)
            return nullptr;
        offset = 0;
    }
    m_UsedBytes = static_cast<uint32_t>(offset + size);
    VELMO_UNPOISON_MEMORY(static_cast<char*>(m_Page) + offset, size);
    return static_cast<char*>(m_Page) + offset;
}
