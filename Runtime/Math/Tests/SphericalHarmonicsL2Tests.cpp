// Expected values are derived by hand from the published real spherical-harmonic basis
// (normalisations sqrt(1/4π), sqrt(3/4π), sqrt(15/4π), sqrt(5/16π), sqrt(15/16π)) and the band
// weights of a clamped cosine lobe (π, 2π/3, π/4). By the addition theorem, a directional light
// from d projected onto bands 0 to 2 and scaled by 16π/17 evaluates in a direction n to
//   colour · (4/17) · (1 + 2·cosγ + (5/4)·P2(cosγ)),   cosγ = n·d,  P2(x) = (3x² - 1)/2,
// which is the colour itself in the light's direction.
#include <gtest/gtest.h>
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

using namespace MathTest;

namespace
{
float ExpectedDirectionalResponse(float cosine)
{
    return (4.0f / 17.0f) * (1.0f + 2.0f * cosine + 1.25f * (3.0f * cosine * cosine - 1.0f) * 0.5f);
}

ColorRGBAf EvaluateOne(const SphericalHarmonicsL2& sh, const Vector3f& direction)
{
    ColorRGBAf out;
    sh.Evaluate(&direction, 1, &out);
    return out;
}
}

TEST(SphericalHarmonicsL2, AmbientLightFillsTheConstantTerm)
{
    SphericalHarmonicsL2 sh;
    sh.AddAmbientLight(ColorRGBAf(1, 0.5f, 0.25f, 1));
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 1; i < 9; ++i)
            EXPECT_EQ(0.0f, sh.Get(channel, i));
    EXPECT_EQ(1.0f, sh.Get(0, 0));
    EXPECT_EQ(0.5f, sh.Get(1, 0));
    EXPECT_EQ(0.25f, sh.Get(2, 0));
    // Evaluation of an ambient colour a returns a·1 everywhere (A.w = c0 - c6 = c0).
    const ColorRGBAf up = EvaluateOne(sh, Vector3f(0, 0, 1));
    EXPECT_EQ(ColorRGBAf(1, 0.5f, 0.25f, 1), up);
    EXPECT_EQ(ColorRGBAf(1, 0.5f, 0.25f, 1), EvaluateOne(sh, Vector3f(0.6f, -0.8f, 0)));
}

TEST(SphericalHarmonicsL2, DirectionalLightCoefficients)
{
    // Light along z: only the constant, z and zonal terms; with colour 1:
    // c0 = (1/4π)·16π/17 = 4/17, c2 = (3/4π)·(2/3)·16π/17 = 8/17, c6 = (5/16π)·(1/4)·2·16π/17 = 5/34.
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1));
    const float expectedZ[9] = {4.0f / 17.0f, 0, 8.0f / 17.0f, 0, 0, 0, 5.0f / 34.0f, 0, 0};
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(expectedZ[i], sh.Get(channel, i), 1e-6f) << channel << "," << i;

    // Light along x: the constant, x, zonal and x² - y² terms. The zonal term is (3z² - 1) = -1
    // times (5/16π)(1/4)(16π/17) = 5/68, the last (15/16π)(1/4)(16π/17) = 15/68.
    sh.Clear();
    sh.AddDirectionalLight(Vector3f(1, 0, 0), ColorRGBAf(2, 2, 2, 0));
    const float expectedX[9] = {8.0f / 17.0f, 0, 0, 16.0f / 17.0f, 0, 0, -10.0f / 68.0f, 0, 30.0f / 68.0f};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expectedX[i], sh.Get(1, i), 1e-6f) << i;
}

TEST(SphericalHarmonicsL2, DirectionalLightEvaluatesToTheCosineLobe)
{
    Random random;
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f light = random.UnitVector();
        const ColorRGBAf color(random.Range(0, 2), random.Range(0, 2), random.Range(0, 2), 1);
        SphericalHarmonicsL2 sh;
        sh.AddDirectionalLight(light, color);

        Vector3f directions[4] = {light, -light, OrthoNormalVector(light), random.UnitVector()};
        ColorRGBAf results[4];
        sh.Evaluate(directions, 4, results);
        for (int k = 0; k < 4; ++k)
        {
            const float response = ExpectedDirectionalResponse(Dot(directions[k], light));
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(color[channel] * response, results[k][channel], 2e-6f * (1 + color[channel]));
            EXPECT_EQ(1.0f, results[k].a);
        }
        // In the light's direction the colour comes back; opposite it 1/17 of it.
        EXPECT_NEAR(color.r, results[0].r, 1e-5f);
        EXPECT_NEAR(color.r / 17.0f, results[1].r, 1e-5f);
    }
}

TEST(SphericalHarmonicsL2, ShaderConstantsLayout)
{
    SphericalHarmonicsL2 sh;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 9; ++i)
            sh.Get(channel, i) = (float)(channel * 10 + i + 1);
    Vector4f c[7];
    sh.GetShaderConstants(c);
    // A = (c3, c1, c2, c0 - c6), B = (c4, c5, 3·c6, c7), C = (c8 of each channel, 1).
    EXPECT_EQ(Vector4f(4, 2, 3, 1 - 7), c[0]);
    EXPECT_EQ(Vector4f(14, 12, 13, 11 - 17), c[1]);
    EXPECT_EQ(Vector4f(24, 22, 23, 21 - 27), c[2]);
    EXPECT_EQ(Vector4f(5, 6, 21, 8), c[3]);
    EXPECT_EQ(Vector4f(15, 16, 51, 18), c[4]);
    EXPECT_EQ(Vector4f(25, 26, 81, 28), c[5]);
    EXPECT_EQ(Vector4f(9, 19, 29, 1), c[6]);
    // The channel-major storage order.
    EXPECT_EQ(12.0f, sh.GetPtr()[10]);
}

TEST(SphericalHarmonicsL2, EvaluateBasisPolynomials)
{
    // One coefficient at a time selects its basis polynomial (3z² - 1 for index 6).
    const Vector3f n(0.3f, -0.5f, 0.8f);
    const float x = n.x, y = n.y, z = n.z;
    const float basis[9] = {1, y, z, x, x * y, y * z, 3 * z * z - 1, x * z, x * x - y * y};
    for (int i = 0; i < 9; ++i)
    {
        SphericalHarmonicsL2 sh;
        sh.Get(1, i) = 2.0f;
        const ColorRGBAf result = EvaluateOne(sh, n);
        EXPECT_NEAR(2.0f * basis[i], result.g, 1e-6f) << i;
        EXPECT_EQ(0.0f, result.r) << i;
    }
    // Nothing is written for a count of zero or less.
    SphericalHarmonicsL2 sh;
    ColorRGBAf untouched(7, 7, 7, 7);
    sh.Evaluate(&n, 0, &untouched);
    sh.Evaluate(&n, -3, &untouched);
    EXPECT_EQ(ColorRGBAf(7, 7, 7, 7), untouched);
}

TEST(SphericalHarmonicsL2, SumsAndWeights)
{
    SphericalHarmonicsL2 a, b;
    a.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(1, 0, 0, 1));
    b.AddAmbientLight(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    SphericalHarmonicsL2 sum = a;
    sum += b;
    SphericalHarmonicsL2 weighted = a;
    weighted.AddWeighted(b, 0.5f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        EXPECT_EQ(a.GetPtr()[i] + b.GetPtr()[i], sum.GetPtr()[i]);
        EXPECT_EQ(a.GetPtr()[i] + b.GetPtr()[i] * 0.5f, weighted.GetPtr()[i]);
    }
    sum.Clear();
    EXPECT_EQ(SphericalHarmonicsL2(), sum);
}
