#pragma once
// A video's decoded audio on its way to an audio source: the video side pushes frames into a lock-free
// ring, and a unit in the source's group pulls them on the kit's mixer thread, adding them to what the
// group plays. Starts, underruns and drops are faded (64 frames) so that nothing clicks: the first audio
// comes after 64 frames of silence and fades in; the last frames before the ring runs dry fade out; a drop
// fades out over the first 64 dropped frames and skips the rest.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Modules/Audio/Public/AudioBlockFades.h"
#include "Modules/Audio/Public/AudioRingBuffer.h"
#include "Platform/Kits/Audio/AudioKit.h"

class VideoAudioData
{
  public:
    VideoAudioData(uint32_t channels, uint32_t sampleRate);
    virtual ~VideoAudioData();
    VideoAudioData(const VideoAudioData&) = delete;
    VideoAudioData& operator=(const VideoAudioData&) = delete;

    // Main thread: the unit that adds the video's audio into the group; false when the kit refuses it.
    bool Init(AudioKit::System& system, AudioKit::ChannelGroup& group);
    // Main thread: removes and releases the unit (before the object goes).
    void Cleanup();

    // Video side: writes what fits (a warning counts the samples that did not); false when detached.
    bool PushSamples(const float* samples, uint32_t frames);
    uint32_t GetFreeFrames() const { return m_Ring.FreeFrames(); }
    // Marks everything buffered now to be dropped by the mixer side.
    void DropBuffered();
    bool IsDetached() const { return m_Detached.load(std::memory_order_acquire); }
    void SetDetached() { m_Detached.store(true, std::memory_order_release); }

    // Mixer side: fills `samples` interleaved samples of the video's channel count.
    void FillOutput(float* out, size_t samples);
    uint32_t GetChannels() const { return m_Channels; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    const AudioRingBuffer& GetRing() const { return m_Ring; }
    bool IsFadedOut() const { return m_Fade.fadedOut; }

  private:
    uint32_t m_Channels;
    uint32_t m_SampleRate;
    AudioRingBuffer m_Ring;
    std::atomic<bool> m_Detached{false};
    std::atomic<uint64_t> m_FramesToDrop{0};
    AudioFadeState m_Fade;
    AudioKit::DSP* m_Dsp = nullptr;
    std::vector<float> m_Scratch; // one block of the video's channels, for the unit
};
