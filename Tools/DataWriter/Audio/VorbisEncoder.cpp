// Ogg Vorbis encoding through libvorbisenc, page by page into memory.
#include "Tools/DataWriter/Audio/VorbisEncoder.h"
#include <algorithm>
#include <cmath>
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>
#include "Platform/Kits/Audio/SoundBankFormat.h"

namespace
{
constexpr int kSerialNumber = 0x56534231;
// Frames handed to the encoder at a time.
constexpr size_t kChunkFrames = 4096;

bool Fail(std::string* error, const char* text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

void AppendPage(const ogg_page& page, std::vector<uint8_t>& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

bool EncodeOggVorbis(const int16_t* interleaved, size_t frames, int channels, int rate, float quality,
                     std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    if (channels < 1 || uint32_t(channels) > SoundBank::kMaxChannels)
        return Fail(error, "channel count outside 1..8");
    if (uint32_t(rate) < SoundBank::kMinRate || uint32_t(rate) > SoundBank::kMaxRate)
        return Fail(error, "sample rate outside 1000..192000 Hz");
    if (!(quality >= -0.1f && quality <= 1.0f))
        return Fail(error, "quality outside -0.1..1");
    if (frames > UINT32_MAX || (frames > 0 && interleaved == nullptr))
        return Fail(error, "no samples or too many frames");

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0)
    {
        vorbis_info_clear(&info);
        return Fail(error, "the encoder refused the format");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kSerialNumber);

    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    ogg_page page;
    // The headers end on their own page, so audio starts on a fresh one.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(page, out);

    auto drain = [&]
    {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    AppendPage(page, out);
            }
        }
    };
    for (size_t done = 0; done < frames; done += kChunkFrames)
    {
        const size_t n = std::min(kChunkFrames, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, int(n));
        for (size_t f = 0; f < n; ++f)
            for (int ch = 0; ch < channels; ++ch)
                buffer[ch][f] = float(interleaved[(done + f) * size_t(channels) + size_t(ch)]) / 32768.0f;
        vorbis_analysis_wrote(&dsp, int(n));
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0); // the end of the stream
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(page, out);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}
