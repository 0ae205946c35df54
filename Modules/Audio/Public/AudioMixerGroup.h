#pragma once
// One group of an audio mixer asset: what an audio source or another mixer routes its output into. The
// mixer's constant knows the group by its GUID.
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Settings/StoredGUID.h"

class AudioMixer;

class AudioMixerGroup final : public NamedObject
{
    VELMO_DECLARE_OBJECT(AudioMixerGroup, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioMixerGroup(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~AudioMixerGroup() override = default;
    // An instantiated copy takes a fresh GUID, so it never shares its identity with its original.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    AudioMixer* GetAudioMixer() const;
    void SetAudioMixer(AudioMixer* mixer);
    const StoredGUID& GetGroupID() const { return m_GroupID; }
    void SetGroupID(const StoredGUID& id) { m_GroupID = id; }
    const std::vector<PPtr<AudioMixerGroup>>& GetChildren() const { return m_Children; }
    void SetChildren(std::vector<PPtr<AudioMixerGroup>> children) { m_Children = std::move(children); }

  private:
    std::vector<PPtr<AudioMixerGroup>> m_Children;
    PPtr<AudioMixer> m_AudioMixer;
    StoredGUID m_GroupID;
};
