// Untrusted sound bytes: a sound-bank container or a WAV file, decoded whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/Kits/Audio/AudioKitDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<AudioKit::DecodedSound> sounds;
    std::string error;
    if (AudioKit::DecodeAny(data, size, sounds, &error) == AudioKit::kOk)
        for (const AudioKit::DecodedSound& s : sounds)
            if (s.samples.size() != size_t(s.frames) * size_t(s.channels) || s.loopEnd > s.frames)
                __builtin_trap();
    return 0;
}
