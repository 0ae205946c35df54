#pragma once
// The colour gradient: up to eight colour keys and eight alpha keys over the time range 0 to 1, with
// times stored as 16-bit fractions (65535 is 1.0). Colour key i and alpha key i share the colour
// record m_Keys[i] (r, g, b from the colour key, a from the alpha key) but are independent lists.
// Blend mode interpolates between neighbouring keys; fixed mode holds each key's colour over the
// range that ends at its time. A fixed-size value that owns no memory.
#include <cstdint>
#include "Runtime/Math/ColorRGBAf.h"

// The key records of the managed interface.
struct GradientColorKey
{
    ColorRGBAf color; // alpha unused
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;
    enum Mode
    {
        kModeBlend = 0,
        kModeFixed = 1, // and every other non-zero value
    };

    // Opaque white: two colour and two alpha keys of (1, 1, 1, 1) at times 0 and 1, blend mode.
    Gradient();

    // At most eight keys are taken; times are clamped to [0, 1] and quantised, the keys sorted by
    // time (stable), and fewer than two keys completed to two.
    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    void SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount);

    // Repairs the key counts: fewer than two keys become two keys at times 0 and 1 with the first
    // key's colour (alpha); more than eight (only possible from stored data) are cut to eight.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    // The colours at four times (not clamped: times outside the keys take the end keys' colours).
    void Evaluate(const float times[4], ColorRGBAf out[4]) const;
    ColorRGBAf Evaluate(float time) const;
    // Evaluate with every channel converted to the nearest byte.
    void EvaluateToColor32(const float times[4], ColorRGBA32 out[4]) const;
    ColorRGBA32 EvaluateToColor32(float time) const;

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }

    // Raw access as stored data sees the fields; writers run ValidateColorKeys and
    // ValidateAlphaKeys afterwards.
    ColorRGBAf& GetKey(int i) { return m_Keys[i]; }
    const ColorRGBAf& GetKey(int i) const { return m_Keys[i]; }
    uint16_t& GetColorTime(int i) { return m_ColorTimes[i]; }
    uint16_t GetColorTime(int i) const { return m_ColorTimes[i]; }
    uint16_t& GetAlphaTime(int i) { return m_AlphaTimes[i]; }
    uint16_t GetAlphaTime(int i) const { return m_AlphaTimes[i]; }
    void SetNumColorKeysRaw(uint8_t count) { m_NumColorKeys = count; }
    void SetNumAlphaKeysRaw(uint8_t count) { m_NumAlphaKeys = count; }

private:
    ColorRGBAf m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int m_Mode;
};

// A gradient sampled once at its key times, for repeated look-ups without searching keys.
struct BakedGradient
{
    static constexpr int kMaxSamples = 16;
    ColorRGBA32 m_Colors[kMaxSamples];
    float m_Times[kMaxSamples]; // ascending, ending at 1.0
    float m_InverseSteps[kMaxSamples]; // entry k: 1 / (time k - time k-1); entry 0 unused
    int m_Count; // samples in use
};

// Samples the gradient at its colour and alpha key times (just before them in fixed mode) and at 1.0.
void BakeGradient(const Gradient& gradient, BakedGradient& baked);
