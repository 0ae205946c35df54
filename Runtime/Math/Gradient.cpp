#include "Runtime/Math/Gradient.h"
#include <algorithm>
#include <utility>
#include "Runtime/Math/ColorConversions.h"

namespace GradientDetail
{
constexpr float kTimeScale = 65535.0f;
// The float nearest to 1/65535: colour-key times are baked by multiplying with it.
constexpr float kInverseTimeScale = 1.5259022e-5f;

// clamp(time, 0, 1)·65535 + 0.5 truncated; NaN gives 0.
inline uint16_t QuantizeGradientTime(float time)
{
    if (!(time > 0.0f))
        return 0;
    return (uint16_t)(FloatMin(time, 1.0f) * kTimeScale + 0.5f);
}

// Stable exchange sort: a neighbour pair is swapped only when the later value is strictly smaller,
// then the scan steps back one place. swapAt(i) exchanges entries i - 1 and i.
template <class Less, class SwapAt>
void ExchangeSort(int count, Less less, SwapAt swapAt)
{
    int i = 1;
    while (i < count)
    {
        if (less(i, i - 1))
        {
            swapAt(i);
            if (i > 1)
                --i;
        }
        else
        {
            ++i;
        }
    }
}

// The colour of one channel at scaled time T from keys (times, values): blend or fixed.
inline float EvaluateGradientChannel(float scaledTime, const uint16_t* times, const ColorRGBAf* keys, int channel,
                                     int count, bool fixed)
{
    const float t = Clamp(scaledTime, (float)times[0], (float)times[count - 1]);
    if (fixed)
    {
        int j = 0;
        while (j < count - 1 && (float)times[j] < t)
            ++j;
        return keys[j][channel];
    }
    int j = 1;
    while (j < count - 1 && (float)times[j] < t)
        ++j;
    const float t0 = times[j - 1];
    const float t1 = times[j];
    const float f = FloatMin((t - t0) / FloatMax(t1 - t0, 0.000001f), 1.0f);
    const float v0 = keys[j - 1][channel];
    return v0 + f * (keys[j][channel] - v0);
}
}

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = i < 2 ? ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
    m_Mode = kModeBlend;
}

void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    const int n = std::clamp(count, 0, (int)kMaxKeys);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = keys[i].color.r;
        m_Keys[i].g = keys[i].color.g;
        m_Keys[i].b = keys[i].color.b;
        m_ColorTimes[i] = GradientDetail::QuantizeGradientTime(keys[i].time);
    }
    m_NumColorKeys = (uint8_t)n;
    GradientDetail::ExchangeSort(
        n, [this](int a, int b) { return m_ColorTimes[a] < m_ColorTimes[b]; },
        [this](int i) {
            std::swap(m_ColorTimes[i], m_ColorTimes[i - 1]);
            std::swap(m_Keys[i].r, m_Keys[i - 1].r);
            std::swap(m_Keys[i].g, m_Keys[i - 1].g);
            std::swap(m_Keys[i].b, m_Keys[i - 1].b);
        });
    if (n < 2)
        ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    const int n = std::clamp(count, 0, (int)kMaxKeys);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = keys[i].alpha;
        m_AlphaTimes[i] = GradientDetail::QuantizeGradientTime(keys[i].time);
    }
    m_NumAlphaKeys = (uint8_t)n;
    GradientDetail::ExchangeSort(
        n, [this](int a, int b) { return m_AlphaTimes[a] < m_AlphaTimes[b]; },
        [this](int i) {
            std::swap(m_AlphaTimes[i], m_AlphaTimes[i - 1]);
            std::swap(m_Keys[i].a, m_Keys[i - 1].a);
        });
    if (n < 2)
        ValidateAlphaKeys();
}

void Gradient::SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys,
                       int alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void Gradient::ValidateColorKeys()
{
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

ColorRGBAf Gradient::Evaluate(float time) const
{
    using GradientDetail::EvaluateGradientChannel;
    const float scaled = time * GradientDetail::kTimeScale;
    const bool fixed = m_Mode != kModeBlend;
    // Counts beyond the arrays (unvalidated stored data) use the eight keys there are.
    const int colorCount = std::min((int)m_NumColorKeys, (int)kMaxKeys);
    const int alphaCount = std::min((int)m_NumAlphaKeys, (int)kMaxKeys);
    ColorRGBAf result(1.0f, 1.0f, 1.0f, 1.0f);
    if (colorCount >= 2)
    {
        for (int channel = 0; channel < 3; ++channel)
            result[channel] = EvaluateGradientChannel(scaled, m_ColorTimes, m_Keys, channel, colorCount, fixed);
    }
    if (alphaCount >= 2)
        result.a = EvaluateGradientChannel(scaled, m_AlphaTimes, m_Keys, 3, alphaCount, fixed);
    return result;
}

void Gradient::Evaluate(const float times[4], ColorRGBAf out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = Evaluate(times[i]);
}

void Gradient::EvaluateToColor32(const float times[4], ColorRGBA32 out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = EvaluateToColor32(times[i]);
}

ColorRGBA32 Gradient::EvaluateToColor32(float time) const
{
    return ConvertColorToColor32(Evaluate(time));
}

void BakeGradient(const Gradient& gradient, BakedGradient& baked)
{
    using namespace GradientDetail;
    baked = BakedGradient{};
    float* times = baked.m_Times;
    const int colorCount = std::min(gradient.GetNumColorKeys(), (int)Gradient::kMaxKeys);
    const int alphaCount = std::min(gradient.GetNumAlphaKeys(), (int)Gradient::kMaxKeys);
    int n = 0;
    for (int i = 0; i < colorCount; ++i)
        times[n++] = (float)gradient.GetColorTime(i) * kInverseTimeScale;
    for (int i = 0; i < alphaCount; ++i)
        times[n++] = (float)gradient.GetAlphaTime(i) / kTimeScale;

    // Times equal as floats are merged: a duplicate takes the last time's place.
    for (int i = 0; i < n; ++i)
    {
        int j = i + 1;
        while (j < n)
        {
            if (times[j] == times[i])
                times[j] = times[--n];
            else
                ++j;
        }
    }

    // Fixed mode samples just before each key, inside the range that the key's colour covers.
    if (gradient.GetMode() == Gradient::kModeFixed)
        for (int i = 0; i < n; ++i)
            times[i] -= kInverseTimeScale;

    if (n < 2)
    {
        times[n++] = 1.0f;
    }
    else
    {
        ExchangeSort(n, [times](int a, int b) { return times[a] < times[b]; },
                     [times](int i) { std::swap(times[i], times[i - 1]); });
        if (n > BakedGradient::kMaxSamples - 1)
            times[n - 1] = 1.0f;
        else
            times[n++] = 1.0f;
    }
    baked.m_Count = n;
    while (n % 4 != 0)
        times[n++] = 1.0f;

    for (int k = 0; k < n; k += 4)
        gradient.EvaluateToColor32(times + k, baked.m_Colors + k);
    for (int k = 1; k < n; ++k)
        baked.m_InverseSteps[k] = 1.0f / (times[k] - times[k - 1]);
}
