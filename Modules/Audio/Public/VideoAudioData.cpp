// The video audio bridge: the ring's two sides, the mixer-side fill with its fades, and the unit.
#include "Modules/Audio/Public/VideoAudioData.h"
#include <algorithm>
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char kVideoAudioPath[] = "Modules/Audio/Public/VideoAudioData";
}

VideoAudioData::VideoAudioData(uint32_t channels, uint32_t sampleRate)
    : m_Channels(channels), m_SampleRate(sampleRate), m_Ring(channels, sampleRate)
{
    m_Fade.channels = uint16_t(std::min<uint32_t>(channels, UINT16_MAX));
    m_Fade.fadedOut = true;
}

VideoAudioData::~VideoAudioData()
{
    Cleanup();
}

bool VideoAudioData::Init(AudioKit::System& system, AudioKit::ChannelGroup& group)
{
    if (m_Channels == 0 || m_Dsp != nullptr)
        return m_Dsp != nullptr;
    m_Scratch.assign(size_t(AudioKit::kBlockFrames) * m_Channels, 0.0f);
    // The unit passes the group's signal on and adds the video's audio: mono to both sides, stereo as it is,
    // more channels by their first two.
    const AudioKit::Result r = system.createDSP(
        [this](const float* in, float* out, int frames, int channels)
        {
            const size_t n = std::min(size_t(frames), m_Scratch.size() / m_Channels);
            FillOutput(m_Scratch.data(), n * m_Channels);
            for (size_t f = 0; f < size_t(frames); ++f)
                for (int c = 0; c < channels; ++c)
                {
                    const size_t at = f * size_t(channels) + size_t(c);
                    const float video =
                        f < n ? m_Scratch[f * m_Channels + std::min<size_t>(size_t(c), m_Channels - 1)]
                              : 0.0f;
                    out[at] = in[at] + video;
                }
        },
        &m_Dsp);
    if (!CheckAudioKitResult(r, kVideoAudioPath, __LINE__, "system->createDSP(&dspDesc, &customdsp)"))
    {
        m_Dsp = nullptr;
        return false;
    }
    if (!VELMO_AUDIO_KIT_CALL(kVideoAudioPath, group.addDSP(m_Dsp)))
    {
        m_Dsp->release();
        m_Dsp = nullptr;
        return false;
    }
    return true;
}

void VideoAudioData::Cleanup()
{
    if (m_Dsp == nullptr)
        return;
    VELMO_AUDIO_KIT_CALL(kVideoAudioPath, m_Dsp->remove());
    VELMO_AUDIO_KIT_CALL(kVideoAudioPath, m_Dsp->release());
    m_Dsp = nullptr;
}

bool VideoAudioData::PushSamples(const float* samples, uint32_t frames)
{
    if (IsDetached() || m_Channels == 0 || samples == nullptr)
        return false;
    const uint32_t written = m_Ring.Write(samples, frames);
    const uint64_t wanted = uint64_t(frames) * m_Channels;
    if (written < wanted)
        WarningString(FormatString("VideoPlayback audio buffer overflow.  %u sample frames discarded.",
                                   unsigned(wanted - written))
                          .c_str());
    return true;
}

void VideoAudioData::DropBuffered()
{
    if (m_Channels == 0)
        return;
    m_FramesToDrop.fetch_add(m_Ring.FilledBytes() / (m_Channels * 4), std::memory_order_seq_cst);
}

void VideoAudioData::FillOutput(float* out, size_t samples)
{
    if (m_Channels == 0 || out == nullptr)
        return;
    const size_t fadeLength = GetFadeLength(m_Fade);
    float* at = out;
    size_t left = samples - samples % m_Channels;
    std::fill(out + left, out + samples, 0.0f);
    // 1. Nothing buffered: silence.
    if (m_Ring.FilledBytes() == 0)
    {
        std::fill(out, out + samples, 0.0f);
        return;
    }
    // 2. A drop: the first of the dropped frames fade out, the rest are skipped.
    const uint64_t drop = m_FramesToDrop.load(std::memory_order_acquire);
    if (drop > 0)
    {
        const size_t want = size_t(std::min<uint64_t>({fadeLength, drop * m_Channels, left}));
        const size_t read = m_Ring.Read(at, uint32_t(want));
        FadeOutBlock(m_Fade, at, read, at);
        at += read;
        left -= read;
        const uint64_t framesRead = read / m_Channels;
        const uint64_t rest = drop > framesRead ? drop - framesRead : 0;
        const uint64_t skipped = m_Ring.Skip(uint32_t(std::min<uint64_t>(rest, UINT32_MAX)));
        m_FramesToDrop.fetch_sub(framesRead + skipped, std::memory_order_seq_cst);
    }
    // 3. Coming back from silence: a fade length of silence first.
    else if (m_Fade.fadedOut)
    {
        const size_t quiet = std::min(fadeLength, left);
        std::fill(at, at + quiet, 0.0f);
        at += quiet;
        left -= quiet;
    }
    // 4. The data, faded in after silence.
    const size_t read = m_Ring.Read(at, uint32_t(std::min<size_t>(left, UINT32_MAX)));
    if (read > 0 && m_Fade.fadedOut)
        FadeInBlock(m_Fade, at, read);
    // 5. Running dry: the end of what was read fades out, silence after it.
    if (m_Ring.FilledBytes() == 0 || read < left)
    {
        const size_t tail = std::min(fadeLength, read);
        FadeOutBlock(m_Fade, at, read, at + read - tail);
        std::fill(at + read, at + left, 0.0f);
    }
}
