// Decoders over the Debian libraries: Ogg Vorbis (vorbisfile), MPEG layer 2/3 (mpg123), tracker modules
// (openmpt); the container's 16-bit PCM ranges and already-decoded sounds behind the same interface.
#include "Platform/Kits/Audio/AudioKitCodecs.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

namespace AudioKit
{
namespace
{
// The facts every decoder checks before anything is allocated from them.
Result CheckFormat(const char* what, long channels, long rate, uint64_t frames, std::string* error)
{
    if (channels <= 0 || channels > long(SoundBank::kMaxChannels))
        return DecodeError(error, kErrFormat, std::string(what) + ": channel count out of range");
    if (rate < long(SoundBank::kMinRate) || rate > long(SoundBank::kMaxRate))
        return DecodeError(error, kErrFormat, std::string(what) + ": sample rate out of range");
    if (frames > UINT32_MAX || frames * uint64_t(channels) > kMaxDecodedSamples)
        return DecodeError(error, kErrFormat, std::string(what) + ": sound too long");
    return kOk;
}

// A read position over bytes in memory, for the libraries' read/seek/tell hooks.
struct MemoryReader
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    SharedBytes keep;

    size_t Read(void* out, size_t bytes)
    {
        const size_t n = std::min(bytes, size - pos);
        std::memcpy(out, data + pos, n);
        pos += n;
        return n;
    }
    // Whence as in fseek; -1 for a position outside the bytes.
    int64_t Seek(int64_t offset, int whence)
    {
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(pos) : int64_t(size);
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0 || uint64_t(base + offset) > size)
            return -1;
        pos = size_t(base + offset);
        return int64_t(pos);
    }
};

// ---------------------------------------------------------------------------------------------------
// Ogg Vorbis

class VorbisDecoder final : public SoundDecoder
{
  public:
    ~VorbisDecoder() override
    {
        if (m_Open)
            ov_clear(&m_File);
    }

    Result Open(const uint8_t* data, size_t size, SharedBytes keep, std::string* error)
    {
        m_Reader = {data, size, 0, std::move(keep)};
        ov_callbacks callbacks{};
        callbacks.read_func = [](void* out, size_t each, size_t count, void* source) -> size_t
        {
            if (each == 0)
                return 0;
            return static_cast<MemoryReader*>(source)->Read(out, each * count) / each;
        };
        callbacks.seek_func = [](void* source, ogg_int64_t offset, int whence) -> int
        { return static_cast<MemoryReader*>(source)->Seek(offset, whence) < 0 ? -1 : 0; };
        callbacks.tell_func = [](void* source) -> long
        { return long(static_cast<MemoryReader*>(source)->pos); };
        callbacks.close_func = nullptr;
        if (ov_open_callbacks(&m_Reader, &m_File, nullptr, 0, callbacks) != 0)
            return DecodeError(error, kErrFormat, "ogg: not an Ogg Vorbis stream");
        m_Open = true;
        const vorbis_info* info = ov_info(&m_File, -1);
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        if (info == nullptr || total < 0)
            return DecodeError(error, kErrFormat, "ogg: stream without a length");
        // Every link of a chained stream must keep the first one's format.
        for (long link = 0; link < ov_streams(&m_File); ++link)
        {
            const vorbis_info* l = ov_info(&m_File, int(link));
            if (l == nullptr || l->channels != info->channels || l->rate != info->rate)
                return DecodeError(error, kErrFormat, "ogg: links of the stream change their format");
        }
        if (const Result r = CheckFormat("ogg", info->channels, info->rate, uint64_t(total), error); r != kOk)
            return r;
        m_Channels = info->channels;
        m_Rate = int(info->rate);
        m_Frames = uint32_t(total);
        return kOk;
    }

    int64_t Read(float* out, uint32_t frames) override
    {
        uint32_t done = 0;
        while (done < frames)
        {
            float** pcm = nullptr;
            int section = 0;
            const long got =
                ov_read_float(&m_File, &pcm, int(std::min<uint32_t>(frames - done, 4096)), &section);
            if (got == OV_HOLE)
                continue; // a gap in the pages: the library goes on after it
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            for (long f = 0; f < got; ++f)
                for (int c = 0; c < m_Channels; ++c)
                    out[size_t(done + uint32_t(f)) * size_t(m_Channels) + size_t(c)] = pcm[c][f];
            done += uint32_t(got);
        }
        return done;
    }

    bool Seek(uint32_t frame) override { return ov_pcm_seek(&m_File, std::min(frame, m_Frames)) == 0; }

  private:
    MemoryReader m_Reader;
    OggVorbis_File m_File{};
    bool m_Open = false;
};

// ---------------------------------------------------------------------------------------------------
// MPEG audio (layers 1-3)

void InitMpegLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

class MpegDecoder final : public SoundDecoder
{
  public:
    ~MpegDecoder() override
    {
        if (m_Handle != nullptr)
        {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }

    Result Open(const uint8_t* data, size_t size, SharedBytes keep, std::string* error)
    {
        InitMpegLibrary();
        m_Reader = {data, size, 0, std::move(keep)};
        int err = MPG123_OK;
        m_Handle = mpg123_new(nullptr, &err);
        if (m_Handle == nullptr)
            return DecodeError(error, kErrMemory, "mpeg: no decoder");
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Float output at whatever rate and channel count the stream has.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        mpg123_replace_reader_handle(
            m_Handle,
            [](void* source, void* out, size_t bytes) -> ssize_t
            { return ssize_t(static_cast<MemoryReader*>(source)->Read(out, bytes)); },
            [](void* source, off_t offset, int whence) -> off_t
            { return off_t(static_cast<MemoryReader*>(source)->Seek(offset, whence)); },
            nullptr);
        if (mpg123_open_handle(m_Handle, &m_Reader) != MPG123_OK)
            return DecodeError(error, kErrFormat, "mpeg: cannot open the stream");
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK)
            return DecodeError(error, kErrFormat, "mpeg: no audio frame found");
        if (encoding != MPG123_ENC_FLOAT_32)
            return DecodeError(error, kErrFormat, "mpeg: float output not available");
        // The exact length needs a pass over the frames (the bytes are in memory).
        if (mpg123_scan(m_Handle) != MPG123_OK)
            return DecodeError(error, kErrFormat, "mpeg: damaged stream");
        const off_t total = mpg123_length(m_Handle);
        if (total < 0)
            return DecodeError(error, kErrFormat, "mpeg: stream without a length");
        if (const Result r = CheckFormat("mpeg", channels, rate, uint64_t(total), error); r != kOk)
            return r;
        m_Channels = channels;
        m_Rate = int(rate);
        m_Frames = uint32_t(total);
        return kOk;
    }

    int64_t Read(float* out, uint32_t frames) override
    {
        const size_t frameBytes = sizeof(float) * size_t(m_Channels);
        size_t done = 0;
        while (done < frames)
        {
            size_t got = 0;
            const int r =
                mpg123_read(m_Handle, out + done * size_t(m_Channels), (frames - done) * frameBytes, &got);
            done += got / frameBytes;
            if (r == MPG123_DONE)
                break;
            if (r == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(m_Handle, &rate, &channels, &encoding);
                if (channels != m_Channels || rate != m_Rate)
                    return -1; // a stream that changes its format midway is refused
                continue;
            }
            if (r != MPG123_OK)
                return -1;
            if (got == 0)
                break;
        }
        return int64_t(done);
    }

    bool Seek(uint32_t frame) override
    {
        return mpg123_seek(m_Handle, off_t(std::min(frame, m_Frames)), SEEK_SET) >= 0;
    }

  private:
    MemoryReader m_Reader;
    mpg123_handle* m_Handle = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Tracker modules (MOD, S3M, XM, IT), rendered at the output rate in stereo with the library's default
// render settings.

class TrackerDecoder final : public SoundDecoder
{
  public:
    ~TrackerDecoder() override
    {
        if (m_Module != nullptr)
            openmpt_module_destroy(m_Module);
    }

    Result Open(const uint8_t* data, size_t size, SharedBytes keep, std::string* error)
    {
        m_Keep = std::move(keep);
        m_Data = data;
        m_Size = size;
        if (!Create())
            return DecodeError(error, kErrFormat, "tracker: not a module");
        const char* type = openmpt_module_get_metadata(m_Module, "type");
        const std::string kind = type != nullptr ? type : "";
        openmpt_free_string(type);
        if (kind != "mod" && kind != "s3m" && kind != "xm" && kind != "it")
            return DecodeError(error, kErrFormat,
                               "tracker: not one of the module types played (mod, s3m, xm, it)");
        const double seconds = openmpt_module_get_duration_seconds(m_Module);
        if (!(seconds >= 0.0) || seconds > double(kMaxDecodedSamples) / (2.0 * kOutputRate))
            return DecodeError(error, kErrFormat, "tracker: song too long");
        // The song's length is what the player renders before it stops (a little past the computed
        // duration, where the last notes end): rendered once here, then the song starts afresh.
        std::vector<float> scratch(2 * 4096);
        uint64_t frames = 0;
        for (;;)
        {
            const size_t got =
                openmpt_module_read_interleaved_float_stereo(m_Module, kOutputRate, 4096, scratch.data());
            if (got == 0)
                break;
            frames += got;
            if (2 * frames > kMaxDecodedSamples)
                return DecodeError(error, kErrFormat, "tracker: song too long");
        }
        if (!Create())
            return DecodeError(error, kErrFormat, "tracker: not a module");
        m_Channels = 2;
        m_Rate = kOutputRate;
        m_Frames = uint32_t(frames);
        return kOk;
    }

    int64_t Read(float* out, uint32_t frames) override
    {
        const uint32_t want = std::min(frames, m_Frames - m_Position);
        size_t done = 0;
        while (done < want)
        {
            const size_t got =
                openmpt_module_read_interleaved_float_stereo(m_Module, m_Rate, want - done, out + 2 * done);
            if (got == 0)
                break;
            done += got;
        }
        m_Position += uint32_t(done);
        return int64_t(done);
    }

    bool Seek(uint32_t frame) override
    {
        m_Position = std::min(frame, m_Frames);
        // The start is a fresh module (its playing state exactly as at the open); elsewhere the song
        // position.
        if (m_Position == 0)
            return Create();
        openmpt_module_set_position_seconds(m_Module, double(m_Position) / m_Rate);
        return true;
    }

  private:
    bool Create()
    {
        if (m_Module != nullptr)
            openmpt_module_destroy(m_Module);
        int err = 0;
        m_Module = openmpt_module_create_from_memory2(m_Data, m_Size, nullptr, nullptr, nullptr, nullptr,
                                                      &err, nullptr, nullptr);
        return m_Module != nullptr;
    }

    SharedBytes m_Keep;
    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    openmpt_module* m_Module = nullptr;
    uint32_t m_Position = 0;
};

// ---------------------------------------------------------------------------------------------------
// The container's 16-bit PCM ranges and sounds already decoded

class Pcm16Decoder final : public SoundDecoder
{
  public:
    Pcm16Decoder(const uint8_t* data, SharedBytes keep, int channels, int rate, uint32_t frames)
        : m_Data(data), m_Keep(std::move(keep))
    {
        m_Channels = channels;
        m_Rate = rate;
        m_Frames = frames;
    }
    int64_t Read(float* out, uint32_t frames) override
    {
        const uint32_t n = std::min(frames, m_Frames - m_Position);
        const uint8_t* p = m_Data + size_t(m_Position) * size_t(m_Channels) * 2;
        for (size_t s = 0; s < size_t(n) * size_t(m_Channels); ++s)
            out[s] = float(int16_t(uint16_t(p[2 * s] | p[2 * s + 1] << 8))) / 32768.0f;
        m_Position += n;
        return n;
    }
    bool Seek(uint32_t frame) override
    {
        m_Position = std::min(frame, m_Frames);
        return true;
    }

  private:
    const uint8_t* m_Data;
    SharedBytes m_Keep;
    uint32_t m_Position = 0;
};

class DecodedDecoder final : public SoundDecoder
{
  public:
    explicit DecodedDecoder(DecodedSound sound) : m_Sound(std::move(sound))
    {
        m_Channels = m_Sound.channels;
        m_Rate = m_Sound.rate;
        m_Frames = m_Sound.frames;
    }
    int64_t Read(float* out, uint32_t frames) override
    {
        const uint32_t n = std::min(frames, m_Frames - m_Position);
        const float* from = m_Sound.samples.data() + size_t(m_Position) * size_t(m_Channels);
        std::copy(from, from + size_t(n) * size_t(m_Channels), out);
        m_Position += n;
        return n;
    }
    bool Seek(uint32_t frame) override
    {
        m_Position = std::min(frame, m_Frames);
        return true;
    }

  private:
    DecodedSound m_Sound;
    uint32_t m_Position = 0;
};

template <class Decoder>
Result OpenWith(const uint8_t* data, size_t size, SharedBytes keep, std::unique_ptr<SoundDecoder>& out,
                std::string* error)
{
    out.reset();
    if (data == nullptr || size == 0)
        return DecodeError(error, kErrFormat, "empty sound bytes");
    auto decoder = std::make_unique<Decoder>();
    const Result r = decoder->Open(data, size, std::move(keep), error);
    if (r == kOk)
        out = std::move(decoder);
    return r;
}

bool IsMpegFrameHeader(const uint8_t* p)
{
    // Sync, a known version and layer, a bit rate index other than 15 and a known sample rate.
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && ((p[1] >> 3) & 3) != 1 && ((p[1] >> 1) & 3) != 0 &&
           (p[2] >> 4) != 15 && ((p[2] >> 2) & 3) != 3;
}
} // namespace

SoundKind DetectSoundKind(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < 4)
        return SoundKind::Unknown;
    if (std::memcmp(bytes, SoundBank::kMagic, 4) == 0)
        return SoundKind::SoundBank;
    if (std::memcmp(bytes, "RIFF", 4) == 0)
        return SoundKind::Wav;
    if (std::memcmp(bytes, "OggS", 4) == 0)
        return SoundKind::OggVorbis;
    if (std::memcmp(bytes, "ID3", 3) == 0)
        return SoundKind::Mpeg;
    // Module headers sit at different places (a MOD's tag at byte 1080): the library looks, before a bare
    // MPEG frame sync is believed.
    int err = 0;
    const int probe = openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, bytes, size, size,
                                                nullptr, nullptr, nullptr, nullptr, &err, nullptr);
    if (probe == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS)
        return SoundKind::Tracker;
    if (IsMpegFrameHeader(bytes))
        return SoundKind::Mpeg;
    return SoundKind::Unknown;
}

Result OpenVorbisDecoder(const uint8_t* data, size_t size, SharedBytes keep,
                         std::unique_ptr<SoundDecoder>& out, std::string* error)
{
    return OpenWith<VorbisDecoder>(data, size, std::move(keep), out, error);
}

Result OpenMpegDecoder(const uint8_t* data, size_t size, SharedBytes keep, std::unique_ptr<SoundDecoder>& out,
                       std::string* error)
{
    return OpenWith<MpegDecoder>(data, size, std::move(keep), out, error);
}

Result OpenTrackerDecoder(const uint8_t* data, size_t size, SharedBytes keep,
                          std::unique_ptr<SoundDecoder>& out, std::string* error)
{
    return OpenWith<TrackerDecoder>(data, size, std::move(keep), out, error);
}

Result DecodeWhole(SoundDecoder& decoder, DecodedSound& out, std::string* error)
{
    if (!decoder.Seek(0))
        return DecodeError(error, kErrFormat, "cannot seek to the start of the sound");
    out.channels = decoder.Channels();
    out.rate = decoder.Rate();
    out.samples.assign(size_t(decoder.Frames()) * size_t(decoder.Channels()), 0.0f);
    uint32_t done = 0;
    while (done < decoder.Frames())
    {
        const int64_t got =
            decoder.Read(out.samples.data() + size_t(done) * size_t(out.channels), decoder.Frames() - done);
        if (got < 0)
            return DecodeError(error, kErrFileBad, "damaged sound data");
        if (got == 0)
            break;
        done += uint32_t(got);
    }
    // A stream shorter than its header said keeps the frames it had.
    out.frames = done;
    out.samples.resize(size_t(done) * size_t(out.channels));
    out.loopStart = 0;
    out.loopEnd = done;
    return kOk;
}

Result OpenDecoders(SharedBytes bytes, std::vector<OpenedDecoder>& out, std::string* error)
{
    out.clear();
    if (!bytes || bytes->empty())
        return DecodeError(error, kErrFormat, "empty sound bytes");
    const uint8_t* data = bytes->data();
    const size_t size = bytes->size();
    const SoundKind kind = DetectSoundKind(data, size);
    if (kind == SoundKind::SoundBank)
    {
        std::vector<SoundBank::Entry> entries;
        if (const Result r = ReadSoundBankEntries(data, size, entries, error); r != kOk)
            return r;
        for (const SoundBank::Entry& e : entries)
        {
            OpenedDecoder opened;
            opened.loopStart = e.loopStart;
            opened.loopEnd = e.loopEnd == 0 ? e.frames : e.loopEnd;
            if (e.codec == SoundBank::kCodecVorbis)
            {
                if (const Result r =
                        OpenVorbisDecoder(data + e.offset, size_t(e.size), bytes, opened.decoder, error);
                    r != kOk)
                    return r;
                if (uint32_t(opened.decoder->Channels()) != e.channels ||
                    uint32_t(opened.decoder->Rate()) != e.rate || opened.decoder->Frames() != e.frames)
                    return DecodeError(error, kErrFormat,
                                       "sound bank: compressed stream does not match its entry");
            }
            else
                opened.decoder = std::make_unique<Pcm16Decoder>(data + e.offset, bytes, int(e.channels),
                                                                int(e.rate), e.frames);
            out.push_back(std::move(opened));
        }
        return kOk;
    }
    if (kind == SoundKind::Wav)
    {
        DecodedSound decoded;
        if (const Result r = DecodeWav(data, size, decoded, error); r != kOk)
            return r;
        OpenedDecoder opened;
        opened.loopEnd = decoded.frames;
        opened.decoder = std::make_unique<DecodedDecoder>(std::move(decoded));
        out.push_back(std::move(opened));
        return kOk;
    }
    OpenedDecoder opened;
    const Result r =
        kind == SoundKind::OggVorbis ? OpenVorbisDecoder(data, size, bytes, opened.decoder, error)
        : kind == SoundKind::Mpeg    ? OpenMpegDecoder(data, size, bytes, opened.decoder, error)
        : kind == SoundKind::Tracker ? OpenTrackerDecoder(data, size, bytes, opened.decoder, error)
                                     : DecodeError(error, kErrFormat, "unknown sound format");
    if (r != kOk)
        return r;
    opened.loopEnd = opened.decoder->Frames();
    out.push_back(std::move(opened));
    return kOk;
}
} // namespace AudioKit
