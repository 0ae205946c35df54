// The curve editing algorithms: tangents and interpolated keys against the independent reference
// table, and the key operations built on them checked by the shapes they must preserve.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/AnimationCurveUtility.h"
#include "Runtime/Math/Tests/CurveAndColorReference.h"

namespace
{
using namespace CurveAndColorReference;

::testing::AssertionResult EditedValueNear(float actual, float expected, float tolerance = 2e-5f)
{
    if (std::fabs(actual - expected) <= tolerance * (1.0f + std::fabs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << actual << " expected " << expected;
}

AnimationCurve MakeTangentCurve(int skipIndex = -1)
{
    AnimationCurve curve;
    for (int i = 0; i < (int)(sizeof(kRefTangentKeys) / sizeof(kRefTangentKeys[0])); ++i)
        if (i != skipIndex)
            curve.AddKey(Keyframe(kRefTangentKeys[i].time, kRefTangentKeys[i].value, 9.0f, 9.0f));
    return curve;
}

AnimationCurve MakeEditCurve()
{
    AnimationCurve curve;
    const Keyframe keys[] = {Keyframe(0.0f, 0.0f, 0.0f, 1.0f), Keyframe(1.0f, 2.0f, -1.0f, 0.5f),
                             Keyframe(2.0f, 1.0f, 2.0f, 2.0f), Keyframe(3.5f, -1.0f, 0.0f, 0.0f),
                             Keyframe(5.0f, 0.5f, 1.0f, 1.0f)};
    curve.Assign(std::begin(keys), std::end(keys));
    return curve;
}
}

TEST(AnimationCurveEditing, SmoothTangentsMatchReference)
{
    for (const RefSmoothCase& c : kRefSmoothCases)
    {
        AnimationCurve curve = MakeTangentCurve();
        SmoothTangents(curve, c.index, c.weight);
        EXPECT_TRUE(EditedValueNear(curve.GetKey(c.index).inSlope, c.smooth)) << c.index << " w " << c.weight;
        EXPECT_EQ(curve.GetKey(c.index).inSlope, curve.GetKey(c.index).outSlope);

        AnimationCurve looped = MakeTangentCurve();
        SmoothTangentsLooped(looped, c.index, c.weight);
        EXPECT_TRUE(EditedValueNear(looped.GetKey(c.index).outSlope, c.smoothLooped)) << c.index << " w " << c.weight;
        EXPECT_EQ(looped.GetKey(c.index).inSlope, looped.GetKey(c.index).outSlope);
    }

    // Fewer than two keys and indices outside the keys change nothing.
    AnimationCurve one;
    one.AddKey(Keyframe(0.0f, 1.0f, 3.0f, 3.0f));
    SmoothTangents(one, 0, 0.0f);
    SmoothTangentsLooped(one, 0, 0.0f);
    EXPECT_EQ(3.0f, one.GetKey(0).inSlope);
    AnimationCurve curve = MakeTangentCurve();
    SmoothTangents(curve, -1, 0.0f);
    SmoothTangents(curve, curve.GetKeyCount(), 0.0f);
    SmoothTangentsLooped(curve, curve.GetKeyCount(), 0.0f);
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        EXPECT_EQ(9.0f, curve.GetKey(i).outSlope);
}

TEST(AnimationCurveEditing, LinearTangentsMatchReference)
{
    AnimationCurve curve = MakeTangentCurve();
    SetLinearTangents(curve);
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        // The ends keep the slope that faces away from the keys.
        const RefLinearTangents& expected = kRefLinearTangents[i];
        EXPECT_TRUE(EditedValueNear(curve.GetKey(i).inSlope, i == 0 ? 9.0f : expected.inSlope)) << i;
        EXPECT_TRUE(EditedValueNear(curve.GetKey(i).outSlope, i == curve.GetKeyCount() - 1 ? 9.0f : expected.outSlope))
            << i;
    }
}

TEST(AnimationCurveEditing, AddKeySmoothTangentsSmoothsTheKeyAndItsNeighbours)
{
    for (int skipped = 0; skipped < 6; ++skipped)
    {
        AnimationCurve curve = MakeTangentCurve(skipped);
        const int index = AddKeySmoothTangents(curve, kRefTangentKeys[skipped].time, kRefTangentKeys[skipped].value);
        ASSERT_EQ(skipped, index);
        for (int i = std::max(0, skipped - 1); i <= std::min(5, skipped + 1); ++i)
        {
            const RefSmoothCase& c = kRefSmoothCases[i]; // weight 0
            ASSERT_EQ(0.0f, c.weight);
            EXPECT_TRUE(EditedValueNear(curve.GetKey(i).inSlope, c.smooth)) << "added " << skipped << " key " << i;
        }
        EXPECT_EQ(-1, AddKeySmoothTangents(curve, kRefTangentKeys[skipped].time, 0.0f));
    }
}

TEST(AnimationCurveEditing, InterpolateKeyMatchesReference)
{
    for (const RefInterpolateCase& c : kRefInterpolateCases)
    {
        const Keyframe lhs(c.lhs.time, c.lhs.value, c.lhs.inSlope, c.lhs.outSlope);
        const Keyframe rhs(c.rhs.time, c.rhs.value, c.rhs.inSlope, c.rhs.outSlope);
        const Keyframe key = InterpolateKey(lhs, rhs, c.time);
        EXPECT_EQ(c.time, key.time);
        EXPECT_TRUE(EditedValueNear(key.value, c.value)) << "t " << c.time;
        EXPECT_TRUE(EditedValueNear(key.inSlope, c.slope, 1e-4f)) << "t " << c.time;
        EXPECT_EQ(key.inSlope, key.outSlope);
    }

    // Segments shorter than 1.7453293e-7 get a fixed steep slope.
    const Keyframe steep = InterpolateKey(Keyframe(0.0f, 0.0f), Keyframe(1e-7f, 1.0f), 0.5e-7f);
    EXPECT_EQ(5729578.0f, steep.inSlope);
    EXPECT_EQ(5729578.0f, steep.outSlope);
}

TEST(AnimationCurveEditing, InterpolateKeyOnSteppedSegments)
{
    const Keyframe key = InterpolateKey(Keyframe(0.0f, 1.0f, 0.0f, kRefInf), Keyframe(1.0f, 3.0f), 0.5f);
    EXPECT_EQ(1.0f, key.value);
    EXPECT_EQ(kRefInf, key.inSlope);
    EXPECT_EQ(kRefInf, key.outSlope);

    const KeyframeVec3 vec = InterpolateKey(KeyframeVec3(0.0f, Vector3f(0, 0, 0)),
                                            KeyframeVec3(1.0f, Vector3f(2, 2, 2), Vector3f(0, kRefInf, 0), Vector3f(0, 0, 0)),
                                            0.5f);
    EXPECT_FLOAT_EQ(1.0f, vec.value.x);
    EXPECT_EQ(0.0f, vec.value.y);
    EXPECT_EQ(kRefInf, vec.inSlope.y);
    EXPECT_FLOAT_EQ(3.0f, vec.inSlope.x);

    const KeyframeQuat quat = InterpolateKey(
        KeyframeQuat(0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(kRefInf, 0, 0, 0)),
        KeyframeQuat(1.0f, Quaternionf(1, 0, 0, 0)), 0.5f);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), quat.value);
    EXPECT_EQ(kRefInf, quat.inSlope.x);
    EXPECT_FLOAT_EQ(-1.5f, quat.inSlope.w);
}

TEST(AnimationCurveEditing, MoveKey)
{
    AnimationCurve curve = MakeEditCurve();
    // Moving into another segment re-sorts the key.
    EXPECT_EQ(3, MoveKey(curve, 1, Keyframe(4.0f, 7.0f)));
    EXPECT_EQ(4.0f, curve.GetKey(3).time);
    EXPECT_EQ(7.0f, curve.GetKey(3).value);
    EXPECT_EQ(5, curve.GetKeyCount());

    // A new time within 0.00001 of a neighbour's keeps the old time (the value changes).
    curve = MakeEditCurve();
    EXPECT_EQ(2, MoveKey(curve, 2, Keyframe(3.5f - 0.000005f, 9.0f)));
    EXPECT_EQ(2.0f, curve.GetKey(2).time);
    EXPECT_EQ(9.0f, curve.GetKey(2).value);
    EXPECT_EQ(2, MoveKey(curve, 2, Keyframe(3.5f, 8.0f)));
    EXPECT_EQ(2.0f, curve.GetKey(2).time);

    // Exactly on the first or last key's time: refused, and the curve keeps the key.
    for (const float endTime : {0.0f, 5.0f})
    {
        curve = MakeEditCurve();
        EXPECT_EQ(-1, MoveKey(curve, 2, Keyframe(endTime, 9.0f)));
        ASSERT_EQ(5, curve.GetKeyCount());
        EXPECT_EQ(MakeEditCurve().GetKey(2), curve.GetKey(2));
    }

    EXPECT_EQ(-1, MoveKey(curve, 5, Keyframe(1.5f, 0.0f)));
    EXPECT_EQ(-1, MoveKey(curve, -1, Keyframe(1.5f, 0.0f)));
    EXPECT_EQ(5, curve.GetKeyCount());
}

TEST(AnimationCurveEditing, ExtractRangeKeepsTheShape)
{
    // Interpolated end keys carry the cubic's own value and slope, so the extracted curve is the
    // same shape shifted to start at 0.
    const AnimationCurve source = MakeEditCurve();
    struct Case
    {
        float start, end;
        int keyCount;
    };
    const Case cases[] = {{0.5f, 4.2f, 5}, {1.0f, 3.5f, 3}, {-2.0f, 9.0f, 5}, {1.0005f, 2.5f, 3}, {2.2f, 2.3f, 2}};
    for (const Case& c : cases)
    {
        AnimationCurve extracted;
        ASSERT_TRUE(ExtractRange(source, c.start, c.end, extracted)) << c.start;
        EXPECT_EQ(c.keyCount, extracted.GetKeyCount()) << c.start;
        const float first = std::max(c.start, 0.0f);
        const float last = std::min(c.end, 5.0f);
        // End keys within 0.001 of a source key are that key.
        EXPECT_NEAR(first - c.start, extracted.GetKey(0).time, 0.001f);
        EXPECT_NEAR(last - c.start, extracted.GetKey(extracted.GetKeyCount() - 1).time, 0.001f);
        for (float t = first; t <= last; t += 0.05f)
            EXPECT_TRUE(EditedValueNear(extracted.EvaluateClamp(t - c.start), source.EvaluateClamp(t), 2e-4f))
                << c.start << " t " << t;
    }

    // Too short, invalid or NaN ranges leave the destination untouched.
    AnimationCurve destination = MakeEditCurve();
    EXPECT_FALSE(ExtractRange(source, 1.0f, 1.0005f, destination));
    EXPECT_FALSE(ExtractRange(source, 7.0f, 8.0f, destination));
    EXPECT_FALSE(ExtractRange(source, std::numeric_limits<float>::quiet_NaN(), 2.0f, destination));
    EXPECT_FALSE(ExtractRange(AnimationCurve(), 0.0f, 2.0f, destination));
    EXPECT_EQ(5, destination.GetKeyCount());

    AnimationCurveVec3 vec3;
    vec3.AddKey(KeyframeVec3(0.0f, Vector3f(0, 1, 2), Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
    vec3.AddKey(KeyframeVec3(2.0f, Vector3f(2, 1, 0), Vector3f(1, 0, -1), Vector3f(1, 0, -1)));
    AnimationCurveVec3 vec3Part;
    ASSERT_TRUE(ExtractRange(vec3, 0.5f, 1.5f, vec3Part));
    for (float t = 0.5f; t <= 1.5f; t += 0.1f)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(EditedValueNear(vec3Part.EvaluateClamp(t - 0.5f)[c], vec3.EvaluateClamp(t)[c], 2e-4f));
}

TEST(AnimationCurveEditing, CloseLoopRepeatsTheFirstKey)
{
    AnimationCurve curve = MakeEditCurve();
    CloseLoop(curve, 6.0f);
    ASSERT_EQ(6, curve.GetKeyCount());
    const Keyframe& first = curve.GetKey(0);
    const Keyframe& last = curve.GetKey(5);
    EXPECT_EQ(6.0f, last.time);
    EXPECT_EQ(first.value, last.value);
    // Looped smoothing: key 0 between key 4 (before the loop key) and key 1; the loop key between
    // key 4 and key 1 as well.
    const float s40 = (first.value - curve.GetKey(4).value) / (first.time - curve.GetKey(4).time);
    const float s01 = (curve.GetKey(1).value - first.value) / (curve.GetKey(1).time - first.time);
    EXPECT_FLOAT_EQ(0.5f * s40 + 0.5f * s01, first.inSlope);
    const float s45 = (last.value - curve.GetKey(4).value) / (last.time - curve.GetKey(4).time);
    const float s51 = (curve.GetKey(1).value - last.value) / (curve.GetKey(1).time - last.time);
    EXPECT_FLOAT_EQ(0.5f * s45 + 0.5f * s51, last.outSlope);

    AnimationCurve empty;
    CloseLoop(empty, 1.0f);
    EXPECT_EQ(0, empty.GetKeyCount());
}

TEST(AnimationCurveEditing, MergeComponentBuildsAndRefinesVectorCurves)
{
    AnimationCurve y;
    const Keyframe yKeys[] = {Keyframe(0.0f, 1.0f, 0.0f, 2.0f), Keyframe(1.0f, 3.0f, 0.0f, 0.0f),
                              Keyframe(2.0f, 2.0f, -1.0f, -1.0f)};
    y.Assign(std::begin(yKeys), std::end(yKeys));
    y.SetPreInfinity(2);
    y.SetRotationOrder(1);

    // An empty vector curve takes the float keys; the other components hold the default value.
    AnimationCurveVec3 vec3;
    MergeComponent(vec3, y, 1, 5.0f);
    ASSERT_EQ(3, vec3.GetKeyCount());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(yKeys[i].time, vec3.GetKey(i).time);
        EXPECT_EQ(Vector3f(5.0f, yKeys[i].value, 5.0f), vec3.GetKey(i).value);
        EXPECT_EQ(Vector3f(0.0f, yKeys[i].inSlope, 0.0f), vec3.GetKey(i).inSlope);
        EXPECT_EQ(Vector3f(0.0f, yKeys[i].outSlope, 0.0f), vec3.GetKey(i).outSlope);
    }
    EXPECT_EQ(1, vec3.GetRotationOrder());
    EXPECT_EQ(kCurveWrapClamp, vec3.GetPreInfinityInternal()); // only component 0 copies wrap kinds

    // Merging x with other key times adds keys without changing y's shape, and x follows its curve.
    AnimationCurve x;
    const Keyframe xKeys[] = {Keyframe(0.5f, -1.0f, 0.0f, 1.0f), Keyframe(1.0f, 0.0f), Keyframe(1.75f, 4.0f)};
    x.Assign(std::begin(xKeys), std::end(xKeys));
    x.SetPreInfinity(2);
    x.SetPostInfinity(4);
    MergeComponent(vec3, x, 0, 0.0f);
    EXPECT_EQ(5, vec3.GetKeyCount()); // 0, 0.5, 1, 1.75, 2
    EXPECT_EQ(kCurveWrapRepeat, vec3.GetPreInfinityInternal());
    EXPECT_EQ(kCurveWrapPingPong, vec3.GetPostInfinityInternal());
    for (float t = 0.0f; t <= 2.0f; t += 0.05f)
        EXPECT_TRUE(EditedValueNear(vec3.EvaluateClamp(t).y, y.EvaluateClamp(t), 1e-4f)) << t;
    for (float t = 0.5f; t <= 1.75f; t += 0.05f)
        EXPECT_TRUE(EditedValueNear(vec3.EvaluateClamp(t).x, x.EvaluateClamp(t), 1e-4f)) << t;

    // A one-key float curve sets the component to its value with flat slopes.
    AnimationCurve single;
    single.AddKey(Keyframe(0.0f, 7.0f, 3.0f, 3.0f));
    MergeComponent(vec3, single, 2, 0.0f);
    for (int i = 0; i < vec3.GetKeyCount(); ++i)
    {
        EXPECT_EQ(7.0f, vec3.GetKey(i).value.z);
        EXPECT_EQ(0.0f, vec3.GetKey(i).outSlope.z);
    }

    // Out-of-range components change nothing.
    const AnimationCurveVec3 before = vec3;
    MergeComponent(vec3, x, 3, 0.0f);
    EXPECT_EQ(before.GetKeys(), vec3.GetKeys());

    AnimationCurveQuat quat;
    MergeComponent(quat, y, 3, 0.0f);
    ASSERT_EQ(3, quat.GetKeyCount());
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), quat.GetKey(0).value);
}

TEST(AnimationCurveEditing, QuaternionContinuity)
{
    const float h = 0.70710677f;
    AnimationCurveQuat curve;
    const Quaternionf values[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, -h, 0, -h), Quaternionf(0, 1, 0, 0),
                                  Quaternionf(0, -h, 0, h)};
    for (int i = 0; i < 4; ++i)
        curve.AddKey(KeyframeQuat((float)i, values[i]));

    AnimationCurveQuat last = curve;
    FixLastKeyContinuity(last);
    EXPECT_EQ(Quaternionf(0, h, 0, -h), last.GetKey(3).value);
    EXPECT_EQ(values[1], last.GetKey(1).value);

    EnsureQuaternionContinuity(curve);
    // Each key is the same rotation as before and faces its predecessor (the first faced the last
    // key as it was before the pass).
    EXPECT_GE(Dot(curve.GetKey(0).value, values[3]), 0.0f);
    for (int i = 0; i < 4; ++i)
    {
        const Quaternionf& q = curve.GetKey(i).value;
        EXPECT_TRUE(q == values[i] || q == -values[i]) << i;
        if (i > 0)
        {
            EXPECT_GE(Dot(q, curve.GetKey(i - 1).value), 0.0f) << i;
        }
    }
    // The slopes are the smoothed ones: the same as smoothing each component as a float curve.
    for (int c = 0; c < 4; ++c)
    {
        AnimationCurve component;
        for (int i = 0; i < 4; ++i)
            component.AddKey(Keyframe((float)i, curve.GetKey(i).value[c]));
        for (int i = 0; i < 4; ++i)
        {
            SmoothTangents(component, i, 0.0f);
            EXPECT_FLOAT_EQ(component.GetKey(i).inSlope, curve.GetKey(i).inSlope[c]) << i << " component " << c;
        }
    }
}
