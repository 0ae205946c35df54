#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/MathUtility.h"

namespace PerlinNoiseTables
{
// The permutation of the reference implementation of improved noise.
constexpr unsigned char kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// The permutation written twice, so that p[i + 1] needs no wrap.
struct DoubledPermutation
{
    int values[512];
};

constexpr DoubledPermutation MakeDoubledPermutation()
{
    DoubledPermutation p{};
    for (int i = 0; i < 512; ++i)
        p.values[i] = kPermutation[i & 255];
    return p;
}

constexpr DoubledPermutation kP = MakeDoubledPermutation();

inline float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float NoiseGradient(int hash, float a, float b)
{
    const int k = hash & 15;
    const float first = k < 8 ? a : b;
    const float second = k < 4 ? b : (k == 12 || k == 14 ? a : 0.0f);
    return ((hash & 1) ? -first : first) + ((hash & 2) ? -second : second);
}
}

float PerlinNoise(float x, float y)
{
    using namespace PerlinNoiseTables;
    x = std::fabs(x);
    y = std::fabs(y);
    const int ix = (int)x;
    const int iy = (int)y;
    const float fx = FloatMin(x - (float)ix, 1.0f);
    const float fy = FloatMin(y - (float)iy, 1.0f);
    const float u = Fade(fx);
    const float v = Fade(fy);

    const int X = ix & 255;
    const int Y = iy & 255;
    const int* p = kP.values;
    const int A = p[X] + Y, B = p[X + 1] + Y;
    const int AA = p[A], AB = p[A + 1], BA = p[B], BB = p[B + 1];

    const float g1 = NoiseGradient(p[AA], fx, fy);
    const float g2 = NoiseGradient(p[BA], fx - 1.0f, fy);
    const float g3 = NoiseGradient(p[AB], fx, fy - 1.0f);
    const float g4 = NoiseGradient(p[BB], fx - 1.0f, fy - 1.0f);
    const float l1 = g1 + u * (g2 - g1);
    const float l2 = g3 + u * (g4 - g3);
    return l1 + v * (l2 - l1);
}
