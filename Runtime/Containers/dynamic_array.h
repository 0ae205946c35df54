#pragma once
// The engine's growable array. Every array carries the memory label its buffer is allocated under
// (70, "DynamicArray", unless given) and allocates with the element alignment Align. The top bit of
// m_capacity marks a buffer the array borrows (assign_external): the array reads and writes it but
// never frees it, and the first growth copies the elements into a buffer of its own. Copies of an
// array (a borrowing one too) own their elements.
// Trivially copyable elements are moved with memcpy/realloc; other element types are constructed,
// moved and destroyed one by one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

template <class T, size_t Align = alignof(T)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T& reference;
    typedef const T& const_reference;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    static constexpr size_t kBorrowedBit = size_t(1) << (sizeof(size_t) * 8 - 1);
    static constexpr bool kTrivial = std::is_trivially_copyable_v<T>;

    dynamic_array() : m_data(nullptr), m_label(kMemDynamicArray), m_size(0), m_capacity(0) {}
    explicit dynamic_array(MemLabelId label) : m_data(nullptr), m_label(label), m_size(0), m_capacity(0) {}
    explicit dynamic_array(size_t count, MemLabelId label = kMemDynamicArray) : dynamic_array(label)
    {
        resize_initialized(count);
    }
    dynamic_array(size_t count, const T& value, MemLabelId label = kMemDynamicArray) : dynamic_array(label)
    {
        resize_initialized(count, value);
    }
    dynamic_array(std::initializer_list<T> values, MemLabelId label = kMemDynamicArray) : dynamic_array(label)
    {
        assign(values.begin(), values.end());
    }
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_label) { assign(other.begin(), other.end()); }
    dynamic_array(const dynamic_array& other, MemLabelId label) : dynamic_array(label)
    {
        assign(other.begin(), other.end());
    }
    dynamic_array(dynamic_array&& other) noexcept
        : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    ~dynamic_array() { clear_dealloc(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (&other != this)
            assign(other.begin(), other.end());
        return *this;
    }
    // Takes the buffer over when the labels match (or the source borrows); otherwise moves the elements.
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (&other == this)
            return *this;
        if (other.m_label == m_label || !other.owns_data())
        {
            clear_dealloc();
            m_data = other.m_data;
            m_size = other.m_size;
            m_capacity = other.m_capacity;
            other.m_data = nullptr;
            other.m_size = 0;
            other.m_capacity = 0;
            return *this;
        }
        clear();
        reserve(other.m_size);
        for (size_t i = 0; i < other.m_size; ++i)
            new (m_data + i) T(std::move(other.m_data[i]));
        m_size = other.m_size;
        other.clear_dealloc();
        return *this;
    }
    dynamic_array& operator=(std::initializer_list<T> values)
    {
        assign(values.begin(), values.end());
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity & ~kBorrowedBit; }
    // False while the buffer is borrowed.
    bool owns_data() const { return (m_capacity & kBorrowedBit) == 0; }
    MemLabelId get_memory_label() const { return m_label; }
    // Moves an owned buffer to the new label.
    void set_memory_label(MemLabelId label);

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    const_iterator cbegin() const { return m_data; }
    const_iterator cend() const { return m_data + m_size; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

    // Capacity becomes exactly n when it is smaller; a borrowed buffer is left alone and its m_size
    // elements are copied into a new owned one.
    void reserve(size_t n);
    // Sets the size, reserving exactly n when needed. New trivially copyable elements stay
    // uninitialised; other element types are default-constructed.
    void resize_uninitialized(size_t n);
    // Sets the size, reserving exactly n when needed; new elements are value-initialised (a type
    // constructible from a label gets the array's label).
    void resize_initialized(size_t n);
    void resize_initialized(size_t n, const T& value);
    void resize(size_t n) { resize_initialized(n); }
    void resize(size_t n, const T& value) { resize_initialized(n, value); }
    void shrink_to_fit();

    T& push_back(const T& value) { return emplace_back(value); }
    T& push_back(T&& value) { return emplace_back(std::move(value)); }
    template <class... Args>
    T& emplace_back(Args&&... args);
    void pop_back()
    {
        --m_size;
        m_data[m_size].~T();
    }

    iterator insert(const_iterator where, const T& value) { return insert(where, &value, &value + 1); }
    iterator insert(const_iterator where, size_t count, const T& value);
    template <class It, std::enable_if_t<!std::is_integral_v<It>, int> = 0>
    iterator insert(const_iterator where, It first, It last);
    template <class It, std::enable_if_t<!std::is_integral_v<It>, int> = 0>
    void append(It first, It last)
    {
        insert(end(), first, last);
    }
    void append(const T* values, size_t count) { insert(end(), values, values + count); }

    template <class It, std::enable_if_t<!std::is_integral_v<It>, int> = 0>
    void assign(It first, It last);
    // Frees an owned buffer and borrows [first, end) without copying it.
    void assign_external(T* first, T* end);

    iterator erase(const_iterator where) { return erase(where, where + 1); }
    iterator erase(const_iterator first, const_iterator last);
    // Removes one element by moving the last one into its place (order not kept).
    iterator erase_swap_back(const_iterator where);

    // Destroys the elements; the buffer stays.
    void clear()
    {
        destroy_range(m_data, m_size);
        m_size = 0;
    }
    // Destroys the elements and frees an owned buffer: data null, size and capacity 0.
    void clear_dealloc()
    {
        destroy_range(m_data, m_size);
        if (owns_data() && m_data != nullptr)
            FreeWithLabel(m_data, m_label);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    // Buffers change places when the labels match; otherwise the elements move and each array keeps
    // its label.
    void swap(dynamic_array& other);

    friend bool operator==(const dynamic_array& a, const dynamic_array& b)
    {
        if (a.m_size != b.m_size)
            return false;
        for (size_t i = 0; i < a.m_size; ++i)
            if (!(a.m_data[i] == b.m_data[i]))
                return false;
        return true;
    }

private:
    // Bytes of count elements. A count whose byte size does not fit in size_t asks for SIZE_MAX, which
    // the memory manager refuses as an overflow (a fatal error), rather than for a wrapped small block.
    static size_t byte_size(size_t count) { return count > SIZE_MAX / sizeof(T) ? SIZE_MAX : count * sizeof(T); }
    T* allocate(size_t count) const
    {
        return static_cast<T*>(MallocWithLabel(byte_size(count), Align, m_label, kAllocateOptionNone, "", __LINE__));
    }
    static void destroy_range(T* first, size_t count)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (size_t i = 0; i < count; ++i)
                first[i].~T();
    }
    void construct_default(T* where) const
    {
        if constexpr (std::is_constructible_v<T, MemLabelId>)
            new (where) T(m_label);
        else
            new (where) T();
    }
    bool points_inside(const T* p) const
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        uintptr_t b = reinterpret_cast<uintptr_t>(m_data);
        return m_data != nullptr && a >= b && a < b + m_size * sizeof(T);
    }
    void grow_for(size_t extra)
    {
        size_t needed = m_size + extra;
        size_t twice = capacity() * 2;
        if (needed > capacity())
            reserve(needed > twice ? needed : twice);
    }
    // Turns [first, last) into [middle, last) followed by [first, middle).
    static void rotate_range(T* first, T* middle, T* last)
    {
        reverse_range(first, middle);
        reverse_range(middle, last);
        reverse_range(first, last);
    }
    static void reverse_range(T* first, T* last)
    {
        using std::swap;
        while (first != last && first != --last)
        {
            swap(*first, *last);
            ++first;
        }
    }

    T* m_data;
    MemLabelId m_label;
    size_t m_size;
    size_t m_capacity;
};

template <class T, size_t Align>
void dynamic_array<T, Align>::reserve(size_t n)
{
    if (capacity() >= n)
        return;
    if (!owns_data())
    {
        // Borrowed buffers hold trivially copyable elements only (see assign_external).
        T* block = allocate(n);
        if (m_size != 0)
            memcpy(static_cast<void*>(block), m_data, m_size * sizeof(T));
        m_data = block;
    }
    else if constexpr (kTrivial)
    {
        m_data = static_cast<T*>(
            ReallocWithLabel(m_data, byte_size(n), Align, m_label, kAllocateOptionNone, "", __LINE__));
    }
    else
    {
        T* block = allocate(n);
        for (size_t i = 0; i < m_size; ++i)
        {
            new (block + i) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        if (m_data != nullptr)
            FreeWithLabel(m_data, m_label);
        m_data = block;
    }
    m_capacity = n;
}

template <class T, size_t Align>
void dynamic_array<T, Align>::set_memory_label(MemLabelId label)
{
    if (label == m_label)
        return;
    if (!owns_data() || m_data == nullptr)
    {
        m_label = label;
        return;
    }
    T* old = m_data;
    MemLabelId oldLabel = m_label;
    m_label = label;
    T* block = allocate(capacity());
    for (size_t i = 0; i < m_size; ++i)
    {
        new (block + i) T(std::move(old[i]));
        old[i].~T();
    }
    m_data = block;
    FreeWithLabel(old, oldLabel);
}

template <class T, size_t Align>
void dynamic_array<T, Align>::resize_uninitialized(size_t n)
{
    if constexpr (kTrivial)
    {
        if (n > capacity())
            reserve(n);
        m_size = n;
    }
    else
    {
        resize_initialized(n);
    }
}

template <class T, size_t Align>
void dynamic_array<T, Align>::resize_initialized(size_t n)
{
    if (n > capacity())
        reserve(n);
    if (n < m_size)
        destroy_range(m_data + n, m_size - n);
    for (size_t i = m_size; i < n; ++i)
        construct_default(m_data + i);
    m_size = n;
}

template <class T, size_t Align>
void dynamic_array<T, Align>::resize_initialized(size_t n, const T& value)
{
    if (n > m_size && points_inside(&value))
    {
        T copy(value);
        resize_initialized(n, copy);
        return;
    }
    if (n > capacity())
        reserve(n);
    if (n < m_size)
        destroy_range(m_data + n, m_size - n);
    for (size_t i = m_size; i < n; ++i)
        new (m_data + i) T(value);
    m_size = n;
}

template <class T, size_t Align>
void dynamic_array<T, Align>::shrink_to_fit()
{
    if (!owns_data() || capacity() == m_size)
        return;
    if (m_size == 0)
    {
        clear_dealloc();
        return;
    }
    dynamic_array fitted(m_label);
    fitted.reserve(m_size);
    for (size_t i = 0; i < m_size; ++i)
        new (fitted.m_data + i) T(std::move(m_data[i]));
    fitted.m_size = m_size;
    *this = std::move(fitted);
}

template <class T, size_t Align>
template <class... Args>
T& dynamic_array<T, Align>::emplace_back(Args&&... args)
{
    if (m_size == capacity())
    {
        // The arguments may refer to elements that growth moves: build the element first.
        T element(std::forward<Args>(args)...);
        reserve(capacity() == 0 ? 1 : capacity() * 2);
        new (m_data + m_size) T(std::move(element));
    }
    else
    {
        new (m_data + m_size) T(std::forward<Args>(args)...);
    }
    return m_data[m_size++];
}

template <class T, size_t Align>
template <class It, std::enable_if_t<!std::is_integral_v<It>, int>>
typename dynamic_array<T, Align>::iterator dynamic_array<T, Align>::insert(const_iterator where, It first, It last)
{
    size_t index = static_cast<size_t>(where - m_data);
    size_t count = static_cast<size_t>(std::distance(first, last));
    if (count == 0)
        return m_data + index;
    if constexpr (std::is_pointer_v<It>)
    {
        if (points_inside(first))
        {
            // Our own elements move while we insert: insert from a temporary copy.
            dynamic_array copy(kMemTempAlloc);
            copy.assign(first, last);
            return insert(m_data + index, copy.begin(), copy.end());
        }
    }
    grow_for(count);
    if constexpr (kTrivial && std::is_pointer_v<It>)
    {
        memmove(static_cast<void*>(m_data + index + count), m_data + index, (m_size - index) * sizeof(T));
        memcpy(static_cast<void*>(m_data + index), first, count * sizeof(T));
        m_size += count;
    }
    else
    {
        size_t oldSize = m_size;
        for (; first != last; ++first)
        {
            new (m_data + m_size) T(*first);
            ++m_size;
        }
        rotate_range(m_data + index, m_data + oldSize, m_data + m_size);
    }
    return m_data + index;
}

template <class T, size_t Align>
typename dynamic_array<T, Align>::iterator dynamic_array<T, Align>::insert(const_iterator where, size_t count,
                                                                           const T& value)
{
    size_t index = static_cast<size_t>(where - m_data);
    if (count == 0)
        return m_data + index;
    if (points_inside(&value))
    {
        T copy(value);
        return insert(m_data + index, count, copy);
    }
    grow_for(count);
    size_t oldSize = m_size;
    for (size_t i = 0; i < count; ++i)
    {
        new (m_data + m_size) T(value);
        ++m_size;
    }
    rotate_range(m_data + index, m_data + oldSize, m_data + m_size);
    return m_data + index;
}

template <class T, size_t Align>
template <class It, std::enable_if_t<!std::is_integral_v<It>, int>>
void dynamic_array<T, Align>::assign(It first, It last)
{
    if constexpr (std::is_pointer_v<It>)
    {
        if (points_inside(first))
        {
            dynamic_array copy(m_label);
            copy.assign(first, last);
            *this = std::move(copy);
            return;
        }
    }
    size_t count = static_cast<size_t>(std::distance(first, last));
    clear();
    if (count > capacity())
        reserve(count);
    if constexpr (kTrivial && std::is_pointer_v<It>)
    {
        if (count != 0)
            memcpy(static_cast<void*>(m_data), first, count * sizeof(T));
        m_size = count;
    }
    else
    {
        for (; first != last; ++first)
        {
            new (m_data + m_size) T(*first);
            ++m_size;
        }
    }
}

template <class T, size_t Align>
void dynamic_array<T, Align>::assign_external(T* first, T* end)
{
    static_assert(std::is_trivially_copyable_v<T>, "only trivially copyable elements can be borrowed");
    clear_dealloc();
    if (first == nullptr)
        return;
    m_data = first;
    m_size = static_cast<size_t>(end - first);
    m_capacity = m_size | kBorrowedBit;
}

template <class T, size_t Align>
typename dynamic_array<T, Align>::iterator dynamic_array<T, Align>::erase(const_iterator first, const_iterator last)
{
    size_t index = static_cast<size_t>(first - m_data);
    size_t count = static_cast<size_t>(last - first);
    if (count == 0)
        return m_data + index;
    if constexpr (kTrivial)
    {
        memmove(static_cast<void*>(m_data + index), m_data + index + count, (m_size - index - count) * sizeof(T));
    }
    else
    {
        for (size_t i = index; i + count < m_size; ++i)
            m_data[i] = std::move(m_data[i + count]);
        destroy_range(m_data + m_size - count, count);
    }
    m_size -= count;
    return m_data + index;
}

template <class T, size_t Align>
typename dynamic_array<T, Align>::iterator dynamic_array<T, Align>::erase_swap_back(const_iterator where)
{
    size_t index = static_cast<size_t>(where - m_data);
    if (index + 1 != m_size)
        m_data[index] = std::move(m_data[m_size - 1]);
    pop_back();
    return m_data + index;
}

template <class T, size_t Align>
void dynamic_array<T, Align>::swap(dynamic_array& other)
{
    if (&other == this)
        return;
    if (m_label == other.m_label)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return;
    }
    dynamic_array temp(kMemTempAlloc);
    temp = std::move(*this);
    *this = std::move(other);
    other = std::move(temp);
}
