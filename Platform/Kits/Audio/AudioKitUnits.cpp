// The built-in units: mixer and group fader, RBJ low- and high-pass biquads, echo and distortion.
#include "Platform/Kits/Audio/AudioKitInternal.h"

#include <algorithm>
#include <cmath>

namespace AudioKit
{
namespace
{

struct Biquad
{
    double b0, b1, b2, a1, a2; // normalised by a0
};

Biquad RbjCoefficients(bool highPass, double cutoff, double q)
{
    const double w0 = 2.0 * kPi * cutoff / kOutputRate;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad c{};
    if (highPass)
    {
        c.b0 = (1.0 + cosw) / 2.0 / a0;
        c.b1 = -(1.0 + cosw) / a0;
    }
    else
    {
        c.b0 = (1.0 - cosw) / 2.0 / a0;
        c.b1 = (1.0 - cosw) / a0;
    }
    c.b2 = c.b0;
    c.a1 = -2.0 * cosw / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}

// Direct form I per output channel; the state holds x1, x2, y1, y2 of each channel.
void RunBiquad(const Biquad& c, std::vector<float>& state, float* block, int frames)
{
    if (state.size() != 4 * kOutputChannels)
        state.assign(4 * kOutputChannels, 0.0f);
    for (int ch = 0; ch < kOutputChannels; ++ch)
    {
        double x1 = state[4 * ch], x2 = state[4 * ch + 1], y1 = state[4 * ch + 2], y2 = state[4 * ch + 3];
        for (int f = 0; f < frames; ++f)
        {
            const double x = block[kOutputChannels * f + ch];
            const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            block[kOutputChannels * f + ch] = float(y);
        }
        state[4 * ch] = float(x1);
        state[4 * ch + 1] = float(x2);
        state[4 * ch + 2] = float(y1);
        state[4 * ch + 3] = float(y2);
    }
}

void RunEcho(DSP& unit, const float* params, std::vector<float>& line, size_t& pos, float* block, int frames)
{
    const size_t delay =
        std::max<size_t>(1, size_t(std::lround(params[DSPParam::kEchoDelay] * kOutputRate / 1000.0)));
    if (line.size() != delay * kOutputChannels)
    {
        line.assign(delay * kOutputChannels, 0.0f);
        pos = 0;
    }
    (void)unit;
    const float decay = params[DSPParam::kEchoDecay], dry = params[DSPParam::kEchoDry],
                wet = params[DSPParam::kEchoWet];
    for (int f = 0; f < frames; ++f)
    {
        for (int ch = 0; ch < kOutputChannels; ++ch)
        {
            const float x = block[kOutputChannels * f + ch];
            const float delayed = line[kOutputChannels * pos + size_t(ch)];
            block[kOutputChannels * f + ch] = dry * x + wet * delayed;
            line[kOutputChannels * pos + size_t(ch)] = x + decay * delayed;
        }
        pos = (pos + 1) % delay;
    }
}
// Chorus: y = dry·x + Σ_k wet_k·x(n − D_k(n)) over three taps, D_k(n) = delay·(1 + depth·sin(2π·rate·n /
// 48000 + (k − 1)·π/2)) frames, each read from the delay line with linear interpolation.
void RunChorus(const float* params, std::vector<float>& line, size_t& pos, float* block, int frames)
{
    const double delay = params[DSPParam::kChorusDelay] * kOutputRate / 1000.0;
    const double depth = params[DSPParam::kChorusDepth];
    const size_t length = size_t(std::ceil(delay * 2.0)) + 4; // covers depth up to 1
    if (line.size() != length * kOutputChannels)
    {
        line.assign(length * kOutputChannels, 0.0f);
        pos = 0;
    }
    // The position word keeps the frame count (high half) and the write index (low half).
    static_assert(sizeof(size_t) == 8, "the chorus keeps its write index and frame count in one word");
    uint64_t n = pos >> 32;
    uint64_t write = pos & 0xFFFFFFFFu;
    const float dry = params[DSPParam::kChorusDry];
    const float wet[3] = {params[DSPParam::kChorusWet1], params[DSPParam::kChorusWet2],
                          params[DSPParam::kChorusWet3]};
    const double rate = params[DSPParam::kChorusRate];
    for (int f = 0; f < frames; ++f, ++n)
    {
        for (int ch = 0; ch < kOutputChannels; ++ch)
            line[kOutputChannels * write + size_t(ch)] = block[kOutputChannels * f + ch];
        float out[kOutputChannels];
        for (int ch = 0; ch < kOutputChannels; ++ch)
            out[ch] = dry * block[kOutputChannels * f + ch];
        for (int tap = 0; tap < 3; ++tap)
        {
            const double phase = 2.0 * kPi * rate * double(n) / kOutputRate + tap * kPi / 2.0;
            const double d = delay * (1.0 + depth * std::sin(phase));
            const double back = double(write) - d + double(length);
            const size_t i0 = size_t(std::floor(back)) % length;
            const size_t i1 = (i0 + 1) % length;
            const float t = float(back - std::floor(back));
            for (int ch = 0; ch < kOutputChannels; ++ch)
            {
                const float a = line[kOutputChannels * i0 + size_t(ch)],
                            b = line[kOutputChannels * i1 + size_t(ch)];
                out[ch] += wet[tap] * (a + (b - a) * t);
            }
        }
        for (int ch = 0; ch < kOutputChannels; ++ch)
            block[kOutputChannels * f + ch] = out[ch];
        write = (write + 1) % length;
    }
    pos = size_t((n << 32) | write);
}

// The SFX reverb: a feedback delay network of four lines (1557, 1617, 1491 and 1422 frames) mixed by the
// 4×4 Householder matrix I − ½·11ᵀ, each line's feedback scaled by 10^(−3·length / (decay·48000)); the
// input is the mean of left and right; the wet left is the mean of lines 0 and 2, the right of 1 and 3;
// y = 10^(dry mB / 2000)·x + 10^((room + reverb level) mB / 2000)·wet.
constexpr size_t kReverbLines[4] = {1557, 1617, 1491, 1422};

void RunSfxReverb(const float* params, std::vector<float>& state, float* block, int frames)
{
    const size_t total = kReverbLines[0] + kReverbLines[1] + kReverbLines[2] + kReverbLines[3];
    if (state.size() != total + 4)
        state.assign(total + 4, 0.0f); // the lines, then each line's position
    float* line[4];
    size_t offset = 0;
    float gain[4];
    const double decay = params[DSPParam::kReverbDecayTime];
    for (int i = 0; i < 4; ++i)
    {
        line[i] = state.data() + offset;
        offset += kReverbLines[i];
        gain[i] = float(std::pow(10.0, -3.0 * double(kReverbLines[i]) / (decay * kOutputRate)));
    }
    float* positions = state.data() + total;
    // -10000 mB and below is silence.
    auto level = [](float mB) { return mB <= -10000.0f ? 0.0f : float(std::pow(10.0, mB / 2000.0)); };
    const float wetGain = level(params[DSPParam::kReverbRoom] + params[DSPParam::kReverbLevel]);
    const float dryGain = level(params[DSPParam::kReverbDryLevel]);
    for (int f = 0; f < frames; ++f)
    {
        float y[4];
        size_t at[4];
        for (int i = 0; i < 4; ++i)
        {
            at[i] = size_t(positions[i]);
            y[i] = line[i][at[i]];
        }
        const float input = 0.5f * (block[2 * f] + block[2 * f + 1]);
        const float half = 0.5f * (y[0] + y[1] + y[2] + y[3]);
        for (int i = 0; i < 4; ++i)
        {
            line[i][at[i]] = input + gain[i] * (y[i] - half);
            positions[i] = float((at[i] + 1) % kReverbLines[i]);
        }
        block[2 * f] = dryGain * block[2 * f] + wetGain * 0.5f * (y[0] + y[2]);
        block[2 * f + 1] = dryGain * block[2 * f + 1] + wetGain * 0.5f * (y[1] + y[3]);
    }
}
} // namespace

void SystemState::ProcessBuiltinUnit(DSP& unit, float* block, int frames)
{
    const size_t samples = size_t(frames) * kOutputChannels;
    switch (unit.m_Type)
    {
    case DSPType::Mixer:
        if (unit.m_FaderOf != nullptr)
        {
            const float gain = GroupFaderGain(*unit.m_FaderOf);
            if (gain != 1.0f)
                for (size_t i = 0; i < samples; ++i)
                    block[i] *= gain;
        }
        break;
    case DSPType::LowPass:
    case DSPType::HighPass:
    {
        // Changed coefficients keep the filter's memories, as a parameter sweep expects.
        const Biquad c = RbjCoefficients(unit.m_Type == DSPType::HighPass, unit.m_Params[DSPParam::kCutoff],
                                         unit.m_Params[DSPParam::kResonance]);
        RunBiquad(c, unit.m_State, block, frames);
        break;
    }
    case DSPType::Echo:
        RunEcho(unit, unit.m_Params, unit.m_State, unit.m_StatePos, block, frames);
        break;
    case DSPType::Distortion:
    {
        // Soft clip x·(1 + a) / (1 + a·|x|), a = 2L / (1 − L): the identity at level 0.
        const float level = std::min(unit.m_Params[DSPParam::kDistortionLevel], 0.99f);
        const float a = 2.0f * level / (1.0f - level);
        for (size_t i = 0; i < samples; ++i)
            block[i] = block[i] * (1.0f + a) / (1.0f + a * std::abs(block[i]));
        break;
    }
    case DSPType::Chorus:
        RunChorus(unit.m_Params, unit.m_State, unit.m_StatePos, block, frames);
        break;
    case DSPType::SfxReverb:
        RunSfxReverb(unit.m_Params, unit.m_State, block, frames);
        break;
    default:
        break;
    }
}
} // namespace AudioKit
