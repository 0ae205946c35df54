#include "Runtime/Math/AnimationCurveUtility.h"
#include <algorithm>

namespace AnimationCurveUtilityDetail
{
// InterpolateKey: how far outside the segment (in segment lengths) a time may lie and still be
// interpolated, the shortest segment whose slope is computed, and the slope given to shorter ones.
constexpr float kInterpolateOutside = 0.00001f;
constexpr float kMinSlopeSegmentLength = 1.7453293e-7f;
constexpr float kSteepSlope = 5729578.0f;
// Neighbours closer in time than this give a slope of 0 to the smoothing.
constexpr float kMinTangentTimeDelta = 0.00001f;
// MoveKey keeps the old time when the new one is this close to a neighbour's.
constexpr float kMoveKeySnap = 0.00001f;
// ExtractRange takes a source key as an end key when it is this close to the end time.
constexpr float kExtractKeyTolerance = 0.001f;
// MergeComponent takes a key time as lying on a key when it is this close.
constexpr float kMergeTimeTolerance = 2e-6f;

// (b.value - a.value) / (b.time - a.time) per component.
template <class T>
T KeySlope(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b)
{
    typedef CurveValueTraits<T> Traits;
    const float dt = b.time - a.time;
    T slope;
    for (int c = 0; c < Traits::kComponents; ++c)
        Traits::Component(slope, c) = (Traits::Component(b.value, c) - Traits::Component(a.value, c)) / dt;
    return slope;
}

// KeySlope, or zero when the keys are (nearly) at the same time.
template <class T>
T GuardedKeySlope(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b)
{
    if (std::fabs(b.time - a.time) > kMinTangentTimeDelta)
        return KeySlope(a, b);
    return CurveValueTraits<T>::Zero();
}

// ((weight + 1)·0.5)·before + ((1 - weight)·0.5)·after per component.
template <class T>
T BlendSlopes(const T& before, const T& after, float weight)
{
    typedef CurveValueTraits<T> Traits;
    T result;
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        Traits::Component(result, c) = ((weight + 1.0f) * 0.5f) * Traits::Component(before, c) +
                                       ((1.0f - weight) * 0.5f) * Traits::Component(after, c);
    }
    return result;
}

// Sets both slopes of the key at index. Unlooped, the first and last keys take the slope towards
// their only neighbour; looped, the key before the first is key count - 2 and the key after the last
// is key 1 (time differences across the loop point taken as they are, not shifted by the loop length).
template <class T>
void SmoothKeyTangents(AnimationCurveTpl<T>& curve, int index, float weight, bool looped)
{
    curve.InvalidateCache();
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    T slope;
    if (!looped && index == 0)
    {
        slope = KeySlope(curve.GetKey(0), curve.GetKey(1));
    }
    else if (!looped && index == count - 1)
    {
        slope = KeySlope(curve.GetKey(index - 1), curve.GetKey(index));
    }
    else
    {
        const int before = index == 0 ? count - 2 : index - 1;
        const int after = index == count - 1 ? 1 : index + 1;
        slope = BlendSlopes(GuardedKeySlope(curve.GetKey(before), curve.GetKey(index)),
                            GuardedKeySlope(curve.GetKey(index), curve.GetKey(after)), weight);
    }
    KeyframeTpl<T>& key = curve.GetKey(index);
    key.inSlope = slope;
    key.outSlope = slope;
}

template <class T>
void MergeComponentInto(AnimationCurveTpl<T>& curve, const AnimationCurve& source, int component, float defaultValue)
{
    typedef CurveValueTraits<T> Traits;
    curve.InvalidateCache();
    if (component < 0 || component >= Traits::kComponents)
        return;
    if (component == 0)
    {
        const auto knownKind = [](int kind) { return kind >= 0 && kind <= kCurveWrapDefault ? kind : kCurveWrapClamp; };
        curve.SetPreInfinityInternal(knownKind(source.GetPreInfinityInternal()));
        curve.SetPostInfinityInternal(knownKind(source.GetPostInfinityInternal()));
    }

    if (curve.GetKeyCount() == 0)
    {
        for (int i = 0; i < source.GetKeyCount(); ++i)
        {
            const Keyframe& from = source.GetKey(i);
            KeyframeTpl<T> key;
            key.time = from.time;
            for (int c = 0; c < Traits::kComponents; ++c)
                Traits::Component(key.value, c) = defaultValue;
            Traits::Component(key.value, component) = from.value;
            Traits::Component(key.inSlope, component) = from.inSlope;
            Traits::Component(key.outSlope, component) = from.outSlope;
            curve.AddKey(key);
        }
        curve.SetRotationOrder(source.GetRotationOrder());
        curve.InvalidateCache();
        return;
    }

    // Keys of the vector curve at every time where the float curve has one.
    int hint = -1;
    for (int i = 0; i < source.GetKeyCount(); ++i)
    {
        const float time = source.GetKey(i).time;
        if (curve.GetKeyCount() >= 2 && curve.IsValid())
        {
            hint = curve.FindIndex(time, hint);
            const KeyframeTpl<T> lhs = curve.GetKey(hint);
            const KeyframeTpl<T> rhs = curve.GetKey(hint + 1);
            if (std::fabs(time - lhs.time) <= kMergeTimeTolerance || std::fabs(time - rhs.time) <= kMergeTimeTolerance)
                continue;
            curve.AddKey(InterpolateKey(lhs, rhs, time));
        }
        else
        {
            KeyframeTpl<T> copy = curve.GetKey(0);
            copy.time = time;
            curve.AddKey(copy);
        }
    }

    // The component of every vector key from the float curve at its time.
    const bool sourceHasSegments = source.GetKeyCount() >= 2 && source.IsValid();
    hint = -1;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        KeyframeTpl<T>& key = curve.GetKey(i);
        Keyframe from(key.time, 0.0f);
        if (sourceHasSegments)
        {
            hint = source.FindIndex(key.time, hint);
            const Keyframe& lhs = source.GetKey(hint);
            const Keyframe& rhs = source.GetKey(hint + 1);
            if (std::fabs(key.time - lhs.time) <= kMergeTimeTolerance)
                from = lhs;
            else if (std::fabs(key.time - rhs.time) <= kMergeTimeTolerance)
                from = rhs;
            else
                from = InterpolateKey(lhs, rhs, key.time);
        }
        else if (source.GetKeyCount() > 0)
        {
            from.value = source.GetKey(0).value;
        }
        Traits::Component(key.value, component) = from.value;
        Traits::Component(key.inSlope, component) = from.inSlope;
        Traits::Component(key.outSlope, component) = from.outSlope;
    }
    curve.InvalidateCache();
}
}

template <class T>
KeyframeTpl<T> InterpolateKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    using namespace AnimationCurveUtilityDetail;
    typedef CurveValueTraits<T> Traits;

    bool flat = true;
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        if (Traits::Component(lhs.value, c) != Traits::Component(rhs.value, c) ||
            Traits::Component(lhs.inSlope, c) != 0.0f || Traits::Component(lhs.outSlope, c) != 0.0f)
            flat = false;
    }
    if (flat)
        return KeyframeTpl<T>(time, lhs.value);

    const float dx = rhs.time - lhs.time;
    const float t = (time - lhs.time) / dx;
    if (t < -kInterpolateOutside)
        return KeyframeTpl<T>(time, lhs.value);
    if (t > 1.0f + kInterpolateOutside)
        return KeyframeTpl<T>(time, rhs.value);

    KeyframeTpl<T> key;
    key.time = time;
    const float t2 = t * t;
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        const float p0 = Traits::Component(lhs.value, c);
        const float p1 = Traits::Component(rhs.value, c);
        const float m0 = Traits::Component(lhs.outSlope, c) * dx;
        const float m1 = Traits::Component(rhs.inSlope, c) * dx;
        Traits::Component(key.value, c) = HermiteInterpolate(t, p0, m0, m1, p1);
        float slope = kSteepSlope;
        if (dx > kMinSlopeSegmentLength)
        {
            slope = ((6.0f * t - 6.0f * t2) * p1 + (3.0f * t2 - 2.0f * t) * m1 + (6.0f * t2 - 6.0f * t) * p0 +
                     (3.0f * t2 - 4.0f * t + 1.0f) * m0) /
                    dx;
        }
        Traits::Component(key.inSlope, c) = slope;
        Traits::Component(key.outSlope, c) = slope;
    }

    // Stepped components hold lhs's value (for quaternions, one of them holds the whole value).
    const float infinity = std::numeric_limits<float>::infinity();
    bool anyStepped = false;
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        if (!IsSteppedSlope(Traits::Component(lhs.outSlope, c)) && !IsSteppedSlope(Traits::Component(rhs.inSlope, c)))
            continue;
        anyStepped = true;
        Traits::Component(key.value, c) = Traits::Component(lhs.value, c);
        Traits::Component(key.inSlope, c) = infinity;
        Traits::Component(key.outSlope, c) = infinity;
    }
    if (Traits::kStepsWholeValue && anyStepped)
        key.value = lhs.value;
    return key;
}

void SmoothTangents(AnimationCurve& curve, int index, float weight)
{
    AnimationCurveUtilityDetail::SmoothKeyTangents(curve, index, weight, false);
}

void SmoothTangents(AnimationCurveQuat& curve, int index, float weight)
{
    AnimationCurveUtilityDetail::SmoothKeyTangents(curve, index, weight, false);
}

template <class T>
void SmoothTangentsLooped(AnimationCurveTpl<T>& curve, int index, float weight)
{
    AnimationCurveUtilityDetail::SmoothKeyTangents(curve, index, weight, true);
}

void SetLinearTangents(AnimationCurve& curve)
{
    for (int i = 0; i + 1 < curve.GetKeyCount(); ++i)
    {
        const float slope = AnimationCurveUtilityDetail::KeySlope(curve.GetKey(i), curve.GetKey(i + 1));
        curve.GetKey(i).outSlope = slope;
        curve.GetKey(i + 1).inSlope = slope;
    }
}

int AddKeySmoothTangents(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(Keyframe(time, value));
    if (index == -1)
        return -1;
    if (index > 0)
        SmoothTangents(curve, index - 1, 0.0f);
    SmoothTangents(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        SmoothTangents(curve, index + 1, 0.0f);
    return index;
}

int MoveKey(AnimationCurve& curve, int index, const Keyframe& key)
{
    using namespace AnimationCurveUtilityDetail;
    curve.InvalidateCache();
    if (index < 0 || index >= curve.GetKeyCount())
        return -1;
    const Keyframe original = curve.GetKey(index);
    curve.RemoveKeys(index, index + 1);

    Keyframe moved = key;
    const int segment = curve.FindIndex(moved.time);
    if (segment >= 0)
    {
        const int last = curve.GetKeyCount() - 1;
        const auto closeTo = [&](int i) {
            return std::fabs(curve.GetKey(std::min(i, last)).time - moved.time) <= kMoveKeySnap;
        };
        if ((segment >= 1 && closeTo(segment - 1)) || closeTo(segment) || closeTo(segment + 1) || closeTo(last))
            moved.time = original.time;
    }
    const int result = curve.AddKey(moved);
    // Refused (another key has exactly the new time): the key goes back where it was.
    if (result == -1)
        curve.AddKey(original);
    return result;
}

template <class T>
bool ExtractRange(const AnimationCurveTpl<T>& source, float start, float end, AnimationCurveTpl<T>& destination)
{
    using namespace AnimationCurveUtilityDetail;
    if (!source.IsValid() || std::isnan(start) || std::isnan(end))
        return false;
    const int count = source.GetKeyCount();
    const float f = Clamp(start, source.GetKey(0).time, source.GetKey(count - 1).time);
    const float e = Clamp(end, source.GetKey(0).time, source.GetKey(count - 1).time);
    int g = source.FindClosestKeyIndex(f);
    int h = source.FindClosestKeyIndex(e);
    if (std::fabs(f - e) <= kExtractKeyTolerance)
        return false;

    KeyframeTpl<T> firstKey, lastKey;
    if (std::fabs(f - source.GetKey(g).time) <= kExtractKeyTolerance)
    {
        firstKey = source.GetKey(g);
        ++g;
    }
    else
    {
        const int segment = source.FindIndex(f, -1);
        firstKey = InterpolateKey(source.GetKey(segment), source.GetKey(segment + 1), f);
        if (f > source.GetKey(g).time)
            ++g;
    }
    if (std::fabs(e - source.GetKey(h).time) <= kExtractKeyTolerance)
    {
        lastKey = source.GetKey(h);
    }
    else
    {
        const int segment = source.FindIndex(e, -1);
        lastKey = InterpolateKey(source.GetKey(segment), source.GetKey(segment + 1), e);
        if (e > source.GetKey(h).time)
            ++h;
    }

    dynamic_array<KeyframeTpl<T>> keys(destination.GetMemoryLabel());
    keys.reserve(h > g ? h - g + 2 : 2);
    keys.push_back(firstKey);
    for (int i = g; i < h; ++i)
        keys.push_back(source.GetKey(i));
    keys.push_back(lastKey);
    for (KeyframeTpl<T>& key : keys)
        key.time -= start;

    destination.Assign(keys.begin(), keys.end());
    return destination.IsValid();
}

template <class T>
void CloseLoop(AnimationCurveTpl<T>& curve, float loopTime)
{
    curve.InvalidateCache();
    if (!curve.IsValid())
        return;
    const KeyframeTpl<T> first = curve.GetKey(0);
    curve.AddKey(KeyframeTpl<T>(loopTime, first.value, first.outSlope, first.outSlope));
    SmoothTangentsLooped(curve, 0, 0.0f);
    SmoothTangentsLooped(curve, curve.GetKeyCount() - 1, 0.0f);
}

void MergeComponent(AnimationCurveVec3& curve, const AnimationCurve& source, int component, float defaultValue)
{
    AnimationCurveUtilityDetail::MergeComponentInto(curve, source, component, defaultValue);
}

void MergeComponent(AnimationCurveQuat& curve, const AnimationCurve& source, int component, float defaultValue)
{
    AnimationCurveUtilityDetail::MergeComponentInto(curve, source, component, defaultValue);
}

void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    curve.InvalidateCache();
    if (!curve.IsValid())
        return;
    const int count = curve.GetKeyCount();
    Quaternionf reference = curve.GetKey(count - 1).value;
    for (int i = 0; i < count; ++i)
    {
        Quaternionf& value = curve.GetKey(i).value;
        if (Dot(value, reference) < 0.0f)
            value = -value;
        reference = value;
    }
    for (int i = 0; i < count; ++i)
        SmoothTangents(curve, i, 0.0f);
}

void FixLastKeyContinuity(AnimationCurveQuat& curve)
{
    curve.InvalidateCache();
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    Quaternionf& last = curve.GetKey(count - 1).value;
    if (Dot(last, curve.GetKey(count - 2).value) < 0.0f)
        last = -last;
    SmoothTangentsLooped(curve, count - 1, 0.0f);
}

template KeyframeTpl<float> InterpolateKey(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
template KeyframeTpl<Vector3f> InterpolateKey(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, float);
template KeyframeTpl<Quaternionf> InterpolateKey(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&,
                                                  float);
template void SmoothTangentsLooped(AnimationCurve&, int, float);
template void SmoothTangentsLooped(AnimationCurveVec3&, int, float);
template void SmoothTangentsLooped(AnimationCurveQuat&, int, float);
template bool ExtractRange(const AnimationCurve&, float, float, AnimationCurve&);
template bool ExtractRange(const AnimationCurveVec3&, float, float, AnimationCurveVec3&);
template bool ExtractRange(const AnimationCurveQuat&, float, float, AnimationCurveQuat&);
template void CloseLoop(AnimationCurve&, float);
template void CloseLoop(AnimationCurveVec3&, float);
template void CloseLoop(AnimationCurveQuat&, float);
