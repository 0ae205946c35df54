#pragma once
// Low-frequency lighting as nine real spherical-harmonic coefficients per colour channel (bands 0
// to 2). Coefficients are stored channel-major: 0 to 8 of red, then of green, then of blue. Within
// a channel they belong to the basis polynomials 1, y, z, x, x·y, y·z, 3z² - 1, x·z, x² - y².
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class SphericalHarmonicsL2
{
public:
    enum
    {
        kCoefficientCount = 9,
        kChannelCount = 3,
        kFloatCount = kCoefficientCount * kChannelCount,
        kShaderConstantCount = 7,
    };

    // All coefficients zero.
    SphericalHarmonicsL2() { Clear(); }

    float& Get(int channel, int index) { return m_Coefficients[channel * kCoefficientCount + index]; }
    float Get(int channel, int index) const { return m_Coefficients[channel * kCoefficientCount + index]; }
    float* GetPtr() { return m_Coefficients; }
    const float* GetPtr() const { return m_Coefficients; }

    void Clear();
    // Adds the colour's red, green and blue to coefficient 0 of each channel (alpha ignored).
    void AddAmbientLight(const ColorRGBAf& color);
    // Adds the cosine-weighted projection of a directional light arriving from the unit direction
    // (not normalised here), scaled so that evaluating in that direction gives back the colour.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    SphericalHarmonicsL2& operator*=(float scale);
    // Adds other's coefficients times weight (blending of light probes).
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);

    // Seven shader constants: A for red, green, blue = (c3, c1, c2, c0 - c6); B for red, green,
    // blue = (c4, c5, 3·c6, c7); C = (c8 of red, green, blue, 1).
    void GetShaderConstants(Vector4f out[kShaderConstantCount]) const;
    // Colours in count directions (not normalised), alpha 1. Nothing is written for count <= 0.
    void Evaluate(const Vector3f* directions, int count, ColorRGBAf* out) const;

    bool operator==(const SphericalHarmonicsL2& other) const;
    bool operator!=(const SphericalHarmonicsL2& other) const { return !(*this == other); }

private:
    float m_Coefficients[kFloatCount];
};
