#pragma once
// Scalar helpers and constants shared by the engine's math types. Value code only: nothing here
// allocates, locks or logs.
#include <cmath>
#include <cstdint>
#include <cstring>

inline constexpr float kPI = 3.14159265358979323846f;
inline constexpr float kTwoPI = 2.0f * kPI;
inline constexpr float kDeg2Rad = kPI / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPI;
// Vectors and quaternions shorter than this are treated as degenerate by the safe normalisers.
inline constexpr float kNormalizeEpsilon = 0.00001f;
// Default tolerance of the approximate comparisons.
inline constexpr float kCompareEpsilon = 0.000001f;

inline float Abs(float v)
{
    return std::fabs(v);
}

inline float Sqr(float v)
{
    return v * v;
}

inline float FloatMin(float a, float b)
{
    return a < b ? a : b;
}

inline float FloatMax(float a, float b)
{
    return a > b ? a : b;
}

inline float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline float Clamp01(float v)
{
    return Clamp(v, 0.0f, 1.0f);
}

// a + (b - a)·t, t not clamped.
inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// |a - b| <= epsilon (absolute tolerance; a NaN never compares equal).
inline bool CompareApproximately(float a, float b, float epsilon = kCompareEpsilon)
{
    return std::fabs(a - b) <= epsilon;
}

inline bool IsFinite(float v)
{
    return std::isfinite(v);
}

inline uint32_t FloatAsBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

inline float BitsAsFloat(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}
