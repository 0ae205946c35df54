#pragma once
// The sound-bank container that audio clips keep their samples in (docs/formats/sound-bank.md), shared by
// the kit's reader and the data writer.
//
// Layout, little-endian: magic "VSBK", u32 version (1), u32 sub-sound count, then per sub-sound a 40-byte
// entry (u32 codec, u32 channels, u32 rate, u32 frames, u32 loop start, u32 loop end, u64 data offset from
// the start of the container, u64 data size), then the data ranges.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SoundBank
{
inline constexpr char kMagic[4] = {'V', 'S', 'B', 'K'};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kHeaderSize = 12;
inline constexpr size_t kEntrySize = 40;
inline constexpr uint32_t kMaxSubSounds = 4096;
inline constexpr uint32_t kMaxChannels = 8;
inline constexpr uint32_t kMinRate = 1000;
inline constexpr uint32_t kMaxRate = 192000;

enum Codec : uint32_t
{
    kCodecPcm16 = 0,
    kCodecVorbis = 1,
};

struct Entry
{
    uint32_t codec = kCodecPcm16;
    uint32_t channels = 1;
    uint32_t rate = 48000;
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0; // exclusive; 0 = the end of the sound
    uint64_t offset = 0;
    uint64_t size = 0;
};

// One sub-sound to write: 16-bit PCM interleaved samples.
struct Pcm16Sound
{
    uint32_t channels = 1;
    uint32_t rate = 48000;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    std::vector<int16_t> samples;
};

// One sub-sound to write whose bytes are already in its codec's form (an Ogg Vorbis stream for
// kCodecVorbis, little-endian 16-bit samples for kCodecPcm16).
struct EncodedSound
{
    uint32_t codec = kCodecPcm16;
    uint32_t channels = 1;
    uint32_t rate = 48000;
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    std::vector<uint8_t> bytes;
};

// A container of encoded sub-sounds, their data in entry order after the entries.
std::vector<uint8_t> WriteEncoded(const std::vector<EncodedSound>& sounds);
// A container of 16-bit PCM sub-sounds.
std::vector<uint8_t> WritePcm16(const std::vector<Pcm16Sound>& sounds);
} // namespace SoundBank
