#pragma once
// Decoders of compressed sounds (Ogg Vorbis, MPEG layer 2/3, the four tracker module types) and of the
// sound-bank container's sub-sounds, behind one interface that reads frames in order and seeks. A sample
// sound is decoded whole at its open; a stream keeps its decoder and the stream thread reads it a piece at a
// time (AudioKitStream.cpp).
//
// Every decoder checks what its library reports (channels 1..8, rate 1000..192000 Hz, a total length within
// kMaxDecodedSamples) before anything is allocated from it, and fails with a result and a message.
#include "Platform/Kits/Audio/AudioKitDecode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AudioKit
{
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

class SoundDecoder
{
  public:
    virtual ~SoundDecoder() = default;
    int Channels() const { return m_Channels; }
    int Rate() const { return m_Rate; }
    // Frames in the whole sound.
    uint32_t Frames() const { return m_Frames; }
    // Reads up to `frames` frames (interleaved float) from the current position; the frames read, 0 at the
    // end, -1 when the bytes turn out to be damaged.
    virtual int64_t Read(float* out, uint32_t frames) = 0;
    // Moves the read position to a frame (clamped to the length); false when the decoder cannot.
    virtual bool Seek(uint32_t frame) = 0;

  protected:
    int m_Channels = 1;
    int m_Rate = kOutputRate;
    uint32_t m_Frames = 0;
};

// The kinds of sound bytes, told apart by their first bytes.
enum class SoundKind
{
    Unknown,
    SoundBank,
    Wav,
    OggVorbis,
    Mpeg,
    Tracker,
};
SoundKind DetectSoundKind(const uint8_t* bytes, size_t size);

// One decoder per sound of a byte range: a container gives one per sub-sound, other kinds one.
struct OpenedDecoder
{
    std::unique_ptr<SoundDecoder> decoder;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0; // exclusive
};
Result OpenDecoders(SharedBytes bytes, std::vector<OpenedDecoder>& out, std::string* error);

// The single decoders over `size` bytes at `data`; `keep` (may be null when the caller outlives the
// decoder) holds the bytes for as long as the decoder reads them.
Result OpenVorbisDecoder(const uint8_t* data, size_t size, SharedBytes keep,
                         std::unique_ptr<SoundDecoder>& out, std::string* error);
Result OpenMpegDecoder(const uint8_t* data, size_t size, SharedBytes keep, std::unique_ptr<SoundDecoder>& out,
                       std::string* error);
Result OpenTrackerDecoder(const uint8_t* data, size_t size, SharedBytes keep,
                          std::unique_ptr<SoundDecoder>& out, std::string* error);

// Reads a decoder from its start to its end into a decoded sound.
Result DecodeWhole(SoundDecoder& decoder, DecodedSound& out, std::string* error);
} // namespace AudioKit
