#pragma once
// The mixer's own units and its fast gain arithmetic: group faders, sends and receives over side-chain
// buffers. The process functions run on the kit's mixer thread, once per block; the values the main
// thread sets (target gains, wet levels, the countdown) and the ones it reads back (level) are atomics.
#include <atomic>
#include <cstdint>
#include "Platform/Kits/Audio/AudioKit.h"

// 2^x by a quadratic on the fraction, the integer part placed in the exponent bits (x below -127 counts as
// -127).
float FastExp2(float x);
// log2(x) of a positive x by a cubic on the mantissa.
float FastLog2(float x);
// Decibels to a linear gain: 0 at -80 dB and below.
float MixerDbToGain(float db);
// Decibels to a power ratio (no floor).
float MixerDbToPower(float db);
// 1 - (1 - a)^(1/n): the one-pole coefficient that settles to the fraction a in n samples; 1 when n <= 0.
float SmoothingCoefficient(float a, float n);

struct AudioMixerFaderState
{
    enum Flags : uint32_t
    {
        kApplyGain = 1,
        kMeters = 2,
        kTrackLevel = 4,
    };
    std::atomic<float> targetGain{0.0f};
    std::atomic<float> currentGain{0.0f};
    float levelCoefficient = 0.0f;
    float peakDecay = 0.0f;
    float holdDecay = 0.0f;
    std::atomic<float> level{0.0f};
    int holdTime = 0;
    std::atomic<uint32_t> flags{0};
    std::atomic<int> countdown{0};
};

void InitFaderState(AudioMixerFaderState& state, int sampleRate);
// Ramps from the current to the target gain over the block (a target within 0.001 of 1 passes the signal
// untouched and records 1 as the current gain), then follows the output level and lowers the countdown.
void FaderRead(AudioMixerFaderState& state, const float* in, float* out, int frames, int channels);

// One effect of a mixer runtime as its units see it.
struct AudioMixerEffectRecord
{
    AudioKit::DSP* unit = nullptr;
    AudioKit::DSPConnection* wet = nullptr;
    AudioKit::DSPConnection* dry = nullptr;
    std::atomic<float> wetLevel{0.0f};
    float sendLevel = 0.0f;      // mixer thread only: the level a send reached
    float* sideChain = nullptr;  // the side-chain slice it reads (receive) or adds into (send)
    size_t sideChainSamples = 0; // the slice's length in samples
};

// Passes the input on and adds it, ramped within the block to the wet level, into the side chain.
void SendRead(AudioMixerEffectRecord& record, const float* in, float* out, int frames, int channels);
// Adds the side chain to the input, then clears the side chain for the next block's sends.
void ReceiveRead(AudioMixerEffectRecord& record, const float* in, float* out, int frames, int channels);
