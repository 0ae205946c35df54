#pragma once
// The component that plays sound from a game object: its stored playback settings (version 4 with the
// upgrades of older data), the main channel it plays its clip on, scheduling on the DSP clock, and the 3D
// parameters it derives every update (distance, spatial blend, spread, pan, rolloff, doppler, reverb send)
// and pushes to its channel.
#include <cstdint>
#include <vector>
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Platform/Kits/Audio/AudioKit.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"

class AudioClip;
class AudioMixerGroup;
class VideoAudioData;

enum AudioRolloffMode : int
{
    kRolloffLogarithmic = 0,
    kRolloffLinear = 1,
    kRolloffCustom = 2,
};

enum AudioSourceCurveType : int
{
    kCurveCustomRolloff = 0,
    kCurveSpatialBlend = 1,
    kCurveReverbZoneMix = 2,
    kCurveSpread = 3,
};

// Derived per-update values.
struct AudioSourceParameterCache
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
    float distance = 0.0f;
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f relativePosition = Vector3f(0.0f, 0.0f, 0.0f);
    float spatialBlendLevel = 0.0f;
    float spread = 0.0f;
    float stereoPan = 0.0f;
    float minDistance = 0.0f, maxDistance = 0.0f;
    float reverbZoneMix = 0.0f;
    int reverbLevel = 0;
    float dopplerPitch = 0.0f;
    float dopplerLevel = 0.0f;
    int outputChannelCount = 0;
    float distanceAttenuation = 0.0f;
    int changeCounter = 0;
    float volume = 0.0f;
    bool mute = false;
    int priority = 0;
};

// The doppler pitch factor: 1 when the level or the blend is not above 0; else with c = 340 m/s, D = the
// manager's doppler factor times the level, v = the speed along the relative position (away positive),
// f = max((c - D·v) / c, 0.000001) and the answer 1 - blend + blend · f.
float AudioDopplerPitch(const Vector3f& relativePosition, const Vector3f& relativeVelocity,
                        float dopplerFactor, float dopplerLevel, float spatialBlend);

// Seconds (a script's or a file's, untrusted) as output samples: NaN, negative and zero give 0, values too
// large for the clock saturate.
uint64_t AudioSecondsToSamples(double seconds, int sampleRate);

class AudioSource final : public AudioBehaviour
{
    VELMO_DECLARE_OBJECT(AudioSource, AudioBehaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    static constexpr int kVersion = 4;

    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;
    // Main thread, before the object is deleted (its destructor may run on the batch-delete thread).
    void CleanupBeforeDelete() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Per frame and fixed step, from the audio manager.
    void Update() override;
    void FixedUpdate() override {}

    // Plays the clip on a new main channel, starting `delaySeconds` after the next audio update.
    void Play(double delaySeconds = 0.0);
    bool PrepareMainChannel();
    // Plays the clip starting at an absolute time on the DSP clock (seconds, the player's paused time not
    // counted); a time not above 0 starts at the next update.
    void PlayScheduled(double time);
    // Move the main channel's start, or set its end, to a time on the DSP clock (nothing without a main
    // channel).
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    void Stop(bool stopOneShots);
    // Plays the clip once on a new channel beside the main channel, starting at the next block, its volume
    // scaled; the record goes when the channel has ended.
    void PlayOneShot(AudioClip& clip, float volumeScale);
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    void Pause();
    void UnPause();
    bool IsPlaying() const;
    // Called by the audio manager's update for a scheduled start.
    void StartScheduled(uint64_t dspClock);
    void SetPlayerPause(bool pause);
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    // The DSP clock at which the main channel started (0 before its first start).
    uint64_t GetStartDSPClock() const { return m_StartDSPClock; }
    // The main channel (empty when none plays); its kit channel is null while the clip still loads.
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    // The source's own group (its channels play into it; its game object's filters sit in it, in component
    // order), made on first need under the manager's use-volume or ignore-volume effect group.
    AudioKit::ChannelGroup* GetDryGroup();
    // The last `count` output samples of one channel of the source's group (after its filters), and their
    // spectrum under a window 0..5; false without a group or for counts and windows the kit refuses.
    bool GetOutputData(float* samples, int count, int channelOffset);
    bool GetSpectrumData(float* samples, int count, int channelOffset, int window);
    // Puts the units of the game object's filters into the dry group again (a filter was added or enabled).
    void SetupDSPChain();
    // The mixer group the source plays into (null: the audio manager's effect groups).
    AudioMixerGroup* GetOutputAudioMixerGroup() const;
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);
    // Attaches the source's group to its output again (the group's mixer muted or rebuilt it).
    void ApplyOutputRouting();
    // A video's audio track played through this source: a new bridge whose unit adds the track into the
    // source's group (null when the channel count or rate is 0 or the kit refuses it). The source owns it
    // until DestroyVideoAudio; when the source goes first, it detaches it and the video side deletes it.
    VideoAudioData* CreateVideoAudio(uint32_t channels, uint32_t sampleRate);
    void DestroyVideoAudio(VideoAudioData* data);
    size_t GetVideoAudioCount() const { return m_VideoAudio.size(); }
    // The kit system went away: its objects are no longer this source's.
    void ForgetKitObjects();

    // Settings.
    AudioClip* GetClip() const;
    void SetClip(AudioClip* clip);
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop) { m_Loop = loop; }
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute) { m_Mute = mute; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetPanStereo() const { return m_Pan2D; }
    void SetPanStereo(float pan);
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }
    float GetSpatialBlend() const;
    void SetSpatialBlend(float blend);
    float GetSpread() const;
    void SetSpread(float degrees);
    float GetReverbZoneMix() const;
    void SetReverbZoneMix(float mix);
    const AnimationCurve& GetCustomCurve(AudioSourceCurveType type) const;
    // Copies the curve with its time axis scaled so that its last key lies at 1 (a curve whose last key
    // time is not above 0 is copied unscaled).
    void SetCustomCurve(AudioSourceCurveType type, const AnimationCurve& curve);
    bool GetUpgradedFromOldVersion() const { return m_UpgradedFromOldVersion; }

    // The distance attenuation of the rolloff mode at a distance, 0..1.
    float CalculateRolloff(float distance) const;
    float GetDistanceAttenuation() const { return m_Cache.distanceAttenuation; }
    const AudioSourceParameterCache& GetParameterCache() const { return m_Cache; }
    void UpdateParameterCache();

  private:
    AudioKit::ChannelGroup* GetOutputTarget();
    // A channel that has not ended: its kit channel plays, or it waits for its sound to load.
    static bool IsChannelAlive(const SoundChannel& channel);
    // Leaves the manager and releases the kit objects, once.
    void ReleaseFromAudio();
    bool m_ReleasedFromAudio = false;
    float EvaluateByDistance(const AnimationCurve& curve) const;
    void ApplyCachedParameters(SoundChannelInstance& channel);
    void BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume);
    void UpdateLowPassByDistance();
    AnimationCurve& CurveOf(AudioSourceCurveType type);

    PPtr<AudioMixerGroup> m_OutputMixerGroup;
    PPtr<AudioClip> m_Clip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    bool m_SpatializePostEffects = false;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    int m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCurve;
    AnimationCurve m_PanLevelCurve;
    AnimationCurve m_SpreadCurve;
    AnimationCurve m_ReverbZoneMixCurve;

    bool m_IgnoreListenerPause = false;
    bool m_IgnoreListenerVolume = false;
    AudioSourceParameterCache m_Cache;
    SoundChannel m_Channel;
    AudioKit::ChannelGroup* m_DryGroup = nullptr;
    // One-shot channels (their volume scale on the channel instance); a record goes when its channel ends.
    std::vector<SoundChannel> m_OneShots;
    std::vector<AudioKit::DSP*> m_ChainUnits;
    std::vector<VideoAudioData*> m_VideoAudio;
    void ReleaseVideoAudio();
    uint64_t m_StartDSPClock = 0;
    bool m_Paused = true;
    bool m_PlayerPaused = false;
    bool m_HasPreviousPosition = false;
    bool m_UpgradedFromOldVersion = false;
};
