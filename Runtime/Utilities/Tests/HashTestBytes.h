#pragma once
// Deterministic test input of the hash tests, shared with the reference-table generator in Reference/:
// a 64-bit LCG, the top byte of each step.
#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<unsigned char> MakeHashTestBytes(size_t count)
{
    std::vector<unsigned char> bytes(count);
    uint64_t state = 0x853c49e6748fea9bULL;
    for (size_t i = 0; i < count; ++i)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        bytes[i] = static_cast<unsigned char>(state >> 56);
    }
    return bytes;
}
