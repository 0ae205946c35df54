// Evaluation of the animation curves against values that Tests/GenerateCurveAndColorReference.py
// computed independently (Hermite basis functions in double precision, geometric wrap modes), and
// the key bookkeeping around it.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Tests/CurveAndColorReference.h"

namespace
{
using namespace CurveAndColorReference;

constexpr float kCurveNaN = std::numeric_limits<float>::quiet_NaN();

// Values of order 1 evaluated at wrapped times up to ~10 lose a few float ulps of the time.
::testing::AssertionResult CurveValueNear(float actual, float expected)
{
    if (std::fabs(actual - expected) <= 5e-5f * (1.0f + std::fabs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << actual << " expected " << expected;
}

AnimationCurve MakeReferenceCurve(const RefFloatCurve& ref, MemLabelId label = kMemDynamicArray)
{
    AnimationCurve curve(label);
    for (int i = 0; i < ref.keyCount; ++i)
    {
        const RefFloatKey& k = kRefFloatKeys[ref.firstKey + i];
        EXPECT_EQ(i, curve.AddKey(Keyframe(k.time, k.value, k.inSlope, k.outSlope)));
    }
    curve.SetPreInfinityInternal(ref.preKind);
    curve.SetPostInfinityInternal(ref.postKind);
    return curve;
}

AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    curve.Assign(keys.begin(), keys.end());
    return curve;
}
}

TEST(AnimationCurve, EvaluationMatchesReferenceInSampleOrder)
{
    // The samples go forwards, backwards, jump across wraps and repeat times, so the curve's own
    // caches meet every search path; every result must still be the independent value.
    for (const RefFloatCurve& ref : kRefFloatCurves)
    {
        AnimationCurve curve = MakeReferenceCurve(ref);
        for (int i = 0; i < ref.sampleCount; ++i)
        {
            const RefFloatSample& s = kRefFloatSamples[ref.firstSample + i];
            EXPECT_TRUE(CurveValueNear(curve.Evaluate(s.time), s.evaluate)) << ref.name << " Evaluate at " << s.time;
            EXPECT_TRUE(CurveValueNear(curve.EvaluateWithoutCache(s.time), s.withoutCache))
                << ref.name << " EvaluateWithoutCache at " << s.time;
            EXPECT_TRUE(CurveValueNear(curve.EvaluateClamp(s.time), s.clamp)) << ref.name << " EvaluateClamp at " << s.time;
        }
    }
}

TEST(AnimationCurve, EvaluationDoesNotDependOnCacheHistory)
{
    for (const RefFloatCurve& ref : kRefFloatCurves)
    {
        // Backwards through the samples with the curve's caches, and each sample on a fresh curve
        // and through a caller's cache.
        AnimationCurve backwards = MakeReferenceCurve(ref);
        AnimationCurve::Cache callerCache;
        for (int i = ref.sampleCount - 1; i >= 0; --i)
        {
            const RefFloatSample& s = kRefFloatSamples[ref.firstSample + i];
            EXPECT_TRUE(CurveValueNear(backwards.Evaluate(s.time), s.evaluate)) << ref.name << " at " << s.time;
            EXPECT_TRUE(CurveValueNear(backwards.EvaluateClamp(s.time), s.clamp)) << ref.name << " at " << s.time;
            EXPECT_TRUE(CurveValueNear(backwards.Evaluate(s.time, &callerCache), s.evaluate)) << ref.name;
            AnimationCurve fresh = MakeReferenceCurve(ref);
            EXPECT_TRUE(CurveValueNear(fresh.Evaluate(s.time), s.evaluate)) << ref.name << " at " << s.time;
        }
    }
}

TEST(AnimationCurve, VectorCurvesMatchReference)
{
    AnimationCurveVec3 vec3;
    for (const RefVec3Key& k : kRefVec3Keys)
        vec3.AddKey(KeyframeVec3(k.time, Vector3f(k.value), Vector3f(k.inSlope), Vector3f(k.outSlope)));
    for (const RefVec3Sample& s : kRefVec3Samples)
    {
        const Vector3f v = vec3.EvaluateClamp(s.time);
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(CurveValueNear(v[c], s.value[c])) << "t " << s.time << " component " << c;
    }

    AnimationCurveQuat quat;
    for (const RefQuatKey& k : kRefQuatKeys)
    {
        const auto q = [](const float* v) { return Quaternionf(v[0], v[1], v[2], v[3]); };
        quat.AddKey(KeyframeQuat(k.time, q(k.value), q(k.inSlope), q(k.outSlope)));
    }
    for (const RefQuatSample& s : kRefQuatSamples)
    {
        // Not normalised: the components are the Hermite values themselves.
        const Quaternionf v = quat.EvaluateClamp(s.time);
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(CurveValueNear(v[c], s.value[c])) << "t " << s.time << " component " << c;
    }
}

TEST(AnimationCurve, EmptyOneKeyAndInvalidCurves)
{
    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(0.5f));
    EXPECT_EQ(0.0f, empty.EvaluateClamp(0.5f));
    EXPECT_EQ(0.0f, empty.EvaluateWithoutCache(0.5f));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), AnimationCurveVec3().EvaluateClamp(1.0f));
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), AnimationCurveQuat().EvaluateClamp(1.0f));
    const std::pair<float, float> range = empty.GetRange();
    EXPECT_EQ(std::numeric_limits<float>::infinity(), range.first);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), range.second);
    EXPECT_FALSE(empty.IsValid());

    AnimationCurve one = MakeCurve({Keyframe(2.0f, 7.5f, 3.0f, 3.0f)});
    for (float t : {-1e30f, 0.0f, 2.0f, 3.0f, kRefInf, -kRefInf, kCurveNaN})
    {
        EXPECT_EQ(7.5f, one.Evaluate(t)) << t;
        EXPECT_EQ(7.5f, one.EvaluateClamp(t)) << t;
        EXPECT_EQ(7.5f, one.EvaluateWithoutCache(t)) << t;
    }

    // A key at an infinite time makes the curve invalid for the wrapping evaluation.
    AnimationCurve invalid = MakeCurve({Keyframe(0.0f, 1.0f), Keyframe(1.0f, 2.0f)});
    ASSERT_NE(-1, invalid.AddKey(Keyframe(kRefInf, 3.0f)));
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(0.0f, invalid.Evaluate(0.5f));
}

TEST(AnimationCurve, SteppedSegmentsHoldTheLeftValue)
{
    // +infinity on either side of a segment holds it; -infinity is an ordinary (unusable) slope.
    for (const bool onLeftKey : {true, false})
    {
        AnimationCurve curve = MakeCurve({Keyframe(0.0f, 1.0f, 0.0f, onLeftKey ? kRefInf : 0.0f),
                                          Keyframe(1.0f, 5.0f, onLeftKey ? 0.0f : kRefInf, 0.0f)});
        for (float t : {0.0f, 0.25f, 0.999f})
        {
            EXPECT_EQ(1.0f, curve.Evaluate(t)) << t;
            EXPECT_EQ(1.0f, curve.EvaluateWithoutCache(t)) << t;
            EXPECT_EQ(1.0f, curve.EvaluateClamp(t)) << t;
        }
        EXPECT_EQ(5.0f, curve.Evaluate(1.0f));
    }
    AnimationCurve negative = MakeCurve({Keyframe(0.0f, 1.0f, 0.0f, -kRefInf), Keyframe(1.0f, 5.0f)});
    EXPECT_NE(1.0f, negative.EvaluateWithoutCache(0.5f));
    EXPECT_NE(1.0f, negative.Evaluate(0.5f));

    // Per component for vectors; one stepped component holds a whole quaternion.
    AnimationCurveVec3 vec3;
    vec3.AddKey(KeyframeVec3(0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(kRefInf, 0, 0)));
    vec3.AddKey(KeyframeVec3(1.0f, Vector3f(1, 1, 1)));
    const Vector3f v = vec3.EvaluateClamp(0.5f);
    EXPECT_EQ(0.0f, v.x);
    EXPECT_FLOAT_EQ(0.5f, v.y);
    AnimationCurveQuat quat;
    quat.AddKey(KeyframeQuat(0.0f, Quaternionf(0, 0, 0, 1)));
    quat.AddKey(KeyframeQuat(1.0f, Quaternionf(1, 0, 0, 0), Quaternionf(0, 0, kRefInf, 0), Quaternionf(0, 0, 0, 0)));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), quat.EvaluateClamp(0.5f));
}

TEST(AnimationCurve, ShortSegmentsUseTheCacheLengthOnlyThroughTheCache)
{
    // 0.00005 long: the cached cubic is built for 0.0001, the uncached Hermite for the true length.
    AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(0.00005f, 1.0f)});
    EXPECT_NEAR(0.15625f, curve.Evaluate(0.000025f), 1e-6f);
    EXPECT_NEAR(0.5f, curve.EvaluateWithoutCache(0.000025f), 1e-6f);
}

TEST(AnimationCurve, ChangesInvalidateTheCaches)
{
    AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)});
    EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(0.5f));
    EXPECT_FLOAT_EQ(0.5f, curve.EvaluateClamp(0.5f));
    EXPECT_EQ(1, curve.AddKey(Keyframe(0.5f, 4.0f)));
    EXPECT_EQ(4.0f, curve.Evaluate(0.5f));
    EXPECT_EQ(4.0f, curve.EvaluateClamp(0.5f));

    // Clamp after the end fills a constant cache; switching to repeat must not reuse it.
    EXPECT_EQ(1.0f, curve.Evaluate(1.5f));
    curve.SetPostInfinity(2);
    EXPECT_EQ(4.0f, curve.Evaluate(1.5f));

    curve.ScaleTime(2.0f);
    EXPECT_EQ(4.0f, curve.Evaluate(1.0f));
    curve.RemoveKeys(1, 2);
    EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(1.0f));

    // Copies carry keys, wrap kinds and caches, and evaluate the same.
    AnimationCurve copy = curve;
    EXPECT_EQ(curve.GetKeyCount(), copy.GetKeyCount());
    EXPECT_EQ(2, copy.GetPostInfinity());
    EXPECT_FLOAT_EQ(curve.Evaluate(2.5f), copy.Evaluate(2.5f));
}

TEST(AnimationCurve, StaleCacheHintsAreIgnored)
{
    // RemoveInvalidKeys leaves the caches alone; a hint past the remaining keys must not be read.
    AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f), Keyframe(2.0f, 0.0f)});
    curve.AddKey(Keyframe(3.0f, kCurveNaN));
    curve.AddKey(Keyframe(4.0f, kCurveNaN));
    curve.EvaluateClamp(3.5f);
    curve.RemoveInvalidKeys();
    EXPECT_EQ(3, curve.GetKeyCount());
    EXPECT_FLOAT_EQ(0.5f, curve.EvaluateClamp(0.5f));
    EXPECT_FLOAT_EQ(0.5f, curve.EvaluateWithoutCache(0.5f));

    // A cache from a longer curve passed to a shorter one.
    AnimationCurve longer = MakeCurve({Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 2), Keyframe(3, 3), Keyframe(4, 4)});
    AnimationCurve::Cache cache;
    longer.Evaluate(3.5f, &cache);
    AnimationCurve shorter = MakeCurve({Keyframe(0, 0), Keyframe(1, 1)});
    EXPECT_FLOAT_EQ(0.5f, shorter.Evaluate(0.5f, &cache));
}

TEST(AnimationCurve, NonFiniteTimes)
{
    AnimationCurve curve = MakeCurve({Keyframe(0.0f, 2.0f), Keyframe(1.0f, 3.0f)});
    EXPECT_EQ(3.0f, curve.Evaluate(kRefInf));
    EXPECT_EQ(2.0f, curve.Evaluate(-kRefInf));
    EXPECT_EQ(2.0f, curve.Evaluate(-kRefInf)); // also when the clamp cache was filled by -infinity
    EXPECT_EQ(3.0f, curve.EvaluateClamp(kRefInf));
    EXPECT_EQ(2.0f, curve.EvaluateClamp(-kRefInf));
    EXPECT_EQ(2.0f, curve.EvaluateClamp(-kRefInf));
    // NaN has no meaningful value; it must not read outside the keys.
    curve.Evaluate(kCurveNaN);
    curve.EvaluateClamp(kCurveNaN);
    curve.EvaluateWithoutCache(kCurveNaN);
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(4);
    curve.Evaluate(kCurveNaN);
    curve.Evaluate(kRefInf);
}

TEST(AnimationCurve, WrapModeMapping)
{
    struct Case
    {
        int publicMode, stored, readBack;
    };
    const Case cases[] = {
        {0, kCurveWrapDefault, 0}, {1, kCurveWrapClamp, 8},   {2, kCurveWrapRepeat, 2}, {3, kCurveWrapClamp, 8},
        {4, kCurveWrapPingPong, 4}, {8, kCurveWrapClamp, 8}, {-1, kCurveWrapClamp, 8}, {5, kCurveWrapClamp, 8},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(c.publicMode);
        curve.SetPostInfinity(c.publicMode);
        EXPECT_EQ(c.stored, curve.GetPreInfinityInternal()) << c.publicMode;
        EXPECT_EQ(c.stored, curve.GetPostInfinityInternal()) << c.publicMode;
        EXPECT_EQ(c.readBack, curve.GetPreInfinity()) << c.publicMode;
        EXPECT_EQ(c.readBack, curve.GetPostInfinity()) << c.publicMode;
    }
    AnimationCurve unknown;
    unknown.SetPreInfinityInternal(7);
    EXPECT_EQ(8, unknown.GetPreInfinity());
}

TEST(AnimationCurve, NewCurveDefaults)
{
    AnimationCurve curve(kMemAnimation);
    EXPECT_EQ(kMemAnimation, curve.GetMemoryLabel());
    EXPECT_EQ(kCurveWrapClamp, curve.GetPreInfinityInternal());
    EXPECT_EQ(kCurveWrapClamp, curve.GetPostInfinityInternal());
    EXPECT_EQ(4, curve.GetRotationOrder());
    EXPECT_EQ(0, curve.GetKeyCount());
    curve.AddKey(Keyframe(1.0f, 2.0f));
    EXPECT_EQ(kMemAnimation, curve.GetKeys().get_memory_label());
    EXPECT_EQ(kMemDynamicArray, AnimationCurveQuat().GetMemoryLabel());
}

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndRefusesDuplicates)
{
    AnimationCurve curve;
    EXPECT_EQ(0, curve.AddKey(Keyframe(1.0f, 1.0f)));
    EXPECT_EQ(0, curve.AddKey(Keyframe(0.0f, 0.0f)));
    EXPECT_EQ(2, curve.AddKey(Keyframe(3.0f, 3.0f)));
    EXPECT_EQ(2, curve.AddKey(Keyframe(2.0f, 2.0f)));
    EXPECT_EQ(-1, curve.AddKey(Keyframe(2.0f, 9.0f)));
    ASSERT_EQ(4, curve.GetKeyCount());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ((float)i, curve.GetKey(i).time);
        EXPECT_EQ((float)i, curve.GetKey(i).value);
    }
    curve.RemoveKeys(1, 3);
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(3.0f, curve.GetKey(1).time);
    curve.RemoveKeys(1, 99);
    curve.RemoveKeys(-5, 0);
    EXPECT_EQ(1, curve.GetKeyCount());
}

TEST(AnimationCurve, AssignDropsInvalidKeysButNotInfiniteSlopes)
{
    const Keyframe keys[] = {Keyframe(0.0f, 1.0f, 0.0f, kRefInf), Keyframe(0.5f, kCurveNaN), Keyframe(1.0f, 2.0f),
                             Keyframe(kRefInf, 3.0f), Keyframe(2.0f, -kRefInf), Keyframe(3.0f, 4.0f, kRefInf, 0.0f)};
    AnimationCurve curve;
    curve.Assign(std::begin(keys), std::end(keys));
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(keys[0], curve.GetKey(0));
    EXPECT_EQ(keys[2], curve.GetKey(1));
    EXPECT_EQ(keys[5], curve.GetKey(2));

    AnimationCurveQuat quat;
    const KeyframeQuat quatKeys[] = {KeyframeQuat(0.0f, Quaternionf(0, 0, kCurveNaN, 1)),
                                     KeyframeQuat(1.0f, Quaternionf(0, 0, 0, 1))};
    quat.Assign(std::begin(quatKeys), std::end(quatKeys));
    EXPECT_EQ(1, quat.GetKeyCount());
}

TEST(AnimationCurve, FindIndexVariants)
{
    AnimationCurve curve;
    for (int i = 0; i < 8; ++i)
        curve.AddKey(Keyframe((float)i, 0.0f));
    struct Case
    {
        float time;
        int index;
    };
    // The last key before the time; -1 at or outside the ends.
    const Case plain[] = {{-1.0f, -1}, {0.0f, -1}, {0.5f, 0}, {1.0f, 0}, {1.5f, 1}, {6.99f, 6}, {7.0f, -1}, {9.0f, -1}};
    for (const Case& c : plain)
        EXPECT_EQ(c.index, curve.FindIndex(c.time)) << c.time;

    // With any hint the answer is a segment containing the time (clamped at the ends).
    for (int hint = -1; hint < 8; ++hint)
    {
        for (float t = -0.5f; t <= 7.5f; t += 0.25f)
        {
            const int index = curve.FindIndex(t, hint);
            ASSERT_GE(index, 0);
            ASSERT_LE(index, 6);
            if (t > 0.0f && t < 7.0f)
            {
                EXPECT_LE(curve.GetKey(index).time, t) << t << " hint " << hint;
                EXPECT_GE(curve.GetKey(index + 1).time, t) << t << " hint " << hint;
            }
        }
    }
    EXPECT_EQ(-1, AnimationCurve().FindIndex(0.0f, -1));

    const Case closest[] = {{-3.0f, 0}, {0.4f, 0}, {0.5f, 0}, {0.51f, 1}, {3.2f, 3}, {6.5f, 6}, {6.6f, 7}, {100.0f, 7}};
    for (const Case& c : closest)
        EXPECT_EQ(c.index, curve.FindClosestKeyIndex(c.time)) << c.time;
    EXPECT_EQ(-1, AnimationCurve().FindClosestKeyIndex(0.0f));
}
