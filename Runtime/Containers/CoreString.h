#pragma once
// The engine string. Every instance carries the memory label its heap block is allocated under (68,
// "String", unless given). Text of up to 15 characters lives inside the object; a string may borrow
// memory that it neither writes nor frees (assign_external), and copies of a borrowed string borrow
// too. Mutable access (begin, end, data, operator[], front, back) first gives a borrowed string
// storage of its own. c_str() of a borrowed string is only terminated when the borrowed memory is.
#include <cstddef>
#include <iterator>
#include <string_view>
#include <type_traits>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/StringStorageDefault.h"

namespace core
{
template <class TChar, class TStorage = StringStorageDefault<TChar>>
class basic_string : private TStorage
{
public:
    typedef TChar value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef TChar& reference;
    typedef const TChar& const_reference;
    typedef TChar* pointer;
    typedef const TChar* const_pointer;
    typedef TChar* iterator;
    typedef const TChar* const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;
    typedef std::basic_string_view<TChar> view_type;

    static constexpr size_type npos = static_cast<size_type>(-1);

    // Text-like types (std::string, string_view) that are not C strings.
    template <class S>
    static constexpr bool kIsTextLike = std::is_convertible_v<const S&, view_type> &&
                                        !std::is_convertible_v<const S&, const TChar*> &&
                                        !std::is_same_v<std::remove_cvref_t<S>, basic_string>;

    basic_string() : TStorage(kMemString) {}
    explicit basic_string(MemLabelId label) : TStorage(label) {}
    basic_string(const TChar* text, MemLabelId label = kMemString) : TStorage(label) { assign(text); }
    basic_string(const TChar* chars, size_type length, MemLabelId label = kMemString) : TStorage(label)
    {
        TStorage::assign(chars, length);
    }
    basic_string(size_type count, TChar ch, MemLabelId label = kMemString) : TStorage(label) { assign(count, ch); }
    template <class S, std::enable_if_t<kIsTextLike<S>, int> = 0>
    explicit basic_string(const S& text, MemLabelId label = kMemString) : TStorage(label)
    {
        view_type v(text);
        TStorage::assign(v.data(), v.size());
    }
    basic_string(const basic_string& other) : TStorage(other.get_memory_label()) { TStorage::assign_storage(other); }
    basic_string(const basic_string& other, MemLabelId label) : TStorage(label) { TStorage::assign_storage(other); }
    // Copies min(count, other.size() - position) characters from position (none past the end).
    basic_string(const basic_string& other, size_type position, size_type count = npos);
    basic_string(basic_string&& other) noexcept : TStorage(other.get_memory_label()) { TStorage::move_storage(other); }

    basic_string& operator=(const basic_string& other)
    {
        TStorage::assign_storage(other);
        return *this;
    }
    basic_string& operator=(basic_string&& other) noexcept
    {
        TStorage::move_storage(other);
        return *this;
    }
    basic_string& operator=(const TChar* text) { return assign(text); }
    basic_string& operator=(TChar ch) { return assign(&ch, 1); }
    template <class S, std::enable_if_t<kIsTextLike<S>, int> = 0>
    basic_string& operator=(const S& text)
    {
        view_type v(text);
        return assign(v.data(), v.size());
    }

    basic_string& assign(const TChar* chars, size_type length)
    {
        TStorage::assign(chars, length);
        return *this;
    }
    basic_string& assign(const TChar* text) { return assign(text, text != nullptr ? view_type(text).size() : 0); }
    basic_string& assign(const basic_string& other)
    {
        TStorage::assign_storage(other);
        return *this;
    }
    basic_string& assign(view_type text) { return assign(text.data(), text.size()); }
    basic_string& assign(size_type count, TChar ch);
    // Refers to the characters without copying; nothing is written to or freed from them.
    basic_string& assign_external(const TChar* chars, size_type length)
    {
        TStorage::assign_external(chars, length);
        return *this;
    }
    basic_string& assign_external(const TChar* text)
    {
        return assign_external(text, text != nullptr ? view_type(text).size() : 0);
    }

    // Read access never copies.
    using TStorage::capacity;
    using TStorage::get_memory_label;
    using TStorage::is_borrowed;
    using TStorage::is_inline;
    using TStorage::owns_heap_block;
    using TStorage::set_memory_label;
    using TStorage::size;
    const TChar* c_str() const { return TStorage::data(); }
    const TChar* data() const { return TStorage::data(); }
    size_type length() const { return TStorage::size(); }
    bool empty() const { return TStorage::size() == 0; }
    view_type view() const { return view_type(TStorage::data(), TStorage::size()); }
    operator view_type() const { return view(); }

    const_iterator begin() const { return TStorage::data(); }
    const_iterator end() const { return TStorage::data() + TStorage::size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const TChar& operator[](size_type i) const { return TStorage::data()[i]; }
    const TChar& front() const { return TStorage::data()[0]; }
    const TChar& back() const { return TStorage::data()[TStorage::size() - 1]; }

    // Mutable access: a borrowed string first copies its characters into storage of its own.
    iterator begin() { return TStorage::make_writable(); }
    iterator end() { return TStorage::make_writable() + TStorage::size(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    TChar* data() { return TStorage::make_writable(); }
    TChar& operator[](size_type i) { return TStorage::make_writable()[i]; }
    TChar& front() { return TStorage::make_writable()[0]; }
    TChar& back() { return TStorage::make_writable()[TStorage::size() - 1]; }

    void reserve(size_type n) { TStorage::reserve(n); }
    // Sets the size without initialising new characters; returns the writable text.
    TChar* resize_uninitialized(size_type n, bool geometric = false)
    {
        return TStorage::resize_uninitialized(n, geometric);
    }
    void resize(size_type n, TChar fill = TChar(0));
    void shrink_to_fit();
    // Keeps the label; frees nothing (an owned block is kept for reuse).
    void clear();
    // Frees an owned block; the string becomes inline and empty.
    void clear_dealloc() { TStorage::deallocate(); }

    basic_string& append(const TChar* chars, size_type length)
    {
        TStorage::append(chars, length);
        return *this;
    }
    basic_string& append(const TChar* text) { return append(text, view_type(text).size()); }
    basic_string& append(const basic_string& other) { return append(other.data(), other.size()); }
    basic_string& append(view_type text) { return append(text.data(), text.size()); }
    basic_string& append(size_type count, TChar ch);
    basic_string& operator+=(const TChar* text) { return append(text); }
    basic_string& operator+=(const basic_string& other) { return append(other); }
    basic_string& operator+=(view_type text) { return append(text); }
    basic_string& operator+=(TChar ch) { return append(&ch, 1); }
    void push_back(TChar ch) { append(&ch, 1); }
    void pop_back() { erase(TStorage::size() - 1, 1); }

    // Positions past the end are clamped to the end.
    basic_string& insert(size_type position, const TChar* chars, size_type length);
    basic_string& insert(size_type position, view_type text) { return insert(position, text.data(), text.size()); }
    basic_string& insert(size_type position, size_type count, TChar ch);
    basic_string& erase(size_type position = 0, size_type count = npos);
    iterator erase(const_iterator where);
    iterator erase(const_iterator first, const_iterator last);
    basic_string& replace(size_type position, size_type count, const TChar* chars, size_type length);
    basic_string& replace(size_type position, size_type count, view_type text)
    {
        return replace(position, count, text.data(), text.size());
    }

    void swap(basic_string& other) { TStorage::swap_storage(other); }

    // A new string with this string's label; a position past the end gives an empty string.
    basic_string substr(size_type position = 0, size_type count = npos) const
    {
        return basic_string(*this, position, count);
    }

    size_type find(view_type text, size_type position = 0) const { return view().find(text, position); }
    size_type find(const TChar* chars, size_type position, size_type length) const
    {
        return view().find(chars, position, length);
    }
    size_type find(const TChar* text, size_type position = 0) const { return view().find(text, position); }
    size_type find(TChar ch, size_type position = 0) const { return view().find(ch, position); }
    size_type rfind(view_type text, size_type position = npos) const { return view().rfind(text, position); }
    size_type rfind(const TChar* text, size_type position = npos) const { return view().rfind(text, position); }
    size_type rfind(TChar ch, size_type position = npos) const { return view().rfind(ch, position); }
    size_type find_first_of(view_type set, size_type position = 0) const
    {
        return view().find_first_of(set, position);
    }
    size_type find_first_of(TChar ch, size_type position = 0) const { return view().find(ch, position); }
    size_type find_last_of(view_type set, size_type position = npos) const
    {
        return view().find_last_of(set, position);
    }
    size_type find_last_of(TChar ch, size_type position = npos) const { return view().rfind(ch, position); }
    size_type find_first_not_of(view_type set, size_type position = 0) const
    {
        return view().find_first_not_of(set, position);
    }
    size_type find_last_not_of(view_type set, size_type position = npos) const
    {
        return view().find_last_not_of(set, position);
    }
    bool starts_with(view_type prefix) const { return view().starts_with(prefix); }
    bool starts_with(TChar ch) const { return view().starts_with(ch); }
    bool ends_with(view_type suffix) const { return view().ends_with(suffix); }
    bool ends_with(TChar ch) const { return view().ends_with(ch); }
    bool contains(view_type text) const { return view().find(text) != npos; }
    bool contains(TChar ch) const { return view().find(ch) != npos; }

    // Byte order as unsigned values; a common prefix puts the shorter text first.
    int compare(view_type other) const { return view().compare(other); }
    int compare(const TChar* other) const { return view().compare(other); }
    int compare(size_type position, size_type count, view_type other) const
    {
        return view().substr(position < size() ? position : size(), count).compare(other);
    }

    // Equal when the sizes and the bytes are equal (std::string and string_view compare through the view).
    friend bool operator==(const basic_string& a, const basic_string& b) { return a.view() == b.view(); }
    friend bool operator==(const basic_string& a, const TChar* b) { return a.view() == view_type(b); }
    friend bool operator==(const basic_string& a, view_type b) { return a.view() == b; }
};

typedef basic_string<char, StringStorageDefault<char>> string;

namespace string_detail
{
template <class TChar, class TStorage>
basic_string<TChar, TStorage> Concatenate(MemLabelId label, std::basic_string_view<TChar> left,
                                          std::basic_string_view<TChar> right)
{
    basic_string<TChar, TStorage> result(label);
    result.reserve(left.size() + right.size());
    result.assign(left.data(), left.size());
    result.append(right.data(), right.size());
    return result;
}
} // namespace string_detail

// Concatenation: the result has the label of the engine-string operand (the left one for two strings).
template <class TChar, class TStorage>
basic_string<TChar, TStorage> operator+(const basic_string<TChar, TStorage>& left, const TChar* right)
{
    return string_detail::Concatenate<TChar, TStorage>(left.get_memory_label(), left, right);
}

template <class TChar, class TStorage>
basic_string<TChar, TStorage> operator+(const TChar* left, const basic_string<TChar, TStorage>& right)
{
    return string_detail::Concatenate<TChar, TStorage>(right.get_memory_label(), left, right);
}

template <class TChar, class TStorage>
basic_string<TChar, TStorage> operator+(const basic_string<TChar, TStorage>& left,
                                        const basic_string<TChar, TStorage>& right)
{
    return string_detail::Concatenate<TChar, TStorage>(left.get_memory_label(), left, right);
}

template <class TChar, class TStorage>
basic_string<TChar, TStorage> operator+(const basic_string<TChar, TStorage>& left, TChar right)
{
    return string_detail::Concatenate<TChar, TStorage>(left.get_memory_label(), left,
                                                       std::basic_string_view<TChar>(&right, 1));
}

template <class TChar, class TStorage>
basic_string<TChar, TStorage> operator+(const basic_string<TChar, TStorage>& left, std::basic_string_view<TChar> right)
{
    return string_detail::Concatenate<TChar, TStorage>(left.get_memory_label(), left, right);
}

// Lexicographic over unsigned bytes; on a common prefix the shorter string is less.
template <class TChar, class TStorage>
bool operator<(const basic_string<TChar, TStorage>& a, const basic_string<TChar, TStorage>& b)
{
    return a.view().compare(b.view()) < 0;
}
template <class TChar, class TStorage>
bool operator>(const basic_string<TChar, TStorage>& a, const basic_string<TChar, TStorage>& b)
{
    return b < a;
}
template <class TChar, class TStorage>
bool operator<=(const basic_string<TChar, TStorage>& a, const basic_string<TChar, TStorage>& b)
{
    return !(b < a);
}
template <class TChar, class TStorage>
bool operator>=(const basic_string<TChar, TStorage>& a, const basic_string<TChar, TStorage>& b)
{
    return !(a < b);
}

template <class TChar, class TStorage>
void swap(basic_string<TChar, TStorage>& a, basic_string<TChar, TStorage>& b)
{
    a.swap(b);
}

extern template class basic_string<char, StringStorageDefault<char>>;
} // namespace core

// Hashing for unordered containers: the same hash as the text's string_view.
template <class TChar, class TStorage>
struct std::hash<core::basic_string<TChar, TStorage>>
{
    size_t operator()(const core::basic_string<TChar, TStorage>& s) const noexcept
    {
        return std::hash<std::basic_string_view<TChar>>()(s.view());
    }
};
