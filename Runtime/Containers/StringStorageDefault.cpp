#include "Runtime/Containers/StringStorageDefault.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

namespace core
{
namespace string_storage_detail
{
// memmove that accepts a null source for an empty range.
template <class TChar>
inline void MoveChars(TChar* destination, const TChar* source, size_t count)
{
    if (count != 0)
        memmove(destination, source, count * sizeof(TChar));
}
} // namespace string_storage_detail

template <class TChar>
bool StringStorageDefault<TChar>::range_inside_text(const TChar* chars, size_type length) const
{
    uintptr_t c = reinterpret_cast<uintptr_t>(chars);
    uintptr_t b = reinterpret_cast<uintptr_t>(data());
    uintptr_t e = b + m_size * sizeof(TChar);
    return c >= b && c < e && length <= (e - c) / sizeof(TChar);
}

template <class TChar>
TChar* StringStorageDefault<TChar>::allocate_block(size_type capacity) const
{
    return static_cast<TChar*>(MallocWithLabel(block_bytes(capacity), 16, m_label, kAllocateOptionNone,
                                               "", __LINE__));
}

template <class TChar>
void StringStorageDefault<TChar>::free_block(TChar* block) const
{
    FreeWithLabel(block, m_label);
}

template <class TChar>
void StringStorageDefault<TChar>::deallocate()
{
    if (owns_heap_block())
        free_block(m_data);
    m_data = nullptr;
    m_size = 0;
    m_inline[0] = TChar(0);
}

template <class TChar>
void StringStorageDefault<TChar>::copy_into_new_storage(const TChar* chars, size_type length, size_type capacity)
{
    if (capacity <= kInlineCapacity)
    {
        string_storage_detail::MoveChars(m_inline, chars, length);
        m_inline[length] = TChar(0);
        m_data = nullptr;
    }
    else
    {
        TChar* block = allocate_block(capacity);
        string_storage_detail::MoveChars(block, chars, length);
        block[length] = TChar(0);
        m_data = block;
        m_capacity = capacity;
    }
    m_size = length;
}

template <class TChar>
void StringStorageDefault<TChar>::set_capacity(size_type n)
{
    if (m_data == nullptr && n <= kInlineCapacity)
        return;
    // Text that does not fit the new capacity is cut (only a shrinking borrowed string asks for that).
    size_type keep = m_size < n ? m_size : n;
    if (owns_heap_block() && n > kInlineCapacity)
    {
        if (n != m_capacity)
        {
            m_data = static_cast<TChar*>(ReallocWithLabel(m_data, block_bytes(n), 16, m_label,
                                                          kAllocateOptionNone, "", __LINE__));
            m_capacity = n;
        }
        m_data[keep] = TChar(0);
        m_size = keep;
        return;
    }
    // Inline to heap, owned back to inline, or borrowed to storage of our own (the borrowed memory
    // is left alone).
    TChar* oldBlock = owns_heap_block() ? m_data : nullptr;
    copy_into_new_storage(data(), keep, n);
    if (oldBlock != nullptr)
        free_block(oldBlock);
}

template <class TChar>
void StringStorageDefault<TChar>::assign(const TChar* chars, size_type length)
{
    if (!is_borrowed())
    {
        TChar* text = writable_data();
        if (range_inside_text(chars, 0))
        {
            // A piece of our own text: move it to the front, no allocation.
            size_type available = m_size - static_cast<size_type>(chars - text);
            if (length > available)
                length = available;
            if (chars != text)
                string_storage_detail::MoveChars(text, chars, length);
            text[length] = TChar(0);
            m_size = length;
            return;
        }
        if (length <= capacity())
        {
            string_storage_detail::MoveChars(text, chars, length);
            text[length] = TChar(0);
            m_size = length;
            return;
        }
    }

    // New storage for the length: inline when it fits (only a borrowed string gets there), else a
    // block of exactly length + 1. The old block is freed after the copy, so a source in it stays readable.
    TChar* oldBlock = owns_heap_block() ? m_data : nullptr;
    copy_into_new_storage(chars, length, length);
    if (oldBlock != nullptr)
        free_block(oldBlock);
}

template <class TChar>
void StringStorageDefault<TChar>::assign_storage(const StringStorageDefault& other)
{
    if (&other == this)
        return;
    if (other.is_borrowed())
        assign_external(other.m_data, other.m_size);
    else
        assign(other.data(), other.m_size);
}

template <class TChar>
void StringStorageDefault<TChar>::move_storage(StringStorageDefault& other)
{
    if (&other == this)
        return;
    if (other.owns_heap_block() && other.m_label == m_label)
    {
        if (owns_heap_block())
            free_block(m_data);
        m_data = other.m_data;
        m_capacity = other.m_capacity;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_inline[0] = TChar(0);
        return;
    }
    assign_storage(other);
}

template <class TChar>
void StringStorageDefault<TChar>::assign_external(const TChar* chars, size_type length)
{
    deallocate();
    if (chars == nullptr)
        return; // a null pointer would read as the inline state: stay empty instead
    m_data = const_cast<TChar*>(chars);
    m_capacity = 0;
    m_size = length;
}

template <class TChar>
void StringStorageDefault<TChar>::reserve(size_type n)
{
    if (n >= capacity())
        set_capacity(n);
}

template <class TChar>
TChar* StringStorageDefault<TChar>::resize_uninitialized(size_type n, bool geometric)
{
    size_type current = capacity();
    if (current < n)
        set_capacity(geometric && n < current * 2 ? current * 2 : n);
    else if (is_borrowed())
        set_capacity(n); // the terminator must not be written into borrowed memory
    TChar* text = writable_data();
    m_size = n;
    text[n] = TChar(0);
    return text;
}

template <class TChar>
void StringStorageDefault<TChar>::append(const TChar* chars, size_type length)
{
    if (length == 0)
        return;
    size_type oldSize = m_size;
    const TChar* oldText = data();
    bool fromSelf = range_inside_text(chars, length);
    size_type offset = fromSelf ? static_cast<size_type>(chars - oldText) : 0;
    TChar* text = resize_uninitialized(oldSize + length, true);
    // The buffer may have moved: read our own characters at the same offset of the new one.
    const TChar* source = fromSelf ? text + offset : chars;
    string_storage_detail::MoveChars(text + oldSize, source, length);
}

template <class TChar>
TChar* StringStorageDefault<TChar>::make_writable()
{
    if (is_borrowed())
        set_capacity(m_size);
    return writable_data();
}

template <class TChar>
void StringStorageDefault<TChar>::set_memory_label(MemLabelId label)
{
    if (label == m_label)
        return;
    if (!owns_heap_block())
    {
        m_label = label;
        return;
    }
    TChar* old = m_data;
    MemLabelId oldLabel = m_label;
    m_label = label;
    TChar* block = allocate_block(m_capacity);
    string_storage_detail::MoveChars(block, old, m_size + 1);
    m_data = block;
    FreeWithLabel(old, oldLabel);
}

template <class TChar>
void StringStorageDefault<TChar>::swap_storage(StringStorageDefault& other)
{
    if (&other == this)
        return;
    if (m_label == other.m_label && owns_heap_block() && other.owns_heap_block())
    {
        TChar* d = m_data;
        size_type c = m_capacity;
        size_type s = m_size;
        m_data = other.m_data;
        m_capacity = other.m_capacity;
        m_size = other.m_size;
        other.m_data = d;
        other.m_capacity = c;
        other.m_size = s;
        return;
    }
    // Contents change places by copies; each string keeps its own label.
    StringStorageDefault temp(kMemTempAlloc);
    temp.assign_storage(*this);
    assign_storage(other);
    other.assign_storage(temp);
}

template class StringStorageDefault<char>;
} // namespace core
