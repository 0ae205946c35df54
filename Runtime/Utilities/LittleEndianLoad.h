#pragma once
// Loads of little-endian words from any address (no alignment needed), as hash functions defined over
// little-endian words read their input.
#include <cstdint>
#include <cstring>

inline uint64_t LoadLittleEndian64(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof(value));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
}

inline uint32_t LoadLittleEndian32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap32(value);
#endif
    return value;
}
