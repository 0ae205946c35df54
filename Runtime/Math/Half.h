#pragma once
// Half-precision (IEEE 754 binary16) conversions. Float to half goes through a 256-entry table
// indexed by the float's biased exponent and rounds to nearest with exact halves going upwards (in
// magnitude); NaN stays NaN. Half to float is exact.
#include "Runtime/Math/MathUtility.h"

typedef uint16_t Half;

// Entry e (the float's biased exponent): bits 0-15 twice the half bit pattern that the exponent
// stands for (one extra mantissa bit survives until the final halving), bits 16-23 the shift that
// brings the float's 23 mantissa bits to that position. Built at compile time, so it is ready
// before any conversion, static initialisers included.
struct FloatToHalfTable
{
    uint32_t m_Entries[256];

    static constexpr FloatToHalfTable Build()
    {
        FloatToHalfTable table{};
        for (int e = 0; e < 256; ++e)
        {
            const int exponent = e - 127;
            uint32_t base, shift;
            if (exponent < -25)
            {
                base = 0;
                shift = 24;
            }
            else if (exponent <= -15)
            {
                // Subnormal half: the doubled implicit bit, shifted into place.
                base = 1024u >> (-15 - exponent);
                shift = (uint32_t)(-2 - exponent);
            }
            else if (exponent <= 15)
            {
                base = (uint32_t)(exponent + 15) << 11;
                shift = 12;
            }
            else if (exponent <= 127)
            {
                base = 0xF800; // infinity, doubled
                shift = 24;
            }
            else
            {
                base = 0xF800; // infinity and NaN
                shift = 12;
            }
            table.m_Entries[e] = base | (shift << 16);
        }
        return table;
    }
};

inline constexpr FloatToHalfTable kFloatToHalfTable = FloatToHalfTable::Build();

inline Half FloatToHalf(float value)
{
    const uint32_t bits = FloatAsBits(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFFu && mantissa != 0)
        return (Half)(sign | 0x7E00u | (mantissa >> 13)); // quiet NaN keeping the payload's top bits
    const uint32_t entry = kFloatToHalfTable.m_Entries[exponent];
    const uint32_t doubled = ((entry & 0xFFFFu) | (mantissa >> ((entry >> 16) & 0xFFu))) + 1u;
    return (Half)(sign | (doubled >> 1));
}

inline float HalfToFloat(Half value)
{
    const uint32_t sign = (uint32_t)(value & 0x8000u) << 16;
    const uint32_t exponent = (value >> 10) & 0x1Fu;
    const uint32_t mantissa = value & 0x3FFu;
    if (exponent == 0)
    {
        // Zero or subnormal: mantissa·2⁻²⁴, exact in single precision.
        const float magnitude = (float)mantissa * 5.9604644775390625e-8f;
        return BitsAsFloat(sign | FloatAsBits(magnitude));
    }
    if (exponent == 31)
        return BitsAsFloat(sign | 0x7F800000u | (mantissa << 13));
    return BitsAsFloat(sign | ((exponent + 112u) << 23) | (mantissa << 13));
}
