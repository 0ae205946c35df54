#pragma once
// Hands out large labelled pages (usually 32 KiB) for per-frame scratch memory, up to 8192 pages,
// and frees them all at once. In the address-sanitizer build a fresh page is marked unaddressable,
// and its users unmark what they hand out. The page count is taken atomically, so any thread may ask for a page.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class PageAllocator
{
public:
    static constexpr uint32_t kMaxPages = 8192;
    static constexpr size_t kDefaultPageSize = 0x8000;
    static constexpr size_t kPageAlignment = 64;

    PageAllocator(MemLabelId label, const char* name);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // A page of size bytes (64-byte aligned) under the label; beyond kMaxPages the fatal
    // "%s Page Allocator out of memory. Maximum allowed memory: %s" is logged and null returned.
    void* AllocatePage(size_t size);
    void FreeAllPages();

    uint32_t GetPageCount() const;
    MemLabelId GetLabel() const { return m_Label; }
    const char* GetName() const { return m_Name; }

private:
    MemLabelId m_Label;
    const char* m_Name;
    std::atomic<uint32_t> m_PageCount;
    void* m_Pages[kMaxPages];
#if defined(VELMO_ASAN)
    // A page is marked unaddressable until its bytes are handed out (PerThreadPageAllocator); the marks
    // are lifted, by the size kept here, before it goes back to the label.
    size_t m_PageSizes[kMaxPages];
#endif
};
