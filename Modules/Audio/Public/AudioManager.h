#pragma once
// The project's audio manager (global manager slot 3): its twelve stored settings, the kit system it starts
// from them, the fixed channel-group graph under the master group, the lists of live sources and listeners,
// and the audio part of every frame (the update runs the sources, the scheduled starts and the kit's update).
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Platform/Kits/Audio/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"

class AudioMixer;
class AudioSource;
class AudioListener;
class AudioReverbZone;
class SoundManager;

class AudioManager final : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(AudioManager, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioManager(MemLabelId label, ObjectCreationMode mode);
    ~AudioManager() override;

    void Reset() override;
    void CheckConsistency() override;
    // Main thread, before deletion: the sound manager and the kit close here (the destructor may run on
    // another thread, where the sound manager's main-thread checks would stop the process).
    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Starts the kit system from the settings (nothing when audio is disabled or it runs already).
    bool InitKit();
    void CloseKit();
    void Update();
    void FixedUpdate();
    void SetPause(bool pause);
    bool GetPause() const { return m_PlayerPause; }
    void SetListenerPause(bool pause);

    bool IsAudioDisabled() const { return m_DisableAudio; }
    AudioKit::System* GetKitSystem() const { return m_KitSystem; }
    // The sound manager over the kit system (null while the kit is not running).
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    AudioKit::ChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    AudioKit::ChannelGroup* GetFXIgnoreVolumeGroup() const { return m_FXIgnoreVolume; }
    AudioKit::ChannelGroup* GetFXUseVolumeGroup() const { return m_FXUseVolume; }
    AudioKit::ChannelGroup* GetNoFXIgnoreVolumeGroup() const { return m_NoFXIgnoreVolume; }
    AudioKit::ChannelGroup* GetNoFXUseVolumeGroup() const { return m_NoFXUseVolume; }
    // The memory sink when the system renders into one (the headless default), else null.
    const AudioKit::MemorySinkOutput* GetMemorySink() const;
    uint64_t GetDSPClock() const;
    int GetOutputSampleRate() const { return AudioKit::kOutputRate; }
    int GetSpeakerModeChannelCount() const;

    float GetVolume() const { return m_Volume; }
    float GetListenerVolume() const { return m_ListenerVolume; }
    void SetListenerVolume(float volume);
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int GetDefaultSpeakerMode() const { return m_DefaultSpeakerMode; }
    int GetRealVoiceCount() const { return m_RealVoiceCount; }
    int GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    int GetSampleRateSetting() const { return m_SampleRate; }
    int GetDSPBufferSizeSetting() const { return m_DSPBufferSize; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }

    // Sources and listeners register while they are enabled.
    void AddAudioSource(AudioSource& source);
    void RemoveAudioSource(AudioSource& source);
    // A source whose main channel waits, paused, for the next update to start it `delaySamples` output
    // samples after the DSP clock of that update.
    void ScheduleSource(AudioSource& source, uint64_t delaySamples);
    // The same with an absolute DSP clock for the start.
    void ScheduleSourceAt(AudioSource& source, uint64_t dspClock);
    // Output samples that passed while the player was paused (scheduled times skip them).
    uint64_t GetPausedDSPTicks() const { return m_PausedTicks; }
    void UnscheduleSource(AudioSource& source);
    void AddAudioListener(AudioListener& listener);
    void RemoveAudioListener(AudioListener& listener);
    const std::vector<AudioSource*>& GetAudioSources() const { return m_Sources; }
    // The audio renderer: an off-line capture of the final mix. While it runs nothing reaches the output and
    // the caller pulls the mix block by block; each frame grants the samples of one capture frame (the
    // output rate over the capture frame rate, or over 1 / the frame's delta time), carried over between
    // frames. Calls in the wrong state log their error and answer false or 0.
    bool AudioRendererStart();
    bool AudioRendererStop();
    bool IsAudioRendererRecording() const { return m_Recording; }
    uint32_t GetSampleCountForCaptureFrame();
    // Renders whole blocks of the `length` floats (interleaved stereo) into the buffer; a length below one
    // block renders nothing and answers false.
    bool AudioRendererRender(float* buffer, size_t length);

    // The microphone: the kit's record drivers under names made unique for scripts ("Mic", "Mic 1", ...),
    // and recording into a new clip. Without a kit system they answer 0, false or nothing.
    std::vector<std::string> GetRecordDevices();
    int GetMicrophoneDeviceIDFromName(const std::string& name);
    void GetRecordDeviceCaps(int index, int* minFrequency, int* maxFrequency);
    // The instance ID of the clip "Microphone" that receives the recording, 0 on failure (a length or
    // frequency not above 0, a size beyond what a clip holds, a kit failure).
    int StartRecording(int index, bool loop, int seconds, int frequency);
    void EndRecording(int index);
    bool IsRecording(int index);
    uint32_t GetRecordPosition(int index);

    // Awake mixers, newest first; each is updated every frame.
    void AddMixer(AudioMixer& mixer);
    void RemoveMixer(AudioMixer& mixer);
    const std::vector<AudioMixer*>& GetMixers() const { return m_Mixers; }
    void AddReverbZone(AudioReverbZone& zone);
    void RemoveReverbZone(AudioReverbZone& zone);
    AudioListener* GetActiveListener() const { return m_Listeners.empty() ? nullptr : m_Listeners.front(); }

    // Settings as the stored fields (tests and the data writer).
    struct Settings
    {
        float volume = 1.0f;
        float rolloffScale = 1.0f;
        float dopplerFactor = 1.0f;
        int defaultSpeakerMode = 2;
        int sampleRate = 0;
        int dspBufferSize = 0;
        int virtualVoiceCount = 512;
        int realVoiceCount = 32;
        core::string spatializerPlugin;
        core::string ambisonicDecoderPlugin;
        bool disableAudio = false;
        bool virtualizeEffects = true;
    };
    Settings GetSettings() const;
    void SetSettings(const Settings& settings);

  private:
    float m_Volume;
    float m_ListenerVolume = 1.0f;
    float m_RolloffScale;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    int m_SampleRate;
    int m_DSPBufferSize;
    int m_VirtualVoiceCount;
    int m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    core::string m_AmbisonicDecoderPlugin;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;

    bool m_ListenerPause = false;
    bool m_PlayerPause = false;
    uint64_t m_PausedTicks = 0;
    uint64_t m_PauseStart = 0;
    uint64_t m_ClockStartTicks = 0;

    AudioKit::System* m_KitSystem = nullptr;
    SoundManager* m_SoundManager = nullptr;
    AudioKit::ChannelGroup* m_MasterGroup = nullptr;
    AudioKit::ChannelGroup* m_FXIgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_FXUseVolume = nullptr;
    AudioKit::ChannelGroup* m_NoFXIgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_NoFXUseVolume = nullptr;

    std::vector<AudioSource*> m_Sources;
    struct ScheduledStart
    {
        AudioSource* source;
        uint64_t samples;
        bool absolute;
    };
    std::vector<ScheduledStart> m_Scheduled;
    std::vector<AudioListener*> m_Listeners;
    std::vector<AudioReverbZone*> m_ReverbZones;
    std::vector<AudioMixer*> m_Mixers;
    bool m_Recording = false;
    std::map<std::string, int> m_MicrophoneNames;
    uint8_t m_DefaultInputDevice[16] = {};
    double m_CaptureBudget = 0.0;
    double CaptureBudget(double carried) const;
};

AudioManager* GetAudioManagerPtr();
AudioManager& GetAudioManager();
