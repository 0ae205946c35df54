#pragma once
// The live form of one audio mixer: a kit channel group per mixer group (under a muted stand-by group until
// its output is connected), a unit per effect, a fader per group, side-chain buffers, and the parameter
// values that snapshot transitions and exposed overrides drive. Main thread only; the units it made run on
// the kit's mixer thread and read the fader states and effect records it writes.
#include <memory>
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Modules/Audio/Public/mixer/AudioMixerUnits.h"
#include "Platform/Kits/Audio/AudioKit.h"

class AudioMixerRuntime
{
  public:
    // Null (with the reason logged) when the constant fails ValidateMixerConstant. Kit failures leave parts
    // without their kit objects but do not stop the creation.
    static std::unique_ptr<AudioMixerRuntime> Create(const AudioMixerConstant& constant,
                                                     AudioKit::System& system, int startSnapshot,
                                                     bool enableSuspend);
    ~AudioMixerRuntime();
    AudioMixerRuntime(const AudioMixerRuntime&) = delete;
    AudioMixerRuntime& operator=(const AudioMixerRuntime&) = delete;

    // Advances the transition by `deltaTime` seconds, computes the values, pushes the changed ones to the
    // kit and suspends a silent mixer (threshold as a power ratio; 0 never suspends).
    void Update(float deltaTime, float suspendThreshold);
    void TransitionTo(int snapshot, float time);
    void TransitionToWeighted(const int* snapshots, const float* weights, int count, float time);
    int FindSnapshot(const char* name) const;
    int FindExposedParameter(const char* name) const;
    void SetExposedValue(int index, float value);
    void ClearExposedValue(int index);
    void ClearAllExposedValues();
    float GetExposedValue(int index) const;
    int FindGroupByGUID(const StoredGUID& guid) const;
    // The group's channel group, the mute group for a muted group, null for an unknown GUID.
    AudioKit::ChannelGroup* GetGroupChannelGroup(const StoredGUID& guid) const;
    AudioKit::ChannelGroup* GetGroupChannelGroupAt(int index) const;
    void ConnectOutput(AudioKit::ChannelGroup* target);
    void SetGroupMuted(int group, bool muted);
    bool IsGroupMuted(int group) const { return m_Muted[size_t(group)] != 0; }
    void ApplyBypass();
    bool IsGroupTreePlaying(AudioKit::ChannelGroup* group) const;
    void SetSuspended(bool suspend);
    bool IsSuspended() const;
    // The GUIDs of the groups whose path ("/master/child/...") contains the sub-path, depth first.
    void FindGroupsByPath(const char* subPath, std::vector<StoredGUID>& out) const;

    size_t GetParameterCount() const { return m_Current.size(); }
    float GetCurrentValue(size_t parameter) const { return m_Current[parameter]; }
    float GetProgress() const { return m_Progress; }
    const AudioMixerFaderState& GetVUState(int group) const { return m_VUStates[size_t(group)]; }
    const AudioMixerFaderState& GetEmbeddedState(int group) const { return m_EmbeddedStates[size_t(group)]; }
    const AudioMixerEffectRecord& GetEffect(int effect) const { return m_Effects[size_t(effect)]; }

  private:
    AudioMixerRuntime(const AudioMixerConstant& constant, AudioKit::System& system);
    void Build(int startSnapshot, bool enableSuspend);
    void CreateEffectUnit(size_t index);
    AudioKit::DSP* CreateUnit(AudioKit::DSPReadCallback read);
    float BypassFor(size_t effect) const;

    const AudioMixerConstant& m_Constant;
    AudioKit::System& m_System;
    std::vector<AudioKit::ChannelGroup*> m_Groups;
    std::vector<AudioKit::DSP*> m_VUUnits;
    std::unique_ptr<AudioMixerFaderState[]> m_EmbeddedStates;
    std::unique_ptr<AudioMixerFaderState[]> m_VUStates;
    std::unique_ptr<AudioMixerEffectRecord[]> m_Effects;
    std::vector<float> m_Start, m_Current, m_LastApplied, m_WeightedTargets, m_Exposed;
    std::vector<uint8_t> m_Changed;
    std::vector<uint8_t> m_Muted;
    float m_Progress = 1.0f;
    float m_TransitionTime = 0.0f;
    bool m_Weighted = false;
    size_t m_Target = 0;
    AudioKit::ChannelGroup* m_MuteGroup = nullptr;
    std::vector<float> m_SideChains;
    int m_SampleRate = AudioKit::kOutputRate;
};
