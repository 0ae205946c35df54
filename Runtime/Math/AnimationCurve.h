#pragma once
// Keyframed curves of one value over time, evaluated with cubic Hermite segments. One template
// serves the three value types: AnimationCurve (float), AnimationCurveVec3 and AnimationCurveQuat.
// Keys are kept in time order. Every evaluation goes through a segment cache (CurveCache) that holds
// the cubic of the last segment used, so that evaluating at slowly moving times costs one comparison
// and a polynomial. The curve is a plain value: no locks; the key array is its only allocation.
//
// The editing algorithms (tangent smoothing, moving keys, range extraction, looping, merging float
// curves into vector curves) are free functions in AnimationCurveUtility.h.
#include <type_traits>
#include <utility>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Keyframe.h"

// The cubic of one cached segment: inside [time, timeEnd) the value at t is
// d + s·(c + s·(b + s·a)) with s = t - time. A reset cache (index 0, time +infinity) never matches.
template <class T>
struct CurveCache
{
    int index; // left key of the cached segment, also the search hint
    float time;
    float timeEnd;
    T coeff[4]; // a, b, c, d

    CurveCache() { Invalidate(); }
    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
        timeEnd = -std::numeric_limits<float>::infinity();
        for (T& c : coeff)
            c = CurveValueTraits<T>::Zero();
    }
};

// What a curve does outside its keys, as stored in m_PreInfinity and m_PostInfinity.
enum CurveWrapKind
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
    kCurveWrapDefault = 3, // like repeat, through the uncached path
};

// The public wrap modes (the managed WrapMode integers) to the stored kind and back.
int CurveWrapModeToInternal(int publicMode);
int CurveInternalToWrapMode(int storedKind);

template <class T>
class AnimationCurveTpl
{
public:
    typedef T ValueType;
    typedef KeyframeTpl<T> KeyframeType;
    typedef CurveCache<T> Cache;
    typedef dynamic_array<KeyframeType> KeyframeContainer;
    static constexpr bool kIsFloat = std::is_same_v<T, float>;

    // No keys, caches reset, clamp on both sides, rotation order 4. The key array is allocated with
    // the given label.
    explicit AnimationCurveTpl(MemLabelId label = kMemDynamicArray);

    // The value at time with the stored wrap kinds. cache null uses the curve's own evaluation cache.
    // An empty curve, or one whose first or last time is not finite, gives 0.
    T Evaluate(float time, Cache* cache = nullptr) const
        requires std::is_same_v<T, float>;
    // The value at time, holding the first and last key's values outside the keys. cache null uses
    // the curve's own clamp cache. An empty curve gives zero.
    T EvaluateClamp(float time, Cache* cache = nullptr) const;
    // The value at the wrapped time through the true segment length, without touching any cache.
    T EvaluateWithoutCache(float time) const;

    // Inserts the key in time order; -1 (and no change) when a key has exactly that time.
    int AddKey(const KeyframeType& key);
    // Removes the keys [first, last).
    void RemoveKeys(int first, int last)
        requires std::is_same_v<T, float>;
    // Replaces the keys by [first, last) (expected in time order), then drops invalid keys.
    void Assign(const KeyframeType* first, const KeyframeType* last);
    // Removes every key whose time or any value component is infinite or NaN. Caches are not reset.
    void RemoveInvalidKeys();

    // (first key's time, last key's time); (+infinity, -infinity) for an empty curve.
    std::pair<float, float> GetRange() const;
    // True when the curve has keys and its first and last times are finite.
    bool IsValid() const;

    // Public wrap modes (see CurveWrapModeToInternal).
    void SetPreInfinity(int publicMode);
    void SetPostInfinity(int publicMode);
    int GetPreInfinity() const
        requires std::is_same_v<T, float>
    {
        return CurveInternalToWrapMode(m_PreInfinity);
    }
    int GetPostInfinity() const
        requires std::is_same_v<T, float>
    {
        return CurveInternalToWrapMode(m_PostInfinity);
    }
    // The stored kinds (CurveWrapKind), as serialized.
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }
    void SetPreInfinityInternal(int kind);
    void SetPostInfinityInternal(int kind);

    int GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int order) { m_RotationOrder = order; }

    // Every key's time times factor, both slopes divided by it.
    void ScaleTime(float factor)
        requires std::is_same_v<T, float>;

    // The segment (left key index) containing time: the last key before it, limited to
    // [0, count - 2]; -1 when time is at or before the first key or at or after the last.
    int FindIndex(float time) const;
    // The same helped by a hint (a previous result or -1), without the -1 results at the ends.
    int FindIndex(float time, int hint) const;
    // The key nearest to time (the earlier one on a tie); -1 for an empty curve.
    int FindClosestKeyIndex(float time) const;

    // The segment to sample at time, searched from the cache's hint: lhs and rhs = min(lhs + 1, last).
    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;
    // Fills cache with the cubic of the segment lhs..rhs shifted by timeOffset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    // time folded into the key range by the stored wrap kinds.
    float WrapTime(float time) const;

    int GetKeyCount() const { return (int)m_Curve.size(); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    // Writers through these call InvalidateCache afterwards.
    KeyframeType& GetKey(int index) { return m_Curve[index]; }
    KeyframeContainer& GetKeys() { return m_Curve; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    MemLabelId GetMemoryLabel() const { return m_Curve.get_memory_label(); }

    // Resets both caches.
    void InvalidateCache()
    {
        m_EvaluationCache.Invalidate();
        m_ClampCache.Invalidate();
    }

private:
    T EvaluateCache(const Cache& cache, float time) const;
    // A cache holding one value over [start, end).
    static void SetConstantCache(Cache& cache, float start, float end, const T& value);
    // Clamping outside the keys (at least two): fills cache with the first key's value before the
    // first key, or the last key's value from the last key on, and returns that value.
    T HoldFirstValue(Cache& cache, float time) const;
    T HoldLastValue(Cache& cache) const;

    mutable Cache m_EvaluationCache;
    mutable Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
    int m_RotationOrder;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
