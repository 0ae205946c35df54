// Half precision against arithmetic references: the value of every half pattern from its fields,
// and float-to-half rounding to the nearest half on the binary16 grid with exact halves rounded
// upwards in magnitude.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/Half.h"

namespace
{
double ReferenceHalfValue(uint16_t h)
{
    const int sign = h >> 15, exponent = (h >> 10) & 31, mantissa = h & 1023;
    double magnitude;
    if (exponent == 0)
        magnitude = std::ldexp((double)mantissa, -24);
    else if (exponent == 31)
        magnitude = mantissa == 0 ? HUGE_VAL : NAN;
    else
        magnitude = std::ldexp((double)(1024 + mantissa), exponent - 25);
    return sign ? -magnitude : magnitude;
}

// Rounds |f| to a multiple of the half spacing at its magnitude, exact halves upwards.
uint16_t ReferenceFloatToHalf(float f)
{
    const uint16_t sign = std::signbit(f) ? 0x8000 : 0;
    const double magnitude = std::fabs((double)f);
    if (std::isnan(f))
        return sign | 0x7E00;
    if (magnitude >= 65520.0)
        return sign | 0x7C00;
    int exponent = magnitude < std::ldexp(1.0, -14) ? -14 : std::ilogb(magnitude);
    const double spacing = std::ldexp(1.0, exponent - 10);
    const double steps = std::floor(magnitude / spacing + 0.5); // exact in double
    if (exponent == -14)
        return sign | (uint16_t)steps; // subnormal; 1024 steps carry into the smallest normal
    // steps is 1024 to 2048; 2048 carries into the next exponent.
    return sign | (uint16_t)(((exponent + 15) << 10) + ((int)steps - 1024));
}
}

TEST(Half, EveryHalfConvertsToItsExactValue)
{
    for (uint32_t h = 0; h <= 0xFFFF; ++h)
    {
        const float actual = HalfToFloat((Half)h);
        const double expected = ReferenceHalfValue((uint16_t)h);
        if (std::isnan(expected))
        {
            ASSERT_TRUE(std::isnan(actual)) << std::hex << h;
            ASSERT_EQ(h >> 15, FloatAsBits(actual) >> 31) << std::hex << h;
            // The payload survives the round trip; signalling NaNs come back quiet.
            ASSERT_EQ(h | 0x0200u, FloatToHalf(actual)) << std::hex << h;
            continue;
        }
        ASSERT_EQ(expected, (double)actual) << std::hex << h;
        ASSERT_EQ(std::signbit(expected), std::signbit(actual)) << std::hex << h;
        // Every finite half and infinity survives float and back.
        ASSERT_EQ(h, FloatToHalf(actual)) << std::hex << h;
    }
}

TEST(Half, NamedConversions)
{
    struct Case
    {
        float value;
        uint16_t expected;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},               // largest half
        {65519.99f, 0x7BFF},              // just below the midpoint to infinity
        {65520.0f, 0x7C00},               // the midpoint goes up to infinity
        {1e10f, 0x7C00},
        {-HUGE_VALF, 0xFC00},
        {std::ldexp(1.0f, -24), 0x0001},  // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0001},  // exactly half of it goes up
        {std::ldexp(1.0f, -26), 0x0000},
        {std::nextafter(std::ldexp(1.0f, -25), 0.0f), 0x0000},
        {std::ldexp(1.0f, -14), 0x0400},  // smallest normal
        {std::ldexp(1023.5f, -24), 0x0400}, // subnormal midpoint carries into the normals
        {1.0f + std::ldexp(1.0f, -11), 0x3C01}, // midpoint between 1 and the next half goes up
        {2.0f - std::ldexp(1.0f, -12), 0x4000}, // midpoint below 2 carries into the exponent
        {0.1f, 0x2E66},
        {-3.14159265f, 0xC248},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FloatToHalf(c.value)) << c.value;
    EXPECT_EQ(0x7E00, FloatToHalf(std::nanf("")) & 0x7E00);
    EXPECT_EQ(0x7C00, FloatToHalf(std::nanf("")) & 0x7C00);
    EXPECT_NE(0, FloatToHalf(std::nanf("")) & 0x03FF);
}

TEST(Half, EveryTieAndItsNeighboursRound)
{
    // The midpoint between each pair of neighbouring halves, and the floats on either side of it.
    for (uint32_t h = 0; h < 0x7BFF; ++h)
    {
        const float midpoint = (HalfToFloat((Half)h) + HalfToFloat((Half)(h + 1))) * 0.5f;
        ASSERT_EQ((double)midpoint, (ReferenceHalfValue((uint16_t)h) + ReferenceHalfValue((uint16_t)(h + 1))) / 2)
            << "midpoint not exact at " << std::hex << h;
        const float probes[3] = {std::nextafter(midpoint, 0.0f), midpoint, std::nextafter(midpoint, HUGE_VALF)};
        const uint16_t expected[3] = {(uint16_t)h, (uint16_t)(h + 1), (uint16_t)(h + 1)};
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_EQ(expected[k], ReferenceFloatToHalf(probes[k])) << std::hex << h << " " << k;
            ASSERT_EQ(expected[k], FloatToHalf(probes[k])) << std::hex << h << " " << k;
            ASSERT_EQ(0x8000 | expected[k], FloatToHalf(-probes[k])) << std::hex << h << " " << k;
        }
    }
}

TEST(Half, SampledFloatsMatchReference)
{
    // A stride through all float bit patterns covers every exponent with many mantissas.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 257)
    {
        const float f = BitsAsFloat((uint32_t)bits);
        if (std::isnan(f))
            continue;
        ASSERT_EQ(ReferenceFloatToHalf(f), FloatToHalf(f)) << std::hex << bits;
    }
}
