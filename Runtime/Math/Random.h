#pragma once
// The engine's random number generator: xorshift with 128 bits of state.
#include <cstdint>

class Rand
{
public:
    // The four state words, public so that the state can be saved and restored.
    uint32_t x, y, z, w;

    explicit Rand(uint32_t seed = 0) { InitState(seed); }

    // x = seed, and each further word the previous times 1812433253 plus 1 (modulo 2³²).
    void InitState(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Get() { return Step(x, y, z, w); }

    // 23 random bits scaled to [0, 1], both ends included.
    float GetFloat() { return ToFloat(Get()); }

    // One xorshift step of the state words (x, y, z, w); returns the new w.
    static uint32_t Step(uint32_t& x, uint32_t& y, uint32_t& z, uint32_t& w)
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // The low 23 bits of a word scaled to [0, 1].
    static float ToFloat(uint32_t word) { return (float)(word & 0x7FFFFFu) * kToFloat; }

    // The float nearest to 1/8388607 (bit pattern 0x34000001).
    static constexpr float kToFloat = 1.1920930376e-7f;
};

// Four generators interleaved word by word for vector code: x of lanes 0 to 3, then y, z and w.
class Rand4
{
public:
    uint32_t m_Words[16];

    explicit Rand4(uint32_t seed = 0) { InitState(seed); }

    // Lane k seeded with seed + 367·k by the Rand rule.
    void InitState(uint32_t seed);
    // The next word of each lane.
    void Get(uint32_t out[4]);
    // The next float of each lane, as Rand::GetFloat.
    void GetFloat(float out[4]);
};

// The process-wide generator, seeded with the calendar time in seconds on first use. Not locked:
// worker threads keep generators of their own.
Rand& GetGlobalRand();
