#include "Runtime/Utilities/CityHash.h"
#include <utility>
#include "Runtime/Utilities/LittleEndianLoad.h"

namespace city_hash_detail
{
// Multipliers of the published algorithm.
constexpr uint64_t kCityK0 = 0xc3a5c85c97cb3127ULL;
constexpr uint64_t kCityK1 = 0xb492b66fbe98f273ULL;
constexpr uint64_t kCityK2 = 0x9ae16a3b2f90404fULL;
constexpr uint64_t kCityPairMul = 0x9ddfea08eb382d69ULL;

inline uint64_t CityRotate(uint64_t value, int shift)
{
    return shift == 0 ? value : ((value >> shift) | (value << (64 - shift)));
}

inline uint64_t CityShiftMix(uint64_t value)
{
    return value ^ (value >> 47);
}

inline uint64_t CityHashLen16(uint64_t u, uint64_t v, uint64_t mul)
{
    uint64_t a = (u ^ v) * mul;
    a ^= a >> 47;
    uint64_t b = (v ^ a) * mul;
    b ^= b >> 47;
    return b * mul;
}

// Folds a 128-bit value (low, high) into 64 bits.
inline uint64_t CityHashLen16(uint64_t low, uint64_t high)
{
    return CityHashLen16(low, high, kCityPairMul);
}

uint64_t CityHashLen0To16(const uint8_t* s, size_t length)
{
    if (length >= 8)
    {
        const uint64_t mul = kCityK2 + length * 2;
        const uint64_t a = LoadLittleEndian64(s) + kCityK2;
        const uint64_t b = LoadLittleEndian64(s + length - 8);
        const uint64_t c = CityRotate(b, 37) * mul + a;
        const uint64_t d = (CityRotate(a, 25) + b) * mul;
        return CityHashLen16(c, d, mul);
    }
    if (length >= 4)
    {
        const uint64_t mul = kCityK2 + length * 2;
        const uint64_t a = LoadLittleEndian32(s);
        return CityHashLen16(length + (a << 3), LoadLittleEndian32(s + length - 4), mul);
    }
    if (length > 0)
    {
        const uint8_t a = s[0];
        const uint8_t b = s[length >> 1];
        const uint8_t c = s[length - 1];
        const uint32_t y = static_cast<uint32_t>(a) + (static_cast<uint32_t>(b) << 8);
        const uint32_t z = static_cast<uint32_t>(length) + (static_cast<uint32_t>(c) << 2);
        return CityShiftMix(y * kCityK2 ^ z * kCityK0) * kCityK2;
    }
    return kCityK2;
}

uint64_t CityHashLen17To32(const uint8_t* s, size_t length)
{
    const uint64_t mul = kCityK2 + length * 2;
    const uint64_t a = LoadLittleEndian64(s) * kCityK1;
    const uint64_t b = LoadLittleEndian64(s + 8);
    const uint64_t c = LoadLittleEndian64(s + length - 8) * mul;
    const uint64_t d = LoadLittleEndian64(s + length - 16) * kCityK2;
    return CityHashLen16(CityRotate(a + b, 43) + CityRotate(c, 30) + d, a + CityRotate(b + kCityK2, 18) + c,
                         mul);
}

uint64_t CityHashLen33To64(const uint8_t* s, size_t length)
{
    const uint64_t mul = kCityK2 + length * 2;
    uint64_t a = LoadLittleEndian64(s) * kCityK2;
    uint64_t b = LoadLittleEndian64(s + 8);
    const uint64_t c = LoadLittleEndian64(s + length - 24);
    const uint64_t d = LoadLittleEndian64(s + length - 32);
    const uint64_t e = LoadLittleEndian64(s + 16) * kCityK2;
    const uint64_t f = LoadLittleEndian64(s + 24) * 9;
    const uint64_t g = LoadLittleEndian64(s + length - 8);
    const uint64_t h = LoadLittleEndian64(s + length - 16) * mul;
    const uint64_t u = CityRotate(a + g, 43) + (CityRotate(b, 30) + c) * 9;
    const uint64_t v = ((a + g) ^ d) + f + 1;
    const uint64_t w = __builtin_bswap64((u + v) * mul) + h;
    const uint64_t x = CityRotate(e + f, 42) + c;
    const uint64_t y = (__builtin_bswap64((v + w) * mul) + g) * mul;
    const uint64_t z = e + f + c;
    a = __builtin_bswap64((x + z) * mul + y) + b;
    b = CityShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

// A quick 16-byte hash of 32 bytes (four words) and two seeds.
inline std::pair<uint64_t, uint64_t> CityWeakHashLen32WithSeeds(const uint8_t* s, uint64_t a, uint64_t b)
{
    const uint64_t w = LoadLittleEndian64(s);
    const uint64_t x = LoadLittleEndian64(s + 8);
    const uint64_t y = LoadLittleEndian64(s + 16);
    const uint64_t z = LoadLittleEndian64(s + 24);
    a += w;
    b = CityRotate(b + a + z, 21);
    const uint64_t c = a;
    a += x;
    a += y;
    b += CityRotate(a, 44);
    return std::make_pair(a + z, b + c);
}
} // namespace city_hash_detail

uint64_t CityHash64(const void* bytes, size_t length)
{
    using namespace city_hash_detail;
    const uint8_t* s = static_cast<const uint8_t*>(bytes);
    if (length <= 16)
        return CityHashLen0To16(s, length);
    if (length <= 32)
        return CityHashLen17To32(s, length);
    if (length <= 64)
        return CityHashLen33To64(s, length);

    // Longer inputs: hash the last 64 bytes first, then every 64-byte chunk from the start, keeping
    // 56 bytes of state (v, w, x, y, z).
    uint64_t x = LoadLittleEndian64(s + length - 40);
    uint64_t y = LoadLittleEndian64(s + length - 16) + LoadLittleEndian64(s + length - 56);
    uint64_t z =
        CityHashLen16(LoadLittleEndian64(s + length - 48) + length, LoadLittleEndian64(s + length - 24));
    std::pair<uint64_t, uint64_t> v = CityWeakHashLen32WithSeeds(s + length - 64, length, z);
    std::pair<uint64_t, uint64_t> w = CityWeakHashLen32WithSeeds(s + length - 32, y + kCityK1, x);
    x = x * kCityK1 + LoadLittleEndian64(s);

    // The chunks cover the length rounded down to a multiple of 64 (a whole last chunk is included).
    size_t left = (length - 1) & ~static_cast<size_t>(63);
    do
    {
        x = CityRotate(x + y + v.first + LoadLittleEndian64(s + 8), 37) * kCityK1;
        y = CityRotate(y + v.second + LoadLittleEndian64(s + 48), 42) * kCityK1;
        x ^= w.second;
        y += v.first + LoadLittleEndian64(s + 40);
        z = CityRotate(z + w.first, 33) * kCityK1;
        v = CityWeakHashLen32WithSeeds(s, v.second * kCityK1, x + w.first);
        w = CityWeakHashLen32WithSeeds(s + 32, z + w.second, y + LoadLittleEndian64(s + 16));
        std::swap(z, x);
        s += 64;
        left -= 64;
    } while (left != 0);
    return CityHashLen16(CityHashLen16(v.first, w.first) + CityShiftMix(y) * kCityK1 + z,
                         CityHashLen16(v.second, w.second) + x);
}
