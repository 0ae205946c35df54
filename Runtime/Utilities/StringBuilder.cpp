#include "Runtime/Utilities/StringBuilder.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

StringBuilder::StringBuilder(MemLabelId label, size_t chunkSize)
    : m_chunkSize(chunkSize != 0 ? chunkSize : 512), m_chunks(label)
{
}

StringBuilder::~StringBuilder()
{
    Clear();
}

void StringBuilder::Append(const char* text, size_t length)
{
    while (length > 0)
    {
        if (m_chunks.empty() || m_chunks.back().used == m_chunkSize)
        {
            char* block = static_cast<char*>(MallocWithLabel(m_chunkSize, 16, m_chunks.get_memory_label(),
                                                             kAllocateOptionNone, "", __LINE__));
            m_chunks.push_back(Chunk{block, 0});
        }
        Chunk& window = m_chunks.back();
        size_t room = m_chunkSize - window.used;
        size_t count = length < room ? length : room;
        memcpy(window.data + window.used, text, count);
        window.used += count;
        text += count;
        length -= count;
    }
}

size_t StringBuilder::GetLength() const
{
    return m_chunks.empty() ? 0 : (m_chunks.size() - 1) * m_chunkSize + m_chunks.back().used;
}

core::string StringBuilder::ToString() const
{
    core::string result(m_chunks.get_memory_label());
    result.reserve(GetLength());
    for (const Chunk& chunk : m_chunks)
        result.append(chunk.data, chunk.used);
    return result;
}

void StringBuilder::Clear()
{
    for (const Chunk& chunk : m_chunks)
        FreeWithLabel(chunk.data, m_chunks.get_memory_label());
    m_chunks.clear_dealloc();
}
