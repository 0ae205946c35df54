#pragma once
// Short raised-cosine gain ramps over interleaved float blocks, so that sound that starts, runs dry or comes
// back does not click: a fade-in in place at the start of a block and a fade-out of a block's end into
// another buffer. Both cover at most 64 frames.
#include <cstddef>
#include <cstdint>

struct AudioFadeState
{
    uint16_t channels = 0;
    bool fadedOut = false;
};

// The 64 gains w[i] = 0.5 - 0.5 cos(i pi / 64).
const float* GetFadeTable();
// Samples a whole fade covers: channels × 64.
size_t GetFadeLength(const AudioFadeState& state);
// Fades the first min(frames, 64) frames of the block in; clears the faded-out flag.
void FadeInBlock(AudioFadeState& state, float* block, size_t length);
// Writes the last min(frames, 64) frames of the block, faded out, to `out` (which holds at least that
// many frames); sets the faded-out flag. The block is not changed.
void FadeOutBlock(AudioFadeState& state, const float* block, size_t length, float* out);
