#include "Runtime/Containers/CoreString.h"
#include <cstring>

namespace core
{
template <class TChar, class TStorage>
basic_string<TChar, TStorage>::basic_string(const basic_string& other, size_type position, size_type count)
    : TStorage(other.get_memory_label())
{
    size_type total = other.size();
    if (position > total)
        position = total;
    size_type available = total - position;
    TStorage::assign(other.data() + position, count < available ? count : available);
}

template <class TChar, class TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::assign(size_type count, TChar ch)
{
    if (TStorage::is_borrowed())
        TStorage::deallocate();
    TChar* text = TStorage::resize_uninitialized(count, false);
    for (size_type i = 0; i < count; ++i)
        text[i] = ch;
    return *this;
}

template <class TChar, class TStorage>
void basic_string<TChar, TStorage>::resize(size_type n, TChar fill)
{
    size_type oldSize = size();
    TChar* text = TStorage::resize_uninitialized(n, false);
    for (size_type i = oldSize; i < n; ++i)
        text[i] = fill;
}

template <class TChar, class TStorage>
void basic_string<TChar, TStorage>::shrink_to_fit()
{
    if (TStorage::owns_heap_block() && size() < capacity())
        TStorage::set_capacity(size());
}

template <class TChar, class TStorage>
void basic_string<TChar, TStorage>::clear()
{
    if (TStorage::is_borrowed())
    {
        TStorage::deallocate();
        return;
    }
    TStorage::resize_uninitialized(0, false);
}

template <class TChar, class TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::append(size_type count, TChar ch)
{
    if (count == 0)
        return *this;
    size_type oldSize = size();
    TChar* text = TStorage::resize_uninitialized(oldSize + count, true);
    for (size_type i = 0; i < count; ++i)
        text[oldSize + i] = ch;
    return *this;
}

template <class TChar, class TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::replace(size_type position, size_type count,
                                                                      const TChar* chars, size_type length)
{
    TChar* text = TStorage::make_writable();
    size_type oldSize = size();
    if (position > oldSize)
        position = oldSize;
    if (count > oldSize - position)
        count = oldSize - position;
    if (length != 0 && TStorage::range_inside_text(chars, 0))
    {
        // Our own characters would move under the copy: take them from a temporary copy.
        basic_string copy(chars, length, kMemTempAlloc);
        return replace(position, count, copy.data(), length);
    }

    size_type tail = oldSize - position - count;
    size_type newSize = oldSize - count + length;
    if (length > count)
    {
        text = TStorage::resize_uninitialized(newSize, true);
        memmove(text + position + length, text + position + count, tail * sizeof(TChar));
    }
    else
    {
        memmove(text + position + length, text + position + count, tail * sizeof(TChar));
        text = TStorage::resize_uninitialized(newSize, false);
    }
    if (length != 0)
        memcpy(text + position, chars, length * sizeof(TChar));
    return *this;
}

template <class TChar, class TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::insert(size_type position, const TChar* chars,
                                                                     size_type length)
{
    return replace(position, 0, chars, length);
}

template <class TChar, class TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::insert(size_type position, size_type count, TChar ch)
{
    if (count == 0)
        return *this;
    basic_string fill(count, ch, kMemTempAlloc);
    return replace(position, 0, fill.data(), count);
}

template <class TChar, class TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::erase(size_type position, size_type count)
{
    return replace(position, count, nullptr, 0);
}

template <class TChar, class TStorage>
typename basic_string<TChar, TStorage>::iterator basic_string<TChar, TStorage>::erase(const_iterator where)
{
    size_type index = static_cast<size_type>(where - TStorage::data());
    erase(index, 1);
    return TStorage::make_writable() + index;
}

template <class TChar, class TStorage>
typename basic_string<TChar, TStorage>::iterator basic_string<TChar, TStorage>::erase(const_iterator first,
                                                                                      const_iterator last)
{
    size_type index = static_cast<size_type>(first - TStorage::data());
    erase(index, static_cast<size_type>(last - first));
    return TStorage::make_writable() + index;
}

template class basic_string<char, StringStorageDefault<char>>;
} // namespace core
