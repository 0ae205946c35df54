// The mixer's units and gain arithmetic.
#include "Modules/Audio/Public/mixer/AudioMixerUnits.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// The decibel factor of the mixer's conversions (a single-precision value near log2(10)).
constexpr float kLog2Of10 = 3.3229959f;
} // namespace

float FastExp2(float x)
{
    const float y = std::max(x, -127.0f);
    const float i = std::floor(y);
    const float f = y - i;
    const int exponent = std::clamp(int(i) + 127, 0, 254);
    const float power = std::bit_cast<float>(uint32_t(exponent) << 23);
    return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * power;
}

float FastLog2(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const float e = float(int((bits >> 23) & 0xFFu) - 127);
    const float f = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
    return e + 1.4379071f * f - 0.6322882f * f * f + 0.19438113f * f * f * f;
}

float MixerDbToGain(float db)
{
    return db <= -80.0f ? 0.0f : FastExp2(db * 0.05f * kLog2Of10);
}

float MixerDbToPower(float db)
{
    return FastExp2(db * 0.1f * kLog2Of10);
}

float SmoothingCoefficient(float a, float n)
{
    if (!(n > 0.0f))
        return 1.0f;
    return 1.0f - FastExp2(FastLog2(1.0f - a) / n);
}

void InitFaderState(AudioMixerFaderState& state, int sampleRate)
{
    const float rate = float(sampleRate);
    state.levelCoefficient = SmoothingCoefficient(0.99f, 0.3f * rate);
    state.peakDecay = 1.0f - SmoothingCoefficient(0.9f, 1.7f * rate);
    state.holdDecay = FastExp2(-0.5f / rate * kLog2Of10);
    state.holdTime = 2 * sampleRate;
}

void FaderRead(AudioMixerFaderState& state, const float* in, float* out, int frames, int channels)
{
    const uint32_t flags = state.flags.load(std::memory_order_relaxed);
    const float target = state.targetGain.load(std::memory_order_relaxed);
    const size_t samples = size_t(frames) * size_t(channels);
    if ((flags & AudioMixerFaderState::kApplyGain) != 0 && std::abs(target - 1.0f) >= 0.001f && frames > 0)
    {
        const float current = state.currentGain.load(std::memory_order_relaxed);
        const float step = (target - current) / float(frames);
        for (int k = 0; k < frames; ++k)
        {
            const float g = current + float(k) * step;
            for (int ch = 0; ch < channels; ++ch)
                out[size_t(k) * size_t(channels) + size_t(ch)] =
                    in[size_t(k) * size_t(channels) + size_t(ch)] * g;
        }
        state.currentGain.store(current + float(frames) * step, std::memory_order_relaxed);
    }
    else
    {
        if (out != in)
            std::memcpy(out, in, samples * sizeof(float));
        // The signal passed at gain 1: a later ramp starts from there, not from the gain of an older block.
        if ((flags & AudioMixerFaderState::kApplyGain) != 0)
            state.currentGain.store(1.0f, std::memory_order_relaxed);
    }
    if ((flags & AudioMixerFaderState::kTrackLevel) != 0)
    {
        float level = state.level.load(std::memory_order_relaxed);
        for (int k = 0; k < frames; ++k)
        {
            float m = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                m = std::max(m, std::abs(out[size_t(k) * size_t(channels) + size_t(ch)]));
            level += (m * m - level) * state.levelCoefficient + 1e-16f;
        }
        state.level.store(level, std::memory_order_relaxed);
        const int countdown = state.countdown.load(std::memory_order_relaxed);
        if (countdown > 0)
            state.countdown.store(std::max(countdown - frames, 0), std::memory_order_relaxed);
    }
}

void SendRead(AudioMixerEffectRecord& record, const float* in, float* out, int frames, int channels)
{
    const size_t n = std::min(size_t(frames) * size_t(channels), record.sideChainSamples);
    const float target = record.wetLevel.load(std::memory_order_relaxed);
    const float start = record.sendLevel;
    float c = start;
    const float step = n > 0 ? (target - start) / float(n) : 0.0f;
    if (out != in)
        std::memcpy(out, in, size_t(frames) * size_t(channels) * sizeof(float));
    for (size_t i = 0; i < n; ++i)
    {
        record.sideChain[i] += c * in[i];
        c += step;
    }
    record.sendLevel = n > 0 ? target : start;
}

void ReceiveRead(AudioMixerEffectRecord& record, const float* in, float* out, int frames, int channels)
{
    const size_t samples = size_t(frames) * size_t(channels);
    const size_t n = std::min(samples, record.sideChainSamples);
    if (out != in)
        std::memcpy(out, in, samples * sizeof(float));
    for (size_t i = 0; i < n; ++i)
        out[i] += record.sideChain[i];
    std::fill(record.sideChain, record.sideChain + n, 0.0f);
}
