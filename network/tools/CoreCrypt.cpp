#include "network/tools/CoreCrypt.h"
#include "network/tools/GameTool.h"
#include <cstring>

namespace
{
// Our own constants of the cipher. Changing any of them changes every ciphered buffer, so data written
// with one set can only be read back with the same set.
//
// Table generator: x(n+1) = (kCoreCryptLcgMultiplier * x(n) + kCoreCryptLcgIncrement) mod
// kCoreCryptLcgModulus, starting from kCoreCryptLcgSeed; a prime modulus keeps the low 16 bits that the table
// takes well mixed.
const uint64_t kCoreCryptLcgSeed = 0x1D2C3B4Au;
const uint64_t kCoreCryptLcgMultiplier = 48271u;
const uint64_t kCoreCryptLcgIncrement = 11213u;
const uint64_t kCoreCryptLcgModulus = 2147483647u; // 2^31 - 1
// Word steps: accumulator start, multiplier (odd) and addend; key schedule shift and additive constant.
const uint32_t kCoreCryptAccumulatorStart = 0x6A09E667u;
const uint32_t kCoreCryptAccumulatorMultiplier = 0x2C1B3C6Du;
const uint32_t kCoreCryptAccumulatorAddend = 0x3C6EF35Fu;
const int kCoreCryptKeyShift = 11;
const uint32_t kCoreCryptKeyConstant = 0x9E3779B9u;

struct CoreCryptTable
{
    uint32_t rows[5][256];

    CoreCryptTable()
    {
        uint64_t x = kCoreCryptLcgSeed % kCoreCryptLcgModulus;
        auto next = [&x]()
        {
            x = (kCoreCryptLcgMultiplier * x + kCoreCryptLcgIncrement) % kCoreCryptLcgModulus;
            return static_cast<uint32_t>(x);
        };
        // Columns outer, rows inner: each entry takes two consecutive numbers, high half first.
        for (int column = 0; column < 256; ++column)
            for (int row = 0; row < 5; ++row)
            {
                uint32_t high = next() & 0xFFFFu;
                uint32_t low = next() & 0xFFFFu;
                rows[row][column] = high << 16 | low;
            }
    }
};

const CoreCryptTable& CoreCryptSharedTable()
{
    static const CoreCryptTable table; // built on the first encryption or decryption
    return table;
}

inline uint32_t CoreCryptNextKey(uint32_t key)
{
    return (key >> kCoreCryptKeyShift) | ((~key << (32 - kCoreCryptKeyShift)) + kCoreCryptKeyConstant);
}

template <bool kEncrypt> void CoreCryptRun(uint8_t* buffer, uint32_t length, uint32_t key)
{
    const uint32_t* row = CoreCryptSharedTable().rows[4];
    uint32_t accumulator = kCoreCryptAccumulatorStart;
    for (uint32_t offset = 0; length - offset >= 4; offset += 4)
    {
        uint32_t word;
        memcpy(&word, buffer + offset, 4);
        uint32_t t = row[key & 0xFFu];
        uint32_t mixed = word ^ (key + accumulator + t);
        uint32_t plain = kEncrypt ? word : mixed;
        memcpy(buffer + offset, &mixed, 4);
        accumulator =
            (accumulator + t) * kCoreCryptAccumulatorMultiplier + plain + kCoreCryptAccumulatorAddend;
        key = CoreCryptNextKey(key);
    }
}
} // namespace

void CoreCrypt::Encrypt(uint8_t* buffer, uint32_t length, uint32_t key)
{
    CoreCryptRun<true>(buffer, length, key);
}

void CoreCrypt::Decrypt(uint8_t* buffer, uint32_t length, uint32_t key)
{
    CoreCryptRun<false>(buffer, length, key);
}

extern "C" void qev_tool_encrypt(uint8_t* buffer, int32_t length, uint32_t key)
{
    if (GameTool::IsUsableBuffer(buffer, length, "qev_tool_encrypt"))
        CoreCrypt::Encrypt(buffer, static_cast<uint32_t>(length), key);
}

extern "C" void qev_tool_decrypt(uint8_t* buffer, int32_t length, uint32_t key)
{
    if (GameTool::IsUsableBuffer(buffer, length, "qev_tool_decrypt"))
        CoreCrypt::Decrypt(buffer, static_cast<uint32_t>(length), key);
}
