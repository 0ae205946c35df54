#pragma once
// A growable text buffer made of fixed-size chunks allocated with a memory label: appending never moves
// what was written, so builders of long texts (event records, shader reflection text) pay no copies. It
// is written through a cursor that asks the buffer for the next writable span and commits how far it got.
// One writer owns a buffer; it is not thread-safe.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"

class ChunkedTextBuffer
{
  public:
    static constexpr size_t kDefaultChunkSize = 4096;

    struct Span
    {
        char* data;
        size_t size;
    };

    explicit ChunkedTextBuffer(MemLabelId label = kMemString, size_t chunkSize = kDefaultChunkSize);
    ~ChunkedTextBuffer();
    ChunkedTextBuffer(const ChunkedTextBuffer&) = delete;
    ChunkedTextBuffer& operator=(const ChunkedTextBuffer&) = delete;

    // The free room of the last chunk (a new chunk when it is full); with `commit`, `used` bytes of the span
    // handed out last become part of the text and the span returned is empty.
    Span NextSpan(size_t used, bool commit);
    // Appends a counted text; AppendCString the bytes of a NUL-terminated text without the NUL (nothing for
    // null or the empty text).
    void Append(const char* text, size_t length);
    void AppendCString(const char* text);

    size_t GetSize() const { return m_Size; }
    size_t GetChunkCount() const { return m_Chunks.size(); }
    core::string ToString() const;

  private:
    MemLabelId m_Label;
    size_t m_ChunkSize;
    size_t m_Size = 0;
    // Bytes written into the last chunk.
    size_t m_LastUsed = 0;
    dynamic_array<char*> m_Chunks;
};
