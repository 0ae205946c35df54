#pragma once
// The kit's readers of sound bytes: the sound-bank container, WAV files, and (through AudioKitCodecs.h)
// Ogg Vorbis, MPEG audio and tracker modules. Each checks every size, count and offset against the bytes it
// was given before it allocates or reads, and fails with a result code and a message.
#include "Platform/Kits/Audio/AudioKit.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"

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

// Stores the message (when asked for) and answers the code: how every reader fails.
Result DecodeError(std::string* error, Result code, const std::string& message);
// The container's entry table, every entry checked against the container's size.
Result ReadSoundBankEntries(const uint8_t* bytes, size_t size, std::vector<SoundBank::Entry>& entries,
                            std::string* error);
Result DecodeSoundBank(const uint8_t* bytes, size_t size, std::vector<DecodedSound>& out, std::string* error);
Result DecodeWav(const uint8_t* bytes, size_t size, DecodedSound& out, std::string* error);
// By the first bytes: a sound bank, a RIFF WAVE file, or anything else (kErrFormat).
Result DecodeAny(const uint8_t* bytes, size_t size, std::vector<DecodedSound>& out, std::string* error);
} // namespace AudioKit
