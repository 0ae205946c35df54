// The generator and noise tables below were produced once by Tests/GenerateReferenceTables.py, an
// independent Python computation of Marsaglia's xorshift128 with the seeding rule and of Ken
// Perlin's published improved-noise reference algorithm evaluated at z = 0.
#include <gtest/gtest.h>
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Random.h"

TEST(Random, SeedingRule)
{
    const Rand zero(0);
    EXPECT_EQ(0u, zero.x);
    EXPECT_EQ(1u, zero.y);
    EXPECT_EQ(1812433254u, zero.z);
    EXPECT_EQ(1900727103u, zero.w);
    // y = s·1812433253 + 1, z = s·88293849 + 1812433254, w = s·1790253981 + 1900727103 (mod 2³²).
    const uint32_t s = 0xDEADBEEFu;
    const Rand r(s);
    EXPECT_EQ(s * 1812433253u + 1u, r.y);
    EXPECT_EQ(s * 88293849u + 1812433254u, r.z);
    EXPECT_EQ(s * 1790253981u + 1900727103u, r.w);
}

TEST(Random, SequencesMatchReference)
{
    struct Case
    {
        uint32_t seed;
        uint32_t words[8];
    };
    const Case cases[] = {
        {0x00000000u, {0x714AC516u, 0x714AC336u, 0x215638C0u, 0x06621CE6u, 0x21270B49u, 0x06532F28u, 0x9653871Au, 0x80C03C1Au}},
        {0x00000001u, {0xDBFFF5AAu, 0x8BE31B0Au, 0xACD72A7Au, 0x883AF03Au, 0xAC4C1632u, 0x3FE473FAu, 0x2A750A86u, 0x759194D2u}},
        {0x0000002Au, {0xF3001C1Bu, 0xAE3578FAu, 0x6556926Bu, 0x9C365C9Bu, 0x6F256BC2u, 0x6AD23C74u, 0xBBC63E8Fu, 0x953A7FE8u}},
        {0x075BCD15u, {0x8CFB94F2u, 0xAA644A51u, 0xEAE4B203u, 0x316F37B7u, 0x6163696Cu, 0xE9DD91D3u, 0x26665241u, 0x6EFC0BB5u}},
        {0xFFFFFFFFu, {0x0695A888u, 0x56897250u, 0x1235AF23u, 0xB976FA78u, 0x120CD436u, 0x0F0A3FD5u, 0xB0F9C5A0u, 0xBE524CFDu}},
    };
    for (const Case& c : cases)
    {
        Rand r(c.seed);
        for (uint32_t expected : c.words)
            EXPECT_EQ(expected, r.Get()) << c.seed;
        // Reseeding restarts the sequence.
        r.InitState(c.seed);
        EXPECT_EQ(c.words[0], r.Get());
    }
}

TEST(Random, FloatsCoverZeroToOneInclusive)
{
    Rand r(7);
    const float expected[] = {0.490209877f, 0.675279677f, 0.695219219f, 0.331761867f, 0.535389483f, 0.65086025f};
    for (float e : expected)
        EXPECT_EQ(e, r.GetFloat());

    // With x = y = z = 0 the next word is w ^ (w >> 19), which sets the 23 low bits as wished.
    Rand edges(0);
    edges.x = edges.y = edges.z = 0;
    edges.w = 0;
    EXPECT_EQ(0.0f, edges.GetFloat());
    edges.x = edges.y = edges.z = 0;
    edges.w = 0x007FFFFFu ^ (0x007FFFFFu >> 19) ^ ((0x007FFFFFu >> 19) >> 19);
    ASSERT_EQ(0x007FFFFFu, edges.w ^ (edges.w >> 19));
    // 8388607 times the float nearest 1/8388607 is 1 - 2⁻⁴⁶, which rounds to 1.
    EXPECT_EQ(1.0f, edges.GetFloat());
}

TEST(Random, FourLanesInterleaveSeededGenerators)
{
    // Lane k is seeded with 1000 + 367·k.
    const uint32_t expected[3][4] = {
        {0x44A1FCBBu, 0x3E4BAEBCu, 0x3835D35Du, 0x31E78D61u},
        {0x3C3DEA5Cu, 0x170ECF2Bu, 0xE6F7921Eu, 0x7CBF577Eu},
        {0xC0099464u, 0xF0FCD7E0u, 0x4BA41D91u, 0xF6ADABD1u},
    };
    Rand4 r4(1000);
    // Word layout: x of lanes 0 to 3, then y, z and w.
    EXPECT_EQ(1000u + 367u * 2u, r4.m_Words[2]);
    EXPECT_EQ(Rand(1000 + 367 * 3).w, r4.m_Words[15]);
    for (const auto& row : expected)
    {
        uint32_t words[4];
        r4.Get(words);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(row[lane], words[lane]) << lane;
    }
    Rand4 floats(1000);
    float out[4];
    floats.GetFloat(out);
    EXPECT_EQ((float)(expected[0][1] & 0x7FFFFFu) * Rand::kToFloat, out[1]);
}

TEST(Random, GlobalGeneratorIsOneInstance)
{
    Rand& global = GetGlobalRand();
    EXPECT_EQ(&global, &GetGlobalRand());
    const Rand saved = global;
    global.InitState(42);
    EXPECT_EQ(0xF3001C1Bu, GetGlobalRand().Get());
    global = saved;
}

TEST(PerlinNoise, MatchesReferenceValues)
{
    struct Case
    {
        float x, y, value;
    };
    const Case cases[] = {
        {0.5f, 0.5f, -0.25f},
        {1.25f, 3.75f, -0.208957672f},
        {10.1000004f, 0.300000012f, -0.184005531f},
        {0.300000012f, 10.1000004f, 0.348963993f},
        {123.456001f, 78.9000015f, -0.213017488f},
        {255.5f, 255.5f, -0.625f},
        {256.25f, 1.5f, 0.508544922f},
        {3.14159012f, 2.71828008f, 0.216495418f},
        {0.00100000005f, 0.999000013f, 2.94707779e-09f},
        {47.7000008f, 12.1999998f, -0.0506420359f},
        {1000.375f, 0.625f, 0.418868337f},
        {5.5f, 7.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.value, PerlinNoise(c.x, c.y), 2e-5f) << c.x << ", " << c.y;
        // Coordinates are taken by absolute value.
        EXPECT_EQ(PerlinNoise(c.x, c.y), PerlinNoise(-c.x, -c.y));
        EXPECT_EQ(PerlinNoise(c.x, c.y), PerlinNoise(-c.x, c.y));
    }
}

TEST(PerlinNoise, ZeroAtIntegerCoordinates)
{
    for (int x = 0; x < 300; x += 7)
        for (int y = 0; y < 300; y += 11)
            EXPECT_EQ(0.0f, PerlinNoise((float)x, (float)y)) << x << ", " << y;
}
