// Readers of the sound-bank container and of WAV files, and the container's writer.
#include "Platform/Kits/Audio/AudioKitDecode.h"
#include "Platform/Kits/Audio/AudioKitCodecs.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"

#include <memory>

#include <cstring>

namespace AudioKit
{
namespace
{
// A bounds-checked little-endian cursor over untrusted bytes.
class Cursor
{
  public:
    Cursor(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}
    size_t Left() const { return m_Size - m_Pos; }
    size_t Pos() const { return m_Pos; }
    bool Skip(size_t n)
    {
        if (n > Left())
            return false;
        m_Pos += n;
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (Left() < 2)
            return false;
        v = uint16_t(m_Bytes[m_Pos] | (m_Bytes[m_Pos + 1] << 8));
        m_Pos += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (Left() < 4)
            return false;
        v = uint32_t(m_Bytes[m_Pos]) | uint32_t(m_Bytes[m_Pos + 1]) << 8 |
            uint32_t(m_Bytes[m_Pos + 2]) << 16 | uint32_t(m_Bytes[m_Pos + 3]) << 24;
        m_Pos += 4;
        return true;
    }
    bool U64(uint64_t& v)
    {
        uint32_t lo, hi;
        if (Left() < 8 || !U32(lo) || !U32(hi))
            return false;
        v = uint64_t(hi) << 32 | lo;
        return true;
    }
    const uint8_t* Here() const { return m_Bytes + m_Pos; }

  private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Pos = 0;
};

int32_t SignExtend24(const uint8_t* p)
{
    int32_t v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
    return (v & 0x800000) != 0 ? v - 0x1000000 : v;
}
} // namespace

Result DecodeError(std::string* error, Result code, const std::string& message)
{
    if (error != nullptr)
        *error = message;
    return code;
}

Result ReadSoundBankEntries(const uint8_t* bytes, size_t size, std::vector<SoundBank::Entry>& entries,
                            std::string* error)
{
    entries.clear();
    Cursor c(bytes, size);
    if (size < SoundBank::kHeaderSize || std::memcmp(bytes, SoundBank::kMagic, 4) != 0)
        return DecodeError(error, kErrFormat, "sound bank: bad magic");
    c.Skip(4);
    uint32_t version = 0, count = 0;
    c.U32(version);
    c.U32(count);
    if (version != SoundBank::kVersion)
        return DecodeError(error, kErrFormat, "sound bank: unsupported version");
    if (count == 0 || count > SoundBank::kMaxSubSounds)
        return DecodeError(error, kErrFormat, "sound bank: sub-sound count out of range");
    if (uint64_t(count) * SoundBank::kEntrySize > c.Left())
        return DecodeError(error, kErrFormat, "sound bank: entry table runs past the end");
    entries.resize(count);
    for (SoundBank::Entry& e : entries)
    {
        c.U32(e.codec);
        c.U32(e.channels);
        c.U32(e.rate);
        c.U32(e.frames);
        c.U32(e.loopStart);
        c.U32(e.loopEnd);
        c.U64(e.offset);
        c.U64(e.size);
    }
    uint64_t total = 0;
    for (const SoundBank::Entry& e : entries)
    {
        if (e.codec != SoundBank::kCodecPcm16 && e.codec != SoundBank::kCodecVorbis)
            return DecodeError(error, kErrFormat, "sound bank: unsupported codec");
        if (e.channels == 0 || e.channels > SoundBank::kMaxChannels)
            return DecodeError(error, kErrFormat, "sound bank: channel count out of range");
        if (e.rate < SoundBank::kMinRate || e.rate > SoundBank::kMaxRate)
            return DecodeError(error, kErrFormat, "sound bank: sample rate out of range");
        if (e.offset > size || e.size > size - e.offset)
            return DecodeError(error, kErrFormat, "sound bank: data range outside the container");
        const uint64_t samples = uint64_t(e.frames) * e.channels;
        if (e.codec == SoundBank::kCodecPcm16 && samples * 2 != e.size)
            return DecodeError(error, kErrFormat, "sound bank: data size does not match frames and channels");
        if (e.codec == SoundBank::kCodecVorbis && e.size == 0)
            return DecodeError(error, kErrFormat, "sound bank: empty compressed stream");
        total += samples;
        if (total > kMaxDecodedSamples)
            return DecodeError(error, kErrFormat, "sound bank: sound too long");
        const uint32_t loopEnd = e.loopEnd == 0 ? e.frames : e.loopEnd;
        if (loopEnd > e.frames || (e.loopStart >= loopEnd && e.frames != 0))
            return DecodeError(error, kErrFormat, "sound bank: loop points outside the sound");
    }
    return kOk;
}

Result DecodeSoundBank(const uint8_t* bytes, size_t size, std::vector<DecodedSound>& out, std::string* error)
{
    out.clear();
    std::vector<SoundBank::Entry> entries;
    if (const Result r = ReadSoundBankEntries(bytes, size, entries, error); r != kOk)
        return r;
    out.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const SoundBank::Entry& e = entries[i];
        DecodedSound& d = out[i];
        if (e.codec == SoundBank::kCodecVorbis)
        {
            // The stream must say what the entry says: its channels, rate and length.
            std::unique_ptr<SoundDecoder> decoder;
            Result r = OpenVorbisDecoder(bytes + e.offset, size_t(e.size), nullptr, decoder, error);
            if (r == kOk && (uint32_t(decoder->Channels()) != e.channels ||
                             uint32_t(decoder->Rate()) != e.rate || decoder->Frames() != e.frames))
                r = DecodeError(error, kErrFormat, "sound bank: compressed stream does not match its entry");
            if (r == kOk)
                r = DecodeWhole(*decoder, d, error);
            if (r != kOk)
            {
                out.clear();
                return r;
            }
        }
        else
        {
            d.channels = int(e.channels);
            d.rate = int(e.rate);
            d.frames = e.frames;
            d.samples.resize(size_t(e.frames) * e.channels);
            const uint8_t* p = bytes + e.offset;
            for (size_t s = 0; s < d.samples.size(); ++s)
                d.samples[s] = float(int16_t(uint16_t(p[2 * s] | p[2 * s + 1] << 8))) / 32768.0f;
        }
        d.loopStart = e.loopStart;
        d.loopEnd = e.loopEnd == 0 ? e.frames : e.loopEnd;
    }
    return kOk;
}

Result DecodeWav(const uint8_t* bytes, size_t size, DecodedSound& out, std::string* error)
{
    Cursor c(bytes, size);
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return DecodeError(error, kErrFormat, "wav: not a RIFF WAVE file");
    c.Skip(12);
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    while (c.Left() >= 8)
    {
        const uint8_t* id = c.Here();
        c.Skip(4);
        uint32_t chunkSize = 0;
        c.U32(chunkSize);
        if (chunkSize > c.Left())
        {
            // A data chunk whose size runs past the end (a file cut short while recording) keeps what is
            // there; any other chunk is damaged.
            if (std::memcmp(id, "data", 4) != 0)
                return DecodeError(error, kErrFormat, "wav: chunk runs past the end");
            chunkSize = uint32_t(c.Left());
        }
        if (std::memcmp(id, "fmt ", 4) == 0)
        {
            if (chunkSize < 16)
                return DecodeError(error, kErrFormat, "wav: format chunk too short");
            Cursor f(c.Here(), chunkSize);
            uint32_t byteRate = 0;
            f.U16(format);
            f.U16(channels);
            f.U32(rate);
            f.U32(byteRate);
            f.U16(blockAlign);
            f.U16(bits);
            if (format == 0xFFFE && chunkSize >= 26)
            {
                // Extensible: the sub-format's first two bytes are the plain format code.
                uint16_t extra = 0, valid = 0, sub = 0;
                uint32_t mask = 0;
                f.U16(extra);
                f.U16(valid);
                f.U32(mask);
                f.U16(sub);
                format = sub;
            }
            haveFormat = true;
        }
        else if (std::memcmp(id, "data", 4) == 0)
        {
            data = c.Here();
            dataSize = chunkSize;
        }
        c.Skip(chunkSize);
        if ((chunkSize & 1) != 0)
            c.Skip(1); // chunks are padded to even sizes
    }
    if (!haveFormat || data == nullptr)
        return DecodeError(error, kErrFormat, "wav: missing format or data chunk");
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool ieee = format == 3 && bits == 32;
    if (!pcm && !ieee)
        return DecodeError(error, kErrFormat, "wav: unsupported sample format");
    if (channels == 0 || channels > SoundBank::kMaxChannels)
        return DecodeError(error, kErrFormat, "wav: channel count out of range");
    if (rate < SoundBank::kMinRate || rate > SoundBank::kMaxRate)
        return DecodeError(error, kErrFormat, "wav: sample rate out of range");
    const uint32_t bytesPerSample = bits / 8u;
    if (blockAlign != bytesPerSample * channels)
        return DecodeError(error, kErrFormat, "wav: block alignment does not match the format");
    const uint64_t frames = dataSize / blockAlign;
    if (frames * channels > kMaxDecodedSamples)
        return DecodeError(error, kErrFormat, "wav: sound too long");
    out.channels = channels;
    out.rate = int(rate);
    out.frames = uint32_t(frames);
    out.loopStart = 0;
    out.loopEnd = uint32_t(frames);
    out.samples.resize(size_t(frames) * channels);
    for (size_t s = 0; s < out.samples.size(); ++s)
    {
        const uint8_t* p = data + s * bytesPerSample;
        float v = 0.0f;
        if (ieee)
        {
            uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            std::memcpy(&v, &u, 4);
        }
        else if (bits == 8)
            v = (float(p[0]) - 128.0f) / 128.0f;
        else if (bits == 16)
            v = float(int16_t(uint16_t(p[0] | p[1] << 8))) / 32768.0f;
        else if (bits == 24)
            v = float(SignExtend24(p)) / 8388608.0f;
        else
            v = float(double(int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                     uint32_t(p[3]) << 24)) /
                      2147483648.0);
        out.samples[s] = v;
    }
    return kOk;
}

Result DecodeAny(const uint8_t* bytes, size_t size, std::vector<DecodedSound>& out, std::string* error)
{
    out.clear();
    const SoundKind kind = DetectSoundKind(bytes, size);
    if (kind == SoundKind::SoundBank)
        return DecodeSoundBank(bytes, size, out, error);
    if (kind == SoundKind::Wav)
    {
        out.resize(1);
        Result r = DecodeWav(bytes, size, out[0], error);
        if (r != kOk)
            out.clear();
        return r;
    }
    std::unique_ptr<SoundDecoder> decoder;
    Result r = kind == SoundKind::OggVorbis ? OpenVorbisDecoder(bytes, size, nullptr, decoder, error)
               : kind == SoundKind::Mpeg    ? OpenMpegDecoder(bytes, size, nullptr, decoder, error)
               : kind == SoundKind::Tracker ? OpenTrackerDecoder(bytes, size, nullptr, decoder, error)
                                            : DecodeError(error, kErrFormat, "unknown sound format");
    if (r != kOk)
        return r;
    out.resize(1);
    r = DecodeWhole(*decoder, out[0], error);
    if (r != kOk)
        out.clear();
    else
        out[0].loopEnd = out[0].frames;
    return r;
}
} // namespace AudioKit

namespace SoundBank
{
namespace
{
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& b, uint64_t v)
{
    PutU32(b, uint32_t(v));
    PutU32(b, uint32_t(v >> 32));
}
} // namespace

std::vector<uint8_t> WriteEncoded(const std::vector<EncodedSound>& sounds)
{
    std::vector<uint8_t> b(kMagic, kMagic + 4);
    PutU32(b, kVersion);
    PutU32(b, uint32_t(sounds.size()));
    uint64_t offset = kHeaderSize + kEntrySize * sounds.size();
    for (const EncodedSound& s : sounds)
    {
        PutU32(b, s.codec);
        PutU32(b, s.channels);
        PutU32(b, s.rate);
        PutU32(b, s.frames);
        PutU32(b, s.loopStart);
        PutU32(b, s.loopEnd);
        PutU64(b, offset);
        PutU64(b, s.bytes.size());
        offset += s.bytes.size();
    }
    for (const EncodedSound& s : sounds)
        b.insert(b.end(), s.bytes.begin(), s.bytes.end());
    return b;
}

std::vector<uint8_t> WritePcm16(const std::vector<Pcm16Sound>& sounds)
{
    std::vector<EncodedSound> encoded(sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        const Pcm16Sound& s = sounds[i];
        EncodedSound& e = encoded[i];
        e.codec = kCodecPcm16;
        e.channels = s.channels;
        e.rate = s.rate;
        e.frames = s.channels == 0 ? 0 : uint32_t(s.samples.size() / s.channels);
        e.loopStart = s.loopStart;
        e.loopEnd = s.loopEnd;
        e.bytes.reserve(s.samples.size() * 2);
        for (int16_t v : s.samples)
        {
            e.bytes.push_back(uint8_t(uint16_t(v)));
            e.bytes.push_back(uint8_t(uint16_t(v) >> 8));
        }
    }
    return WriteEncoded(encoded);
}
} // namespace SoundBank
