#include "Runtime/Mono/ChunkedTextBuffer.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

ChunkedTextBuffer::ChunkedTextBuffer(MemLabelId label, size_t chunkSize)
    : m_Label(label), m_ChunkSize(chunkSize > 0 ? chunkSize : kDefaultChunkSize), m_Chunks(label)
{
}

ChunkedTextBuffer::~ChunkedTextBuffer()
{
    for (char* chunk : m_Chunks)
        VELMO_FREE(m_Label, chunk);
}

ChunkedTextBuffer::Span ChunkedTextBuffer::NextSpan(size_t used, bool commit)
{
    if (commit)
    {
        const size_t room = m_Chunks.empty() ? 0 : m_ChunkSize - m_LastUsed;
        used = std::min(used, room);
        m_LastUsed += used;
        m_Size += used;
        return {nullptr, 0};
    }
    if (m_Chunks.empty() || m_LastUsed == m_ChunkSize)
    {
        m_Chunks.push_back(static_cast<char*>(VELMO_MALLOC(m_Label, m_ChunkSize)));
        m_LastUsed = 0;
    }
    return {m_Chunks.back() + m_LastUsed, m_ChunkSize - m_LastUsed};
}

void ChunkedTextBuffer::Append(const char* text, size_t length)
{
    while (length > 0)
    {
        const Span span = NextSpan(0, false);
        const size_t piece = std::min(span.size, length);
        std::memcpy(span.data, text, piece);
        NextSpan(piece, true);
        text += piece;
        length -= piece;
    }
}

void ChunkedTextBuffer::AppendCString(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return;
    // Copies until the span is full (then the next span) or the text ends, committing each span's bytes.
    Span span = NextSpan(0, false);
    size_t written = 0;
    for (; *text != '\0'; ++text)
    {
        if (written == span.size)
        {
            NextSpan(written, true);
            span = NextSpan(0, false);
            written = 0;
        }
        span.data[written++] = *text;
    }
    NextSpan(written, true);
}

core::string ChunkedTextBuffer::ToString() const
{
    core::string text(kMemString);
    text.reserve(m_Size);
    for (size_t i = 0; i < m_Chunks.size(); ++i)
        text.append(m_Chunks[i], i + 1 < m_Chunks.size() ? m_ChunkSize : m_LastUsed);
    return text;
}
