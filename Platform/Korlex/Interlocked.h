#pragma once
// System.Threading.Interlocked on fields of managed objects and statics: atomic read-modify-write of
// 32- and 64-bit integers, floating-point values and references, sequentially consistent.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
template <class T> inline constexpr bool kInterlockedType =
    std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_same_v<T, void*> ||
    (std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_pointer_t<T>>);

// The new value; the addition wraps around as the class library's does (atomic integer arithmetic is
// two's complement, and the new value is computed the same way).
template <class I> I InterlockedAdd(I& location, I value)
{
    static_assert(std::is_same_v<I, int32_t> || std::is_same_v<I, int64_t>);
    using U = std::make_unsigned_t<I>;
    const I old = std::atomic_ref<I>(location).fetch_add(value);
    return static_cast<I>(static_cast<U>(old) + static_cast<U>(value));
}

template <class I> I InterlockedIncrement(I& location)
{
    return InterlockedAdd(location, I{1});
}

template <class I> I InterlockedDecrement(I& location)
{
    return InterlockedAdd(location, I{-1});
}

// The old value.
template <class T> T InterlockedExchange(T& location, T value)
{
    static_assert(kInterlockedType<T>);
    return std::atomic_ref<T>(location).exchange(value);
}

// Stores value when the location holds comparand (floating-point values compare by their bits); the old
// value either way.
template <class T> T InterlockedCompareExchange(T& location, T value, T comparand)
{
    static_assert(kInterlockedType<T>);
    std::atomic_ref<T>(location).compare_exchange_strong(comparand, value);
    return comparand;
}

// A 64-bit read that is never torn.
inline int64_t InterlockedRead(const int64_t& location)
{
    return std::atomic_ref<int64_t>(const_cast<int64_t&>(location)).load();
}
} // namespace Korlex
