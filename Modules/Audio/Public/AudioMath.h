#pragma once
// Small helpers shared by the audio module's sources.
#include <algorithm>
#include <cmath>
#include "Platform/Kits/Audio/AudioKit.h"
#include "Runtime/Math/Vector3.h"

// Clamped to [low, high]; NaN becomes low.
inline float AudioClamp(float value, float low, float high)
{
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

inline AudioKit::Vector ToKitVector(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}
