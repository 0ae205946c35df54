#pragma once
// Ogg Vorbis encoding of writer-made clips (libvorbisenc): the stream a sound-bank entry of the Vorbis codec
// holds. The stream's serial number is fixed, so the same samples always give the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Encodes `frames` interleaved 16-bit frames of 1..8 channels at 1000..192000 Hz with the variable-bit-rate
// quality -0.1..1; false with the reason when the arguments are out of range or the library refuses.
bool EncodeOggVorbis(const int16_t* interleaved, size_t frames, int channels, int rate, float quality,
                     std::vector<uint8_t>& out, std::string* error);
