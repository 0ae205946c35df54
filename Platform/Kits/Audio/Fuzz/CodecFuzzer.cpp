// Untrusted compressed sound bytes through one decoder (chosen when the entry point is built): opened, read
// whole, then read again as a stream with seeks, as the stream thread does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Kits/Audio/AudioKitCodecs.h"

#ifndef VELMO_CODEC_FUZZ_KIND
#error "VELMO_CODEC_FUZZ_KIND selects the decoder: 0 Ogg Vorbis, 1 MPEG audio, 2 tracker modules"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    std::unique_ptr<AudioKit::SoundDecoder> decoder;
    std::string error;
    const auto open = VELMO_CODEC_FUZZ_KIND == 0   ? &AudioKit::OpenVorbisDecoder
                      : VELMO_CODEC_FUZZ_KIND == 1 ? &AudioKit::OpenMpegDecoder
                                                   : &AudioKit::OpenTrackerDecoder;
    if (open(bytes->data(), bytes->size(), bytes, decoder, &error) != AudioKit::kOk)
        return 0;
    AudioKit::DecodedSound whole;
    if (AudioKit::DecodeWhole(*decoder, whole, &error) == AudioKit::kOk &&
        whole.samples.size() != size_t(whole.frames) * size_t(whole.channels))
        __builtin_trap();
    std::vector<float> piece(size_t(4096) * size_t(decoder->Channels()));
    for (uint32_t frame : {decoder->Frames() / 2, 0u, decoder->Frames()})
        if (decoder->Seek(frame))
            for (int i = 0; i < 4 && decoder->Read(piece.data(), 4096) > 0; ++i)
            {
            }
    return 0;
}
