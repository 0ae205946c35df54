// Block fades over the shared raised-cosine table.
#include "Modules/Audio/Public/AudioBlockFades.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int kFadeFrames = 64;

// The gain at running position p with step s, the table read forwards or backwards.
float Gain(float p, float s, bool backwards)
{
    const float* w = GetFadeTable();
    const int i0 = std::clamp(int(std::floor(p)), 0, kFadeFrames - 1);
    const int i1 = std::min(kFadeFrames - 1, int(std::floor(float(i0) + s)));
    const float a = backwards ? w[kFadeFrames - 1 - i0] : w[i0];
    const float b = backwards ? w[kFadeFrames - 1 - i1] : w[i1];
    return a + (p - float(i0)) * (b - a);
}
} // namespace

const float* GetFadeTable()
{
    static const std::array<float, kFadeFrames> table = []
    {
        std::array<float, kFadeFrames> w{};
        for (int i = 0; i < kFadeFrames; ++i)
            w[size_t(i)] = 0.5f - 0.5f * std::cos(float(i) * 0.049087387f);
        return w;
    }();
    return table.data();
}

size_t GetFadeLength(const AudioFadeState& state)
{
    return size_t(state.channels) * kFadeFrames;
}

void FadeInBlock(AudioFadeState& state, float* block, size_t length)
{
    state.fadedOut = false;
    const size_t channels = state.channels;
    if (channels == 0 || block == nullptr)
        return;
    const size_t frames = length / channels;
    const size_t n = std::min(frames, size_t(kFadeFrames));
    if (n == 0)
        return;
    const float s = float(kFadeFrames) / float(n);
    float p = 0.0f;
    for (size_t k = 0; k < n; ++k, p += s)
    {
        const float g = Gain(p, s, false);
        for (size_t c = 0; c < channels; ++c)
            block[k * channels + c] *= g;
    }
}

void FadeOutBlock(AudioFadeState& state, const float* block, size_t length, float* out)
{
    state.fadedOut = true;
    const size_t channels = state.channels;
    if (channels == 0 || block == nullptr || out == nullptr)
        return;
    const size_t frames = length / channels;
    const size_t n = std::min(frames, size_t(kFadeFrames));
    if (n == 0)
        return;
    const float s = float(kFadeFrames) / float(n);
    const float* first = block + (frames - n) * channels;
    float p = 0.0f;
    for (size_t j = 0; j < n; ++j, p += s)
    {
        const float g = Gain(p, s, true);
        for (size_t c = 0; c < channels; ++c)
            out[j * channels + c] = first[j * channels + c] * g;
    }
}
