#pragma once
// Byte swapping of one stored value of 1, 2, 4 or 8 bytes (8-byte values swap as one value).
#include <cstdint>
#include <cstring>

template <class T> inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "a primitive value");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t bits;
        memcpy(&bits, &value, 2);
        bits = __builtin_bswap16(bits);
        memcpy(&value, &bits, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        bits = __builtin_bswap32(bits);
        memcpy(&value, &bits, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t bits;
        memcpy(&bits, &value, 8);
        bits = __builtin_bswap64(bits);
        memcpy(&value, &bits, 8);
    }
}
