#include "Runtime/Math/AnimationCurve.h"
#include <algorithm>

namespace AnimationCurveDetail
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Shortest segment length the cache's cubic is built for.
constexpr float kMinCacheSegmentLength = 0.0001f;
// Length of the range before the first key that a clamp cache covers.
constexpr float kPreClampCacheLength = 1000.0f;

// first + (c - L·floor(c / L)) with c = time - first and L = last - first.
inline float RepeatTime(float time, float first, float last)
{
    const float length = last - first;
    const float c = time - first;
    return first + (c - length * std::floor(c / length));
}

inline float PingPongTime(float time, float first, float last)
{
    const float length = last - first;
    const float c = time - first;
    const float twice = 2.0f * length;
    const float folded = c - twice * std::floor(c / twice) - length;
    return first + (length - std::fabs(folded));
}

// The number of keys whose time is less than time (the index of the first key at or after it).
template <class Key>
int CountKeysBefore(const dynamic_array<Key>& keys, float time)
{
    const Key* at =
        std::lower_bound(keys.begin(), keys.end(), time, [](const Key& k, float t) { return k.time < t; });
    return (int)(at - keys.begin());
}

template <class T>
bool IsValueFinite(const T& v)
{
    typedef CurveValueTraits<T> Traits;
    for (int c = 0; c < Traits::kComponents; ++c)
        if (!IsFinite(Traits::Component(v, c)))
            return false;
    return true;
}
}

int CurveWrapModeToInternal(int publicMode)
{
    switch (publicMode)
    {
    case 0: return kCurveWrapDefault;
    case 2: return kCurveWrapRepeat;
    case 4: return kCurveWrapPingPong;
    default: return kCurveWrapClamp; // 1, 3 and anything unknown
    }
}

int CurveInternalToWrapMode(int storedKind)
{
    switch (storedKind)
    {
    case kCurveWrapPingPong: return 4;
    case kCurveWrapRepeat: return 2;
    case kCurveWrapDefault: return 0;
    default: return 8; // clamp and anything unknown
    }
}

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemLabelId label)
    : m_Curve(label), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp),
      m_RotationOrder(kDefaultRotationOrder)
{
}

template <class T>
T AnimationCurveTpl<T>::EvaluateCache(const Cache& cache, float time) const
{
    typedef CurveValueTraits<T> Traits;
    const float s = time - cache.time;
    T result;
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        const float a = Traits::Component(cache.coeff[0], c);
        const float b = Traits::Component(cache.coeff[1], c);
        const float k = Traits::Component(cache.coeff[2], c);
        const float d = Traits::Component(cache.coeff[3], c);
        Traits::Component(result, c) = d + s * (k + s * (b + s * a));
    }
    return result;
}

template <class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float start, float end, const T& value)
{
    cache.index = 0;
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = CurveValueTraits<T>::Zero();
    cache.coeff[3] = value;
}

template <class T>
T AnimationCurveTpl<T>::HoldFirstValue(Cache& cache, float time) const
{
    using namespace AnimationCurveDetail;
    // A finite start, so that a later -infinity misses the cache instead of giving NaN.
    SetConstantCache(cache, FloatMax(time - kPreClampCacheLength, -std::numeric_limits<float>::max()), m_Curve[0].time,
                     m_Curve[0].value);
    return m_Curve[0].value;
}

template <class T>
T AnimationCurveTpl<T>::HoldLastValue(Cache& cache) const
{
    // The value itself, not the cubic: at time +infinity s·0 would be NaN.
    const KeyframeType& lastKey = m_Curve[m_Curve.size() - 1];
    SetConstantCache(cache, lastKey.time, AnimationCurveDetail::kInfinity, lastKey.value);
    return lastKey.value;
}

template <class T>
T AnimationCurveTpl<T>::Evaluate(float time, Cache* cache) const
    requires std::is_same_v<T, float>
{
    using namespace AnimationCurveDetail;
    Cache& c = cache != nullptr ? *cache : m_EvaluationCache;
    const int count = (int)m_Curve.size();
    if (count == 1)
        return m_Curve[0].value;
    if (c.time <= time && time < c.timeEnd)
        return EvaluateCache(c, time);
    // T() is 0 for the float curves this member serves; clang 14 also compiles the body for the other
    // explicitly instantiated curves, where a float would not convert.
    if (!IsValid())
        return T();

    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    int lhs, rhs;
    if (time >= last)
    {
        if (m_PostInfinity == kCurveWrapRepeat)
        {
            const float wrapped = Clamp(RepeatTime(time, first, last), first, last);
            FindIndexForSampling(c, wrapped, lhs, rhs);
            CalculateCacheData(c, lhs, rhs, time - wrapped);
        }
        else if (m_PostInfinity == kCurveWrapClamp)
        {
            return HoldLastValue(c);
        }
        else
        {
            return EvaluateWithoutCache(time);
        }
    }
    else if (time < first)
    {
        if (m_PreInfinity == kCurveWrapRepeat)
        {
            const float wrapped = RepeatTime(time, first, last);
            FindIndexForSampling(c, wrapped, lhs, rhs);
            CalculateCacheData(c, lhs, rhs, time - wrapped);
        }
        else if (m_PreInfinity == kCurveWrapClamp)
        {
            return HoldFirstValue(c, time);
        }
        else
        {
            return EvaluateWithoutCache(time);
        }
    }
    else
    {
        FindIndexForSampling(c, time, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, 0.0f);
    }
    return EvaluateCache(c, time);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateClamp(float time, Cache* cache) const
{
    Cache& c = cache != nullptr ? *cache : m_ClampCache;
    const int count = (int)m_Curve.size();
    if (count == 0)
        return CurveValueTraits<T>::Zero();
    if (count == 1)
        return m_Curve[0].value;
    if (c.time <= time && time < c.timeEnd)
        return EvaluateCache(c, time);

    if (time > m_Curve[count - 1].time)
        return HoldLastValue(c);
    if (time < m_Curve[0].time)
        return HoldFirstValue(c, time);
    int lhs, rhs;
    FindIndexForSampling(c, time, lhs, rhs);
    CalculateCacheData(c, lhs, rhs, 0.0f);
    return EvaluateCache(c, time);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float time) const
{
    typedef CurveValueTraits<T> Traits;
    const int count = (int)m_Curve.size();
    if (count == 0)
        return Traits::Zero();
    if (count == 1)
        return m_Curve[0].value;

    const float wrapped = WrapTime(time);
    int lhsIndex, rhsIndex;
    FindIndexForSampling(m_EvaluationCache, wrapped, lhsIndex, rhsIndex);
    const KeyframeType& lhs = m_Curve[lhsIndex];
    const KeyframeType& rhs = m_Curve[rhsIndex];

    // A zero-length segment samples its left key (s = 0, no slopes).
    const float dx = rhs.time - lhs.time;
    const float s = dx != 0.0f ? (wrapped - lhs.time) / dx : 0.0f;
    const unsigned stepped = SteppedComponents(lhs, rhs);
    T result;
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        const float p0 = Traits::Component(lhs.value, c);
        if (stepped & (1u << c))
        {
            Traits::Component(result, c) = p0;
            continue;
        }
        const float m0 = dx != 0.0f ? Traits::Component(lhs.outSlope, c) * dx : 0.0f;
        const float m1 = dx != 0.0f ? Traits::Component(rhs.inSlope, c) * dx : 0.0f;
        Traits::Component(result, c) = HermiteInterpolate(s, p0, m0, m1, Traits::Component(rhs.value, c));
    }
    return result;
}

template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const
{
    const int count = (int)m_Curve.size();
    // A hint from another curve or from before keys were removed is ignored.
    const int hint = cache.index >= 0 && cache.index < count ? cache.index : -1;
    int found = -1;
    if (hint != -1)
    {
        if (time > m_Curve[hint].time)
        {
            for (int i = 0; i < 3 && hint + 1 + i < count; ++i)
            {
                if (time < m_Curve[hint + 1 + i].time)
                {
                    found = hint + i;
                    break;
                }
            }
        }
        else
        {
            for (int i = 0; i < 3 && hint - i >= 0; ++i)
            {
                if (m_Curve[hint - i].time <= time)
                {
                    found = hint - i;
                    break;
                }
            }
        }
    }
    if (found == -1)
    {
        const KeyframeType* end = std::upper_bound(m_Curve.begin(), m_Curve.end(), time,
                                                   [](float t, const KeyframeType& k) { return t < k.time; });
        found = (int)(end - m_Curve.begin()) - 1;
    }
    // Before the first key (a wrapped time that rounding left just outside, or NaN) samples the
    // first segment rather than reading before the keys.
    lhs = found < 0 ? 0 : found;
    rhs = std::min(lhs + 1, count - 1);
}

template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhsIndex, int rhsIndex, float timeOffset) const
{
    typedef CurveValueTraits<T> Traits;
    const KeyframeType& lhs = m_Curve[lhsIndex];
    const KeyframeType& rhs = m_Curve[rhsIndex];
    cache.index = lhsIndex;
    cache.time = lhs.time + timeOffset;
    cache.timeEnd = rhs.time + timeOffset;

    const float dx = FloatMax(rhs.time - lhs.time, AnimationCurveDetail::kMinCacheSegmentLength);
    const float k = 1.0f / (dx * dx);
    const unsigned stepped = SteppedComponents(lhs, rhs);
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        const float p0 = Traits::Component(lhs.value, c);
        float& a = Traits::Component(cache.coeff[0], c);
        float& b = Traits::Component(cache.coeff[1], c);
        float& m = Traits::Component(cache.coeff[2], c);
        Traits::Component(cache.coeff[3], c) = p0;
        if (stepped & (1u << c))
        {
            a = b = m = 0.0f;
            continue;
        }
        const float m1 = Traits::Component(lhs.outSlope, c);
        const float m2 = Traits::Component(rhs.inSlope, c);
        const float dy = Traits::Component(rhs.value, c) - p0;
        a = k * (m1 * dx + dx * m2 - dy - dy) / dx;
        b = k * (dy + dy + dy - m1 * dx - m1 * dx - dx * m2);
        m = m1;
    }
}

template <class T>
float AnimationCurveTpl<T>::WrapTime(float time) const
{
    using namespace AnimationCurveDetail;
    if (m_Curve.empty())
        return time;
    const float first = m_Curve[0].time;
    const float last = m_Curve[m_Curve.size() - 1].time;
    int kind;
    if (time < first)
        kind = m_PreInfinity;
    else if (time > last)
        kind = m_PostInfinity;
    else
        return time;

    if (kind == kCurveWrapClamp)
        return time < first ? first : last;
    if (kind == kCurveWrapPingPong)
        return PingPongTime(time, first, last);
    return RepeatTime(time, first, last);
}

template <class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();
    const int index = AnimationCurveDetail::CountKeysBefore(m_Curve, key.time);
    if (index < (int)m_Curve.size() && m_Curve[index].time == key.time)
        return -1;
    m_Curve.insert(m_Curve.begin() + index, key);
    return index;
}

template <class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
    requires std::is_same_v<T, float>
{
    InvalidateCache();
    const int count = (int)m_Curve.size();
    first = std::max(first, 0);
    last = std::min(last, count);
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

template <class T>
void AnimationCurveTpl<T>::Assign(const KeyframeType* first, const KeyframeType* last)
{
    m_Curve.assign(first, last);
    RemoveInvalidKeys();
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::RemoveInvalidKeys()
{
    using AnimationCurveDetail::IsValueFinite;
    KeyframeType* kept = std::remove_if(m_Curve.begin(), m_Curve.end(), [](const KeyframeType& k) {
        return !IsFinite(k.time) || !IsValueFinite(k.value);
    });
    m_Curve.erase(kept, m_Curve.end());
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return std::make_pair(AnimationCurveDetail::kInfinity, -AnimationCurveDetail::kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve[m_Curve.size() - 1].time);
}

template <class T>
bool AnimationCurveTpl<T>::IsValid() const
{
    return !m_Curve.empty() && IsFinite(m_Curve[0].time) && IsFinite(m_Curve[m_Curve.size() - 1].time);
}

template <class T>
void AnimationCurveTpl<T>::SetPreInfinity(int publicMode)
{
    SetPreInfinityInternal(CurveWrapModeToInternal(publicMode));
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinity(int publicMode)
{
    SetPostInfinityInternal(CurveWrapModeToInternal(publicMode));
}

template <class T>
void AnimationCurveTpl<T>::SetPreInfinityInternal(int kind)
{
    m_PreInfinity = kind;
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinityInternal(int kind)
{
    m_PostInfinity = kind;
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
    requires std::is_same_v<T, float>
{
    for (KeyframeType& key : m_Curve)
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    InvalidateCache();
}

template <class T>
int AnimationCurveTpl<T>::FindIndex(float time) const
{
    const int count = (int)m_Curve.size();
    if (count < 2 || time <= m_Curve[0].time || time >= m_Curve[count - 1].time)
        return -1;
    return FindIndex(time, -1);
}

template <class T>
int AnimationCurveTpl<T>::FindIndex(float time, int hint) const
{
    const int count = (int)m_Curve.size();
    if (count < 2)
        return -1;
    if (hint >= 0 && hint < count)
    {
        if (time > m_Curve[hint].time)
        {
            if (hint + 3 < count)
                for (int i = 0; i < 3; ++i)
                    if (m_Curve[hint + 1 + i].time > time)
                        return hint + i;
        }
        else if (hint - 3 >= 0)
        {
            for (int i = 1; i <= 3; ++i)
                if (m_Curve[hint - i].time < time)
                    return hint - i;
        }
    }
    // The last key before time, limited to a valid segment.
    return std::clamp(AnimationCurveDetail::CountKeysBefore(m_Curve, time) - 1, 0, count - 2);
}

template <class T>
int AnimationCurveTpl<T>::FindClosestKeyIndex(float time) const
{
    const int count = (int)m_Curve.size();
    if (count == 0)
        return -1;
    const int index = AnimationCurveDetail::CountKeysBefore(m_Curve, time);
    if (index == count)
        return count - 1;
    if (index == 0)
        return 0;
    const float before = std::fabs(time - m_Curve[index - 1].time);
    const float after = std::fabs(m_Curve[index].time - time);
    return before <= after ? index - 1 : index;
}

template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
