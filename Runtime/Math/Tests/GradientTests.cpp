// Gradients against the independent reference table (key quantisation, blend and fixed evaluation,
// 8-bit results and baking), and the key-count rules.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Tests/CurveAndColorReference.h"

namespace
{
using namespace CurveAndColorReference;

Gradient MakeReferenceGradient(const RefGradient& ref)
{
    Gradient g;
    g.SetKeys(kRefGradientColorKeys + ref.firstColorKey, ref.colorKeyCount, kRefGradientAlphaKeys + ref.firstAlphaKey,
              ref.alphaKeyCount);
    g.SetMode(ref.mode);
    return g;
}

GradientColorKey ColorKey(float r, float g, float b, float time)
{
    return GradientColorKey{ColorRGBAf(r, g, b, 0.25f), time};
}
}

TEST(Gradient, DefaultIsOpaqueWhiteEverywhere)
{
    const Gradient g;
    EXPECT_EQ(2, g.GetNumColorKeys());
    EXPECT_EQ(2, g.GetNumAlphaKeys());
    EXPECT_EQ(Gradient::kModeBlend, g.GetMode());
    for (float t : {-10.0f, -0.001f, 0.0f, 0.3f, 1.0f, 2.0f, std::numeric_limits<float>::infinity()})
    {
        EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), g.Evaluate(t)) << t;
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), g.EvaluateToColor32(t)) << t;
    }
    for (int i = 2; i < Gradient::kMaxKeys; ++i)
        EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), g.GetKey(i));
}

TEST(Gradient, EvaluationMatchesReference)
{
    for (const RefGradient& ref : kRefGradients)
    {
        const Gradient g = MakeReferenceGradient(ref);
        for (int i = 0; i < ref.sampleCount; ++i)
        {
            const RefGradientSample& s = kRefGradientSamples[ref.firstSample + i];
            const ColorRGBAf c = g.Evaluate(s.time);
            const ColorRGBA32 b = g.EvaluateToColor32(s.time);
            for (int ch = 0; ch < 4; ++ch)
            {
                EXPECT_NEAR(s.color[ch], c[ch], 1e-6f) << ref.name << " t " << s.time << " channel " << ch;
                EXPECT_EQ(s.bytes[ch], b[ch]) << ref.name << " t " << s.time << " channel " << ch;
            }
        }
        // Four times at once give the same colours as one at a time.
        for (int i = 0; i + 4 <= ref.sampleCount; i += 4)
        {
            float times[4];
            for (int k = 0; k < 4; ++k)
                times[k] = kRefGradientSamples[ref.firstSample + i + k].time;
            ColorRGBAf colors[4];
            ColorRGBA32 bytes[4];
            g.Evaluate(times, colors);
            g.EvaluateToColor32(times, bytes);
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(g.Evaluate(times[k]), colors[k]) << ref.name;
                EXPECT_EQ(g.EvaluateToColor32(times[k]), bytes[k]) << ref.name;
            }
        }
    }
}

TEST(Gradient, BakeMatchesReference)
{
    for (int i = 0; i < (int)(sizeof(kRefGradients) / sizeof(kRefGradients[0])); ++i)
    {
        const RefBakedGradient& expected = kRefBakedGradients[i];
        BakedGradient baked;
        BakeGradient(MakeReferenceGradient(kRefGradients[i]), baked);
        EXPECT_EQ(expected.count, baked.m_Count) << kRefGradients[i].name;
        for (int k = 0; k < BakedGradient::kMaxSamples; ++k)
        {
            EXPECT_EQ(expected.times[k], baked.m_Times[k]) << kRefGradients[i].name << " sample " << k;
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(expected.colors[k][ch], baked.m_Colors[k][ch]) << kRefGradients[i].name << " sample " << k;
            if (k > 0 && k < expected.paddedCount)
            {
                EXPECT_FLOAT_EQ(expected.inverseSteps[k], baked.m_InverseSteps[k]) << kRefGradients[i].name << " " << k;
            }
        }
    }

    // The default gradient's colour and alpha times coincide: 0 and 1, then the appended 1.
    BakedGradient baked;
    BakeGradient(Gradient(), baked);
    EXPECT_EQ(3, baked.m_Count);
    EXPECT_EQ(0.0f, baked.m_Times[0]);
    EXPECT_EQ(1.0f, baked.m_Times[1]);
    EXPECT_EQ(1.0f, baked.m_Times[2]);
}

TEST(Gradient, SettingKeys)
{
    Gradient g;
    // One key becomes two of the same colour at the ends; the alphas are untouched.
    const GradientColorKey red = ColorKey(1, 0, 0, 0.3f);
    g.SetColorKeys(&red, 1);
    EXPECT_EQ(2, g.GetNumColorKeys());
    EXPECT_EQ(0, g.GetColorTime(0));
    EXPECT_EQ(65535, g.GetColorTime(1));
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), g.GetKey(0));
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), g.GetKey(1));
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), g.Evaluate(0.7f));

    // Times: clamped, scaled by 65535 and rounded (0.5 -> 32768); NaN counts as 0.
    const GradientColorKey keys[] = {ColorKey(0, 0, 0, -1.0f), ColorKey(0, 0, 0, 0.5f),
                                     ColorKey(0, 0, 0, std::numeric_limits<float>::quiet_NaN()),
                                     ColorKey(0, 0, 0, 7.0f)};
    g.SetColorKeys(keys, 4);
    EXPECT_EQ(0, g.GetColorTime(0));
    EXPECT_EQ(0, g.GetColorTime(1));
    EXPECT_EQ(32768, g.GetColorTime(2));
    EXPECT_EQ(65535, g.GetColorTime(3));

    // Only eight keys are taken; a negative count is none.
    GradientAlphaKey alphas[10];
    for (int i = 0; i < 10; ++i)
        alphas[i] = GradientAlphaKey{0.1f * i, 1.0f - 0.1f * i};
    g.SetAlphaKeys(alphas, 10);
    EXPECT_EQ(8, g.GetNumAlphaKeys());
    EXPECT_FLOAT_EQ(0.7f, g.GetKey(0).a); // sorted ascending by time: alpha 0.7 at time 0.3
    EXPECT_EQ(0.0f, g.GetKey(0).r);       // colour channels untouched by alpha keys
    g.SetAlphaKeys(alphas, -3);
    EXPECT_EQ(2, g.GetNumAlphaKeys());
    EXPECT_EQ(g.GetKey(0).a, g.GetKey(1).a);
}

TEST(Gradient, ValidationRepairsStoredCounts)
{
    Gradient g;
    g.SetNumColorKeysRaw(0);
    g.SetNumAlphaKeysRaw(1);
    g.GetKey(0) = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f);
    g.ValidateColorKeys();
    g.ValidateAlphaKeys();
    EXPECT_EQ(2, g.GetNumColorKeys());
    EXPECT_EQ(2, g.GetNumAlphaKeys());
    EXPECT_EQ(ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f), g.GetKey(1));

    // Counts beyond the eight records are cut; evaluation never reads past them either.
    g.SetNumColorKeysRaw(200);
    g.SetNumAlphaKeysRaw(9);
    g.Evaluate(0.5f);
    g.ValidateColorKeys();
    g.ValidateAlphaKeys();
    EXPECT_EQ(8, g.GetNumColorKeys());
    EXPECT_EQ(8, g.GetNumAlphaKeys());
}

TEST(Gradient, BlendAndFixedModes)
{
    Gradient g;
    const GradientColorKey keys[] = {ColorKey(0, 0, 0, 0.0f), ColorKey(1, 1, 1, 1.0f)};
    g.SetColorKeys(keys, 2);
    const ColorRGBAf quarter = g.Evaluate(0.25f);
    EXPECT_NEAR(0.25f, quarter.r, 1e-6f);
    EXPECT_NEAR(0.25f, quarter.b, 1e-6f);

    // Fixed (and any non-zero mode): each key's colour covers the range up to its own time.
    for (int mode : {1, 2, -1})
    {
        g.SetMode(mode);
        EXPECT_EQ(0.0f, g.Evaluate(0.0f).r);
        EXPECT_EQ(0.0f, g.Evaluate(-1.0f).r);
        EXPECT_EQ(1.0f, g.Evaluate(1e-6f).r);
        EXPECT_EQ(1.0f, g.Evaluate(0.5f).r);
    }
}
