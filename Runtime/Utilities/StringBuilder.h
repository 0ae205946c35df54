#pragma once
// Builds long text from many pieces without moving what was already written: the text sits in
// chunks of a fixed size, joined only by ToString. Usual form: StringBuilder builder(kMemTempAlloc, 512).
#include <cstddef>
#include <string_view>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"

class StringBuilder
{
public:
    explicit StringBuilder(MemLabelId label = kMemTempAlloc, size_t chunkSize = 512);
    ~StringBuilder();
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;

    void Append(const char* text, size_t length);
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    void Append(char c) { Append(&c, 1); }
    StringBuilder& operator<<(std::string_view text)
    {
        Append(text);
        return *this;
    }

    // Characters appended so far.
    size_t GetLength() const;
    // All chunks in order, as a string with the builder's label.
    core::string ToString() const;
    // Frees every chunk; the builder starts over.
    void Clear();

private:
    // Every chunk holds m_chunkSize bytes; all but the last are full.
    struct Chunk
    {
        char* data;
        size_t used;
    };

    size_t m_chunkSize;
    dynamic_array<Chunk> m_chunks;
};
