#pragma once
// The kit's readers of sound bytes: the sound-bank container and WAV files. Both check every size, count
// and offset against the bytes they were given before they allocate or read, and fail with a result code
// and a message.
#include "Platform/Kits/Audio/AudioKit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace AudioKit
{
struct DecodedSound
{
    int channels = 1;
    int rate = kOutputRate;
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;       // exclusive
    std::vector<float> samples; // interleaved, -1..1
};

// Largest decoded sound accepted (frames × channels), so a header cannot ask for unbounded memory.
inline constexpr uint64_t kMaxDecodedSamples = uint64_t(1) << 28;

Result DecodeSoundBank(const uint8_t* bytes, size_t size, std::vector<DecodedSound>& out, std::string* error);
Result DecodeWav(const uint8_t* bytes, size_t size, DecodedSound& out, std::string* error);
// By the first bytes: a sound bank, a RIFF WAVE file, or anything else (kErrFormat).
Result DecodeAny(const uint8_t* bytes, size_t size, std::vector<DecodedSound>& out, std::string* error);
} // namespace AudioKit
