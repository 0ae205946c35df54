#pragma once
// What the player and other subsystems use of audio without linking it (registered with SetIAudio while the
// audio module is loaded).
#include <cstdint>

class IAudio
{
  public:
    virtual ~IAudio() = default;
    // The player's application pause.
    virtual void SetPause(bool pause) = 0;
    virtual bool IsAudioDisabled() const = 0;
    // The kit's DSP clock in output samples (0 without a running system).
    virtual uint64_t GetDSPClock() const = 0;
    virtual int GetOutputSampleRate() const = 0;
};
