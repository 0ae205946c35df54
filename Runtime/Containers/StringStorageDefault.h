#pragma once
// Storage of the engine string: a data pointer, a 16-byte union of heap capacity / inline buffer, the
// size and the memory label. Three states follow from the pointer and the capacity:
//   inline   - m_data is null, the text sits in m_inline (at most 15 characters and the NUL);
//   owned    - m_data points to a heap block of m_capacity + 1 characters allocated under m_label;
//   borrowed - m_data points to memory somebody else owns (m_capacity is 0); it is never written or freed.
// Owned and inline text is always followed by a NUL at m_size.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

namespace core
{
template <class TChar>
class StringStorageDefault
{
public:
    typedef TChar value_type;
    typedef size_t size_type;

    static constexpr size_type kInlineBytes = 16;
    static constexpr size_type kInlineCapacity = kInlineBytes / sizeof(TChar) - 1;

    explicit StringStorageDefault(MemLabelId label = kMemString) : m_data(nullptr), m_size(0), m_label(label)
    {
        m_inline[0] = TChar(0);
    }
    ~StringStorageDefault() { deallocate(); }

    StringStorageDefault(const StringStorageDefault&) = delete;
    StringStorageDefault& operator=(const StringStorageDefault&) = delete;

    const TChar* data() const { return m_data != nullptr ? m_data : m_inline; }
    size_type size() const { return m_size; }
    // 15 inline, the block's capacity when owned, the size when borrowed.
    size_type capacity() const
    {
        if (m_data == nullptr)
            return kInlineCapacity;
        return m_capacity != 0 ? m_capacity : m_size;
    }
    MemLabelId get_memory_label() const { return m_label; }

    bool is_inline() const { return m_data == nullptr; }
    bool is_borrowed() const { return m_data != nullptr && m_capacity == 0; }
    bool owns_heap_block() const { return m_data != nullptr && m_capacity != 0; }

    // Replaces the text. Characters from inside the string's own text are moved in place.
    void assign(const TChar* chars, size_type length);
    // Copy assignment: a borrowed source is adopted by pointer, anything else is copied.
    void assign_storage(const StringStorageDefault& other);
    // Takes over an owned block of a source with the same label; otherwise copies as assign_storage.
    void move_storage(StringStorageDefault& other);
    // Frees an owned block and refers to the given characters without copying them.
    void assign_external(const TChar* chars, size_type length);
    // Grows the capacity to n when n is at least the current capacity.
    void reserve(size_type n);
    // Sets the size to n, growing first (doubling when geometric and enough); new characters are
    // left unset. Returns the (writable) characters.
    TChar* resize_uninitialized(size_type n, bool geometric);
    void append(const TChar* chars, size_type length);
    // Gives a borrowed string storage of its own; returns the writable characters.
    TChar* make_writable();
    // Frees an owned block; the string becomes inline and empty.
    void deallocate();
    // Moves an owned block to another label (reallocating under it).
    void set_memory_label(MemLabelId label);
    // Exchanges buffers when both own heap blocks of the same label, otherwise copies through a temporary.
    void swap_storage(StringStorageDefault& other);

protected:
    // True when chars points at one of the string's characters and [chars, chars + length) stays
    // inside the text (length 0 tests the pointer alone).
    bool range_inside_text(const TChar* chars, size_type length) const;
    TChar* writable_data() { return m_data != nullptr ? m_data : m_inline; }
    void set_capacity(size_type n);
    // Copies the characters into new storage of the capacity (inline when it fits) and makes it the
    // string's storage. A previous heap block is the caller's to free: the source may lie in it.
    void copy_into_new_storage(const TChar* chars, size_type length, size_type capacity);
    // Bytes of a block for capacity characters and the NUL; SIZE_MAX (refused by the memory manager
    // as an overflow) when that does not fit in size_t.
    static size_type block_bytes(size_type capacity)
    {
        return capacity >= SIZE_MAX / sizeof(TChar) ? SIZE_MAX : (capacity + 1) * sizeof(TChar);
    }
    TChar* allocate_block(size_type capacity) const;
    void free_block(TChar* block) const;

    TChar* m_data;
    union
    {
        size_type m_capacity;
        TChar m_inline[kInlineBytes / sizeof(TChar)];
    };
    size_type m_size;
    MemLabelId m_label;
};

extern template class StringStorageDefault<char>;
} // namespace core
