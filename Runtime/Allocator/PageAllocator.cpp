#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

PageAllocator::PageAllocator(MemLabelId label, const char* name) : m_Label(label), m_Name(name), m_PageCount(0), m_Pages()
{
}

PageAllocator::~PageAllocator()
{
    FreeAllPages();
}

void* PageAllocator::AllocatePage(size_t size)
{
    uint32_t index = m_PageCount.fetch_add(1, std::memory_order_relaxed);
    if (index < kMaxPages)
    {
        void* page = MallocWithLabel(size, kPageAlignment, m_Label, kAllocateOptionNone, "", __LINE__);
        m_Pages[index] = page;
#if defined(VELMO_ASAN)
        m_PageSizes[index] = page != nullptr ? size : 0;
        VELMO_POISON_MEMORY(page, m_PageSizes[index]);
#endif
        return page;
    }
    core::string message =
        FormatString("%s Page Allocator out of memory. Maximum allowed memory: %01.1f MB", m_Name,
                     double(kMaxPages) * double(kDefaultPageSize) / (1024.0 * 1024.0));
    LogEngineMessage(message.c_str(), 0, "", __LINE__, kLogModeFatal);
    return nullptr;
}

void PageAllocator::FreeAllPages()
{
    // Requests past the limit still counted up; only the first kMaxPages slots hold pages.
    uint32_t count = m_PageCount.load(std::memory_order_relaxed);
    if (count > kMaxPages)
        count = kMaxPages;
    for (uint32_t i = 0; i < count; ++i)
    {
#if defined(VELMO_ASAN)
        VELMO_UNPOISON_MEMORY(m_Pages[i], m_PageSizes[i]);
#endif
        FreeWithLabel(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0, std::memory_order_relaxed);
}

uint32_t PageAllocator::GetPageCount() const
{
    uint32_t count = m_PageCount.load(std::memory_order_relaxed);
    return count < kMaxPages ? count : kMaxPages;
}
