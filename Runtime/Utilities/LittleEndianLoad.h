#pragma once
// Loads of little-endian words from any address (no alignment needed), as hash functions defined over
// little-endian words read their input.
#include <cstdint>
#include <cstring>

template <class T> inline T LoadLittleEndian(const uint8_t* p)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "32- or 64-bit words");
    T value;
    std::memcpy(&value, p, sizeof(value));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if constexpr (sizeof(T) == 8)
        value = __builtin_bswap64(value);
    else
        value = __builtin_bswap32(value);
#endif
    return value;
}

inline uint64_t LoadLittleEndian64(const uint8_t* p)
{
    return LoadLittleEndian<uint64_t>(p);
}

inline uint32_t LoadLittleEndian32(const uint8_t* p)
{
    return LoadLittleEndian<uint32_t>(p);
}
