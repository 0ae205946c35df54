#include "Modules/AI/Builder/BuildContext.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Nav
{

namespace
{
void* DefaultAlloc(size_t size, rcAllocHint)
{
    return std::malloc(size);
}

void DefaultFree(void* ptr)
{
    std::free(ptr);
}

std::atomic<rcAllocFunc> gAllocFunc{DefaultAlloc};
std::atomic<rcFreeFunc> gFreeFunc{DefaultFree};
} // namespace

void rcContext::log(int category, const char* format, ...)
{
    if (!m_logEnabled)
        return;
    char text[kBuildLogMaxText + 1];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (length < 0)
        length = 0;
    if (length > kBuildLogMaxText)
        length = kBuildLogMaxText;
    doLog(category, text, length);
}

void rcSetAllocHooks(rcAllocFunc allocFunc, rcFreeFunc freeFunc)
{
    gAllocFunc.store(allocFunc ? allocFunc : DefaultAlloc);
    gFreeFunc.store(freeFunc ? freeFunc : DefaultFree);
}

void* rcAllocBlock(size_t size, rcAllocHint hint)
{
    return gAllocFunc.load()(size, hint);
}

void rcFreeBlock(void* ptr)
{
    if (ptr)
        gFreeFunc.load()(ptr);
}

rcIntBuffer::rcIntBuffer(int capacity) : m_requested(capacity)
{
    if (capacity > 0)
    {
        m_data = rcAllocArray<int>(static_cast<size_t>(capacity), RC_ALLOC_TEMP);
        if (m_data)
            m_capacity = capacity;
    }
}

rcIntBuffer::~rcIntBuffer()
{
    release();
}

void rcIntBuffer::release()
{
    rcFreeBlock(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_requested = 0;
}

bool rcIntBuffer::resize(int n)
{
    if (n < 0)
        return false;
    if (n > m_capacity)
    {
        int64_t capacity = m_capacity == 0 ? n : m_capacity;
        while (capacity < n)
            capacity *= 2;
        if (capacity > INT32_MAX)
            capacity = n;
        int* data = rcAllocArray<int>(static_cast<size_t>(capacity), RC_ALLOC_TEMP);
        if (!data)
            return false;
        if (m_size > 0)
            std::memcpy(data, m_data, sizeof(int) * static_cast<size_t>(m_size));
        rcFreeBlock(m_data);
        m_data = data;
        m_capacity = static_cast<int>(capacity);
    }
    m_size = n;
    return true;
}

void rcIntBuffer::remove(int i)
{
    for (int k = i; k + 1 < m_size; ++k)
        m_data[k] = m_data[k + 1];
    --m_size;
}

bool rcIntBuffer::contains(int value) const
{
    for (int i = 0; i < m_size; ++i)
        if (m_data[i] == value)
            return true;
    return false;
}

} // namespace Nav
