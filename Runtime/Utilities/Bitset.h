#pragma once
// Bit sets as arrays of 32-bit words: bit i lives in word i / 32 at position i % 32.
#include <cstddef>
#include <cstdint>
#include <cstring>

// Words needed for the bits.
inline constexpr size_t BitsetWordCount(size_t bitCount)
{
    return (bitCount + 31) / 32;
}

// Zeroes the words that hold the bits.
inline void BitsetClear(size_t bitCount, uint32_t* words)
{
    std::memset(words, 0, BitsetWordCount(bitCount) * sizeof(uint32_t));
}

// Copies the words that hold the bits.
inline void BitsetCopy(size_t bitCount, uint32_t* target, const uint32_t* source)
{
    std::memcpy(target, source, BitsetWordCount(bitCount) * sizeof(uint32_t));
}

// Clears in the target every bit that is set in the source.
inline void BitsetAndNot(size_t bitCount, uint32_t* target, const uint32_t* source)
{
    const size_t count = BitsetWordCount(bitCount);
    for (size_t i = 0; i < count; ++i)
        target[i] &= ~source[i];
}

inline bool BitsetTest(const uint32_t* words, size_t bit)
{
    return (words[bit >> 5] >> (bit & 31)) & 1u;
}

inline void BitsetSetBit(uint32_t* words, size_t bit)
{
    words[bit >> 5] |= 1u << (bit & 31);
}

inline void BitsetClearBit(uint32_t* words, size_t bit)
{
    words[bit >> 5] &= ~(1u << (bit & 31));
}
