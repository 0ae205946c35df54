#pragma once
// One thread's cursor into pages of a shared PageAllocator: bump allocation inside the current page,
// a new page when it is full.
#include <cstddef>
#include <cstdint>

class PageAllocator;

class PerThreadPageAllocator
{
public:
    // Starts with a page of PageAllocator::kDefaultPageSize bytes.
    explicit PerThreadPageAllocator(PageAllocator& owner);

    // Takes a fresh page of size bytes from the owner and starts filling it.
    void AcquireNewPage(size_t size);
    // size bytes at the given alignment (a power of two up to 64) from the current page, taking a
    // new page (at least as large as the request) when it does not fit; null when none can be had.
    void* Allocate(size_t size, size_t alignment);

    void* GetCurrentPage() const { return m_Page; }
    uint32_t GetUsedBytes() const { return m_UsedBytes; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    void* m_Page;
    uint32_t m_UsedBytes;
    uint32_t m_Capacity;
    PageAllocator& m_Owner;
};
