#include "Runtime/Utilities/SpookyHash.h"
#include <cstring>
#include "Runtime/Utilities/LittleEndianLoad.h"

namespace spooky_hash_detail
{
inline uint64_t SpookyRot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// One 96-byte block into the twelve state words.
inline void SpookyMix(const uint8_t* block, uint64_t* s)
{
    uint64_t d[12];
    for (int i = 0; i < 12; ++i)
        d[i] = LoadLittleEndian64(block + 8 * i);
    // clang-format off
    s[0] += d[0];   s[2] ^= s[10];  s[11] ^= s[0];  s[0] = SpookyRot64(s[0], 11);   s[11] += s[1];
    s[1] += d[1];   s[3] ^= s[11];  s[0] ^= s[1];   s[1] = SpookyRot64(s[1], 32);   s[0] += s[2];
    s[2] += d[2];   s[4] ^= s[0];   s[1] ^= s[2];   s[2] = SpookyRot64(s[2], 43);   s[1] += s[3];
    s[3] += d[3];   s[5] ^= s[1];   s[2] ^= s[3];   s[3] = SpookyRot64(s[3], 31);   s[2] += s[4];
    s[4] += d[4];   s[6] ^= s[2];   s[3] ^= s[4];   s[4] = SpookyRot64(s[4], 17);   s[3] += s[5];
    s[5] += d[5];   s[7] ^= s[3];   s[4] ^= s[5];   s[5] = SpookyRot64(s[5], 28);   s[4] += s[6];
    s[6] += d[6];   s[8] ^= s[4];   s[5] ^= s[6];   s[6] = SpookyRot64(s[6], 39);   s[5] += s[7];
    s[7] += d[7];   s[9] ^= s[5];   s[6] ^= s[7];   s[7] = SpookyRot64(s[7], 57);   s[6] += s[8];
    s[8] += d[8];   s[10] ^= s[6];  s[7] ^= s[8];   s[8] = SpookyRot64(s[8], 55);   s[7] += s[9];
    s[9] += d[9];   s[11] ^= s[7];  s[8] ^= s[9];   s[9] = SpookyRot64(s[9], 54);   s[8] += s[10];
    s[10] += d[10]; s[0] ^= s[8];   s[9] ^= s[10];  s[10] = SpookyRot64(s[10], 22); s[9] += s[11];
    s[11] += d[11]; s[1] ^= s[9];   s[10] ^= s[11]; s[11] = SpookyRot64(s[11], 46); s[10] += s[0];
    // clang-format on
}

inline void SpookyEndPartial(uint64_t* h)
{
    // clang-format off
    h[11] += h[1]; h[2] ^= h[11];  h[1] = SpookyRot64(h[1], 44);
    h[0] += h[2];  h[3] ^= h[0];   h[2] = SpookyRot64(h[2], 15);
    h[1] += h[3];  h[4] ^= h[1];   h[3] = SpookyRot64(h[3], 34);
    h[2] += h[4];  h[5] ^= h[2];   h[4] = SpookyRot64(h[4], 21);
    h[3] += h[5];  h[6] ^= h[3];   h[5] = SpookyRot64(h[5], 38);
    h[4] += h[6];  h[7] ^= h[4];   h[6] = SpookyRot64(h[6], 33);
    h[5] += h[7];  h[8] ^= h[5];   h[7] = SpookyRot64(h[7], 10);
    h[6] += h[8];  h[9] ^= h[6];   h[8] = SpookyRot64(h[8], 13);
    h[7] += h[9];  h[10] ^= h[7];  h[9] = SpookyRot64(h[9], 38);
    h[8] += h[10]; h[11] ^= h[8];  h[10] = SpookyRot64(h[10], 53);
    h[9] += h[11]; h[0] ^= h[9];   h[11] = SpookyRot64(h[11], 42);
    h[10] += h[0]; h[1] ^= h[10];  h[0] = SpookyRot64(h[0], 54);
    // clang-format on
}

// The last (padded) block is added to the state, then three rounds of final mixing.
inline void SpookyEnd(const uint8_t* block, uint64_t* h)
{
    for (int i = 0; i < 12; ++i)
        h[i] += LoadLittleEndian64(block + 8 * i);
    SpookyEndPartial(h);
    SpookyEndPartial(h);
    SpookyEndPartial(h);
}

inline void SpookyShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    // clang-format off
    h2 = SpookyRot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = SpookyRot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = SpookyRot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = SpookyRot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = SpookyRot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = SpookyRot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = SpookyRot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = SpookyRot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = SpookyRot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = SpookyRot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = SpookyRot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = SpookyRot64(h1, 36); h1 += h2; h3 ^= h1;
    // clang-format on
}

inline void SpookyShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    // clang-format off
    h3 ^= h2; h2 = SpookyRot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = SpookyRot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = SpookyRot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = SpookyRot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = SpookyRot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = SpookyRot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = SpookyRot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = SpookyRot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = SpookyRot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = SpookyRot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = SpookyRot64(h0, 63); h1 += h0;
    // clang-format on
}
} // namespace spooky_hash_detail

void SpookyHash::Short(const uint8_t* p, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    using namespace spooky_hash_detail;
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConst;
    uint64_t d = kConst;

    if (length > 15)
    {
        // Every complete set of 32 bytes, then 16 more when at least 16 remain.
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += LoadLittleEndian64(p);
            d += LoadLittleEndian64(p + 8);
            SpookyShortMix(a, b, c, d);
            a += LoadLittleEndian64(p + 16);
            b += LoadLittleEndian64(p + 24);
        }
        if (remainder >= 16)
        {
            c += LoadLittleEndian64(p);
            d += LoadLittleEndian64(p + 8);
            SpookyShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0 to 15 bytes and the length.
    d += static_cast<uint64_t>(length) << 56;
    switch (remainder)
    {
    case 15:
        d += static_cast<uint64_t>(p[14]) << 48;
        [[fallthrough]];
    case 14:
        d += static_cast<uint64_t>(p[13]) << 40;
        [[fallthrough]];
    case 13:
        d += static_cast<uint64_t>(p[12]) << 32;
        [[fallthrough]];
    case 12:
        d += LoadLittleEndian32(p + 8);
        c += LoadLittleEndian64(p);
        break;
    case 11:
        d += static_cast<uint64_t>(p[10]) << 16;
        [[fallthrough]];
    case 10:
        d += static_cast<uint64_t>(p[9]) << 8;
        [[fallthrough]];
    case 9:
        d += static_cast<uint64_t>(p[8]);
        [[fallthrough]];
    case 8:
        c += LoadLittleEndian64(p);
        break;
    case 7:
        c += static_cast<uint64_t>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        c += static_cast<uint64_t>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        c += static_cast<uint64_t>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        c += LoadLittleEndian32(p);
        break;
    case 3:
        c += static_cast<uint64_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        c += static_cast<uint64_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        c += static_cast<uint64_t>(p[0]);
        break;
    case 0:
        c += kConst;
        d += kConst;
        break;
    }
    SpookyShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void SpookyHash::Hash128(const void* bytes, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    using namespace spooky_hash_detail;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (length < kShortLimit)
    {
        Short(p, length, hash1, hash2);
        return;
    }

    uint64_t h[kNumVars];
    h[0] = h[3] = h[6] = h[9] = *hash1;
    h[1] = h[4] = h[7] = h[10] = *hash2;
    h[2] = h[5] = h[8] = h[11] = kConst;

    // Every whole block.
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        SpookyMix(p, h);

    // The last partial block, zero-padded, its final byte holding the number of bytes it carries.
    const size_t remainder = length - static_cast<size_t>(end - static_cast<const uint8_t*>(bytes));
    uint8_t last[kBlockSize];
    std::memcpy(last, end, remainder);
    std::memset(last + remainder, 0, kBlockSize - remainder);
    last[kBlockSize - 1] = static_cast<uint8_t>(remainder);
    SpookyEnd(last, h);
    *hash1 = h[0];
    *hash2 = h[1];
}
