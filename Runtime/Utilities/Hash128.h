#pragma once
// The engine's 128-bit hash value: 16 bytes, seen as two 64-bit or four 32-bit words, and its text form
// of 32 lowercase hex digits (the bytes in memory order).
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

struct Hash128
{
    union
    {
        uint8_t u8[16];
        uint32_t u32[4];
        uint64_t u64[2];
    } hashData;

    Hash128() { Reset(); }
    Hash128(uint64_t a, uint64_t b)
    {
        hashData.u64[0] = a;
        hashData.u64[1] = b;
    }
    Hash128(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        hashData.u32[0] = a;
        hashData.u32[1] = b;
        hashData.u32[2] = c;
        hashData.u32[3] = d;
    }

    // XOR of the four 32-bit words.
    uint32_t GetHash32() const
    {
        return hashData.u32[0] ^ hashData.u32[1] ^ hashData.u32[2] ^ hashData.u32[3];
    }
    void Reset()
    {
        hashData.u64[0] = 0;
        hashData.u64[1] = 0;
    }
    bool IsValid() const { return hashData.u64[0] != 0 || hashData.u64[1] != 0; }

    friend bool operator==(const Hash128& a, const Hash128& b)
    {
        return a.hashData.u64[0] == b.hashData.u64[0] && a.hashData.u64[1] == b.hashData.u64[1];
    }
    friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }
    friend bool operator<(const Hash128& a, const Hash128& b)
    {
        if (a.hashData.u64[0] != b.hashData.u64[0])
            return a.hashData.u64[0] < b.hashData.u64[0];
        return a.hashData.u64[1] < b.hashData.u64[1];
    }
};
static_assert(sizeof(Hash128) == 16, "Hash128 is 16 bytes");

// 32 lowercase hex digits, two per byte in memory order (label String).
core::string Hash128ToString(const Hash128& hash);
// The same for the hash whose four 32-bit words, in memory order, are the given integers.
core::string Hash128ToStringFromInts(int32_t a, int32_t b, int32_t c, int32_t d);
// Reads min(length / 2, 16) bytes from pairs of hex digits (high digit first; a character that is not
// a hex digit counts 0; an odd last character is ignored); bytes not read are 0.
Hash128 StringToHash128(const char* text, size_t length);
Hash128 StringToHash128(const core::string& text);
