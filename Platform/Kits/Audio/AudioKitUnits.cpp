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
    default:
        break;
    }
}
} // namespace AudioKit
