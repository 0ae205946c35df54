#pragma once
// Record types of the reference table that GenerateCurveAndColorReference.py computed independently
// of the engine's code, and the table itself.
#include <limits>
#include "Runtime/Math/Gradient.h"

namespace CurveAndColorReference
{
constexpr float kRefInf = std::numeric_limits<float>::infinity();

struct RefFloatKey
{
    float time, value, inSlope, outSlope;
};
// A float curve: stored wrap kinds and its slices of kRefFloatKeys and kRefFloatSamples.
struct RefFloatCurve
{
    const char* name;
    int preKind, postKind;
    int firstKey, keyCount;
    int firstSample, sampleCount;
};
// Expected Evaluate, EvaluateWithoutCache and EvaluateClamp at one time, in evaluation order.
struct RefFloatSample
{
    float time, evaluate, withoutCache, clamp;
};
struct RefVec3Key
{
    float time;
    float value[3], inSlope[3], outSlope[3];
};
struct RefVec3Sample
{
    float time;
    float value[3];
};
struct RefQuatKey
{
    float time;
    float value[4], inSlope[4], outSlope[4];
};
struct RefQuatSample
{
    float time;
    float value[4];
};
struct RefTangentKey
{
    float time, value;
};
// The slope SmoothTangents and SmoothTangentsLooped give key index with weight.
struct RefSmoothCase
{
    int index;
    float weight, smooth, smoothLooped;
};
struct RefLinearTangents
{
    float inSlope, outSlope;
};
struct RefInterpolateCase
{
    RefFloatKey lhs, rhs;
    float time, value, slope;
};
// A gradient from its slices of kRefGradientColorKeys and kRefGradientAlphaKeys, sampled at its slice
// of kRefGradientSamples; kRefBakedGradients holds its baked table at the same index.
struct RefGradient
{
    const char* name;
    int mode;
    int firstColorKey, colorKeyCount;
    int firstAlphaKey, alphaKeyCount;
    int firstSample, sampleCount;
};
struct RefGradientSample
{
    float time;
    float color[4];
    int bytes[4];
};
struct RefBakedGradient
{
    int count, paddedCount;
    float times[16];
    int colors[16][4];
    float inverseSteps[16];
};
struct RefGammaCase
{
    float value, gammaToLinear, linearToGamma;
};
struct RefToHSVCase
{
    float rgb[3];
    float h, s, v;
};
struct RefFromHSVCase
{
    float h, s, v;
    float hdr[3];
    float ldr[3];
};
struct RefByteCase
{
    float value;
    int rounded, truncated;
};
struct RefKelvinCase
{
    float kelvin;
    float rgb[3];
};

#include "Runtime/Math/Tests/CurveAndColorReference.inc"
}
