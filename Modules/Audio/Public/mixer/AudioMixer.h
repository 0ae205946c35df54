#pragma once
// The audio mixer asset: a tree of groups with effects, snapshots of every parameter value and the
// parameters scripts set by name, compiled into an AudioMixerConstant. On first use it builds its runtime
// (checked against the constant; bad data fails as "Mixer is not initialized") and from then on forwards
// parameter, snapshot and routing requests to it. The audio manager keeps every awake mixer in a list and
// updates it each frame.
#include <memory>
#include <vector>
#include "Modules/Audio/Public/AudioMixerGroup.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Platform/Kits/Audio/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class AudioMixerRuntime;
class AudioMixerSnapshot;

class AudioMixer final : public NamedObject
{
    VELMO_DECLARE_OBJECT(AudioMixer, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioMixer(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixer() override;
    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDelete() override;

    bool EnsureInitialized();
    bool SetFloat(const char* name, float value);
    bool ClearFloat(const char* name);
    bool GetFloat(const char* name, float* value);
    void TransitionToSnapshot(AudioMixerSnapshot* snapshot, float time);
    void TransitionToSnapshots(const std::vector<AudioMixerSnapshot*>& snapshots,
                               const std::vector<float>& weights, float time);
    int GetSnapshotIndex(const AudioMixerSnapshot* snapshot);
    int GetStartSnapshotIndex();
    AudioMixerSnapshot* FindSnapshot(const char* name) const;
    std::vector<AudioMixerGroup*> FindMatchingGroups(const char* subPath);
    AudioMixerGroup* GetOutputGroup() const;
    void SetOutputGroup(AudioMixerGroup* group);
    // Whether the output chain starting at the group's mixer reaches `mixer`.
    static bool RoutesInto(const AudioMixer* mixer, const AudioMixerGroup* group);
    // The kit group a source or another mixer attaches to for the group (the mute group while mute or solo
    // silences it); null for a GUID of no group.
    AudioKit::ChannelGroup* GetGroupChannelGroup(const StoredGUID& group);
    AudioKit::ChannelGroup* GetMasterChannelGroup();
    void ResumeOutputChain();
    void UpdateMuteSolo();
    void ResetToStartSnapshot();
    void ClearAllExposedValues();

    // The audio manager's per-frame update and its release of the runtime.
    void UpdateRuntime(float deltaTime);
    void ReleaseRuntime();
    // Drops the runtime and the constant for good (the mixer cannot initialise again).
    void Unload();
    AudioMixerRuntime* GetRuntime() const { return m_Runtime.get(); }

    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode) { m_UpdateMode = mode; }
    float GetSuspendThreshold() const { return m_SuspendThreshold; }
    bool GetEnableSuspend() const { return m_EnableSuspend; }
    void SetEnableSuspend(bool enable) { m_EnableSuspend = enable; }
    const AudioMixerConstant* GetConstant() const { return m_MixerConstant.get(); }

    // The data writer and tests.
    void SetContents(AudioMixerGroup* master, const std::vector<AudioMixerSnapshot*>& snapshots,
                     AudioMixerSnapshot* start, const AudioMixerConstant& constant);

  private:
    bool CheckInitialized();

    PPtr<AudioMixerGroup> m_MasterGroup;
    std::vector<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    std::unique_ptr<AudioMixerConstant> m_MixerConstant;
    std::unique_ptr<AudioMixerRuntime> m_Runtime;
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int m_UpdateMode = 0;
    bool m_Linked = false;
};

class AudioMixerSnapshot final : public NamedObject
{
    VELMO_DECLARE_OBJECT(AudioMixerSnapshot, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioMixerSnapshot(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~AudioMixerSnapshot() override = default;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    AudioMixer* GetAudioMixer() const;
    void SetAudioMixer(AudioMixer* mixer);
    const StoredGUID& GetSnapshotID() const { return m_SnapshotID; }
    // Moves the snapshot's mixer to this snapshot over `time` seconds.
    void TransitionTo(float time);

  private:
    PPtr<AudioMixer> m_AudioMixer;
    StoredGUID m_SnapshotID;
};
