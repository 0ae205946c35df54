#include "Runtime/Math/SphericalHarmonicsL2.h"

namespace SphericalHarmonicsConstants
{
// Normalisation of the basis functions (band 2's zonal function in the form z² - 1/3).
constexpr float kBasis0 = 0.2820948f;
constexpr float kBasis1 = 0.48860252f;
constexpr float kBasis2 = 1.0925485f;
constexpr float kBasis6 = 0.9461747f;
constexpr float kBasis8 = 0.54627424f;
// Normalisation times the cosine lobe's band weight over pi, with the sign that cancels the basis
// sign of each coefficient.
constexpr float kLightWeights[9] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                    -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656855f};
// 16·pi/17: makes the projected light evaluate to its colour in the light's direction.
constexpr float kDirectionalScale = 2.956793f;
}

void SphericalHarmonicsL2::Clear()
{
    for (float& c : m_Coefficients)
        c = 0.0f;
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBAf& color)
{
    Get(0, 0) += color.r;
    Get(1, 0) += color.g;
    Get(2, 0) += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBAf& color)
{
    using namespace SphericalHarmonicsConstants;
    const float basis[kCoefficientCount] = {
        kBasis0,
        kBasis1 * -d.y,
        kBasis1 * d.z,
        kBasis1 * -d.x,
        kBasis2 * (d.x * d.y),
        kBasis2 * -(d.y * d.z),
        kBasis6 * (d.z * d.z - 0.33333334f),
        kBasis2 * -(d.x * d.z),
        kBasis8 * (d.x * d.x - d.y * d.y),
    };
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        const float intensity = color[channel] * kDirectionalScale;
        for (int i = 0; i < kCoefficientCount; ++i)
            Get(channel, i) += (basis[i] * kLightWeights[i]) * intensity;
    }
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        m_Coefficients[i] += other.m_Coefficients[i];
    return *this;
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator*=(float scale)
{
    for (float& c : m_Coefficients)
        c *= scale;
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        m_Coefficients[i] += other.m_Coefficients[i] * weight;
}

void SphericalHarmonicsL2::GetShaderConstants(Vector4f out[kShaderConstantCount]) const
{
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        out[channel] = Vector4f(Get(channel, 3), Get(channel, 1), Get(channel, 2), Get(channel, 0) - Get(channel, 6));
        out[channel + 3] = Vector4f(Get(channel, 4), Get(channel, 5), 3.0f * Get(channel, 6), Get(channel, 7));
    }
    out[6] = Vector4f(Get(0, 8), Get(1, 8), Get(2, 8), 1.0f);
}

void SphericalHarmonicsL2::Evaluate(const Vector3f* directions, int count, ColorRGBAf* out) const
{
    if (count <= 0)
        return;
    Vector4f constants[kShaderConstantCount];
    GetShaderConstants(constants);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& n = directions[i];
        const Vector4f linear(n.x, n.y, n.z, 1.0f);
        const Vector4f quadratic(n.x * n.y, n.y * n.z, n.z * n.z, n.z * n.x);
        const float band2Last = n.x * n.x - n.y * n.y;
        ColorRGBAf color(0.0f, 0.0f, 0.0f, 1.0f);
        for (int channel = 0; channel < kChannelCount; ++channel)
            color[channel] = Dot(constants[channel], linear) + Dot(constants[channel + 3], quadratic) +
                             constants[6][channel] * band2Last;
        out[i] = color;
    }
}

bool SphericalHarmonicsL2::operator==(const SphericalHarmonicsL2& other) const
{
    for (int i = 0; i < kFloatCount; ++i)
    {
        if (m_Coefficients[i] != other.m_Coefficients[i])
            return false;
    }
    return true;
}
