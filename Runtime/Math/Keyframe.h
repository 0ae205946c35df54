#pragma once
// Keys of the animation curves: a time, a value and the slopes that enter and leave the key, for
// float, Vector3f and Quaternionf values. The curves treat every value as a small fixed set of float
// components; CurveValueTraits gives that view and the stepped-segment rule of each value type.
#include <limits>
#include "Runtime/Math/Quaternion.h"

template <class T>
struct CurveValueTraits;

template <>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    // One stepped component holds the whole value (otherwise each component steps on its own).
    static constexpr bool kStepsWholeValue = false;
    static constexpr float Zero() { return 0.0f; }
    static float& Component(float& v, int) { return v; }
    static float Component(const float& v, int) { return v; }
};

template <>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr bool kStepsWholeValue = false;
    static constexpr Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static float& Component(Vector3f& v, int i) { return v[i]; }
    static float Component(const Vector3f& v, int i) { return v[i]; }
};

template <>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr bool kStepsWholeValue = true;
    static constexpr Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
    static float& Component(Quaternionf& v, int i) { return v[i]; }
    static float Component(const Quaternionf& v, int i) { return v[i]; }
};

template <class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    // Everything zero (a zero quaternion, not the identity).
    constexpr KeyframeTpl()
        : time(0.0f), value(CurveValueTraits<T>::Zero()), inSlope(CurveValueTraits<T>::Zero()),
          outSlope(CurveValueTraits<T>::Zero())
    {
    }
    // Both slopes 0.
    constexpr KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(CurveValueTraits<T>::Zero()), outSlope(CurveValueTraits<T>::Zero())
    {
    }
    constexpr KeyframeTpl(float inTime, const T& inValue, const T& inIn, const T& inOut)
        : time(inTime), value(inValue), inSlope(inIn), outSlope(inOut)
    {
    }

    bool operator==(const KeyframeTpl& k) const
    {
        return time == k.time && value == k.value && inSlope == k.inSlope && outSlope == k.outSlope;
    }
    bool operator!=(const KeyframeTpl& k) const { return !(*this == k); }
};

typedef KeyframeTpl<float> Keyframe;
typedef KeyframeTpl<Vector3f> KeyframeVec3;
typedef KeyframeTpl<Quaternionf> KeyframeQuat;

static_assert(sizeof(Keyframe) == 4 * sizeof(float), "Keyframe is four floats");
static_assert(sizeof(KeyframeVec3) == 10 * sizeof(float), "KeyframeVec3 is ten floats");
static_assert(sizeof(KeyframeQuat) == 13 * sizeof(float), "KeyframeQuat is thirteen floats");

// A slope of +infinity steps a segment: the segment holds its left key's value. Only +infinity counts.
inline bool IsSteppedSlope(float slope)
{
    return slope == std::numeric_limits<float>::infinity();
}

// The components of the segment lhs..rhs that hold lhs's value, bit c for component c. For
// quaternions one stepped component steps the whole segment.
template <class T>
unsigned SteppedComponents(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    typedef CurveValueTraits<T> Traits;
    unsigned stepped = 0;
    for (int c = 0; c < Traits::kComponents; ++c)
        if (IsSteppedSlope(Traits::Component(lhs.outSlope, c)) || IsSteppedSlope(Traits::Component(rhs.inSlope, c)))
            stepped |= 1u << c;
    if (Traits::kStepsWholeValue && stepped != 0)
        stepped = (1u << Traits::kComponents) - 1u;
    return stepped;
}

// The cubic Hermite value at parameter s in [0, 1] between p0 and p1 with the tangents m0 and m1
// already scaled by the segment length.
inline float HermiteInterpolate(float s, float p0, float m0, float m1, float p1)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h11 = s3 - s2;
    const float h01 = 3.0f * s2 - 2.0f * s3;
    return h10 * m0 + h00 * p0 + h11 * m1 + h01 * p1;
}
