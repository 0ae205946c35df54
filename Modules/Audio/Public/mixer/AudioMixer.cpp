// The audio mixer asset, its groups and snapshots: stored forms, building the runtime on first use, the
// parameter and snapshot requests, mute and solo, and output routing between mixers.
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Output chains longer than this are taken for cycles (stored data may hold one).
constexpr int kMaxOutputChain = 64;

bool AudioDisabled()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled() || manager->GetKitSystem() == nullptr;
}

void FreshGUID(StoredGUID& guid)
{
    uint8_t bytes[16];
    GenerateGUIDBytes(bytes);
    std::memcpy(guid.data, bytes, sizeof(bytes));
}

// The kit group the mixer's output goes into: its output group's channel group, else the manager's
// use-volume effect group (with an error when a set output group gives none or would close a cycle).
AudioKit::ChannelGroup* MixerOutputTarget(AudioMixer& mixer)
{
    AudioManager& manager = GetAudioManager();
    AudioMixerGroup* output = mixer.GetOutputGroup();
    AudioMixer* outputMixer = output != nullptr ? output->GetAudioMixer() : nullptr;
    if (outputMixer == nullptr)
        return manager.GetFXUseVolumeGroup();
    if (AudioMixer::RoutesInto(&mixer, output))
    {
        ErrorString(FormatString("Cannot set Output Mixer for AudioMixer: %s, creates curcular routing.",
                                 mixer.GetName())
                        .c_str());
        return manager.GetFXUseVolumeGroup();
    }
    AudioKit::ChannelGroup* group = outputMixer->GetGroupChannelGroup(output->GetGroupID());
    if (group == nullptr)
    {
        ErrorString(
            FormatString("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.",
                         mixer.GetName())
                .c_str());
        return manager.GetFXUseVolumeGroup();
    }
    return group;
}

void RouteMixerOutput(AudioMixer& mixer)
{
    if (AudioMixerRuntime* runtime = mixer.GetRuntime())
        runtime->ConnectOutput(MixerOutputTarget(mixer));
}

// Sources and mixers that output into the mixer attach again (a group was muted or the mixer rebuilt).
void ReapplyRouting(AudioMixer& mixer)
{
    AudioManager& manager = GetAudioManager();
    for (AudioSource* source : std::vector<AudioSource*>(manager.GetAudioSources()))
    {
        AudioMixerGroup* group = source->GetOutputAudioMixerGroup();
        if (group != nullptr && group->GetAudioMixer() == &mixer)
            source->ApplyOutputRouting();
    }
    for (AudioMixer* other : std::vector<AudioMixer*>(manager.GetMixers()))
    {
        AudioMixerGroup* group = other->GetOutputGroup();
        if (other != &mixer && group != nullptr && group->GetAudioMixer() == &mixer)
            RouteMixerOutput(*other);
    }
}

void OnMixerOutputChanged(AudioMixer& mixer)
{
    RouteMixerOutput(mixer);
    ReapplyRouting(mixer);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// AudioMixerGroup and AudioMixerSnapshot

template <class TransferFunction> void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerGroup)

void AudioMixerGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((int(mode) & int(kInstantiateOrCreateFromCodeAwakeFromLoad)) != 0)
        FreshGUID(m_GroupID);
}

AudioMixer* AudioMixerGroup::GetAudioMixer() const
{
    return m_AudioMixer;
}

void AudioMixerGroup::SetAudioMixer(AudioMixer* mixer)
{
    m_AudioMixer = mixer;
}

template <class TransferFunction> void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_SnapshotID, "m_SnapshotID");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerSnapshot)

void AudioMixerSnapshot::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((int(mode) & int(kInstantiateOrCreateFromCodeAwakeFromLoad)) != 0)
        FreshGUID(m_SnapshotID);
}

AudioMixer* AudioMixerSnapshot::GetAudioMixer() const
{
    return m_AudioMixer;
}

void AudioMixerSnapshot::SetAudioMixer(AudioMixer* mixer)
{
    m_AudioMixer = mixer;
}

void AudioMixerSnapshot::TransitionTo(float time)
{
    if (AudioMixer* mixer = GetAudioMixer())
        mixer->TransitionToSnapshot(this, time);
}

// ---------------------------------------------------------------------------------------------------
// AudioMixer

AudioMixer::AudioMixer(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::Reset()
{
    Super::Reset();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

void AudioMixer::CheckConsistency()
{
    Super::CheckConsistency();
    if (static_cast<AudioMixerSnapshot*>(m_StartSnapshot) == nullptr)
        m_StartSnapshot = m_Snapshots.empty() ? PPtr<AudioMixerSnapshot>() : m_Snapshots.front();
}

template <class TransferFunction> void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Align();
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
        transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
        transfer.Align();
        transfer.Transfer(m_UpdateMode, "m_UpdateMode");
        transfer.Align();
        if constexpr (TransferFunction::IsSafeReadTransfer())
        {
            // A new constant replaces the old one: a runtime built from the old one goes first.
            m_Runtime.reset();
            if (m_MixerConstant == nullptr)
                m_MixerConstant = std::make_unique<AudioMixerConstant>();
            *m_MixerConstant = AudioMixerConstant();
            transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
        }
        else
        {
            if (m_MixerConstant == nullptr)
            {
                // Only a write stores it; describing the layout needs no data.
                if (TransferFunction::IsWriting())
                    ErrorString(
                        FormatString(
                            "Unable to generate valid runtime data for serialization of AudioMixer: %s.",
                            GetName())
                            .c_str());
                m_MixerConstant = std::make_unique<AudioMixerConstant>();
            }
            transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioMixer)

void AudioMixer::SetContents(AudioMixerGroup* master, const std::vector<AudioMixerSnapshot*>& snapshots,
                             AudioMixerSnapshot* start, const AudioMixerConstant& constant)
{
    ReleaseRuntime();
    m_MasterGroup = master;
    m_Snapshots.assign(snapshots.begin(), snapshots.end());
    m_StartSnapshot = start;
    m_MixerConstant = std::make_unique<AudioMixerConstant>(constant);
}

void AudioMixer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        manager->RemoveMixer(*this);
        manager->AddMixer(*this);
        m_Linked = true;
    }
}

void AudioMixer::CleanupBeforeDelete()
{
    Super::CleanupBeforeDelete();
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        Unload();
        manager->RemoveMixer(*this);
    }
    m_Linked = false;
}

bool AudioMixer::EnsureInitialized()
{
    if (m_Runtime != nullptr)
        return true;
    if (AudioDisabled() || m_MixerConstant == nullptr)
        return false;
    m_Runtime = AudioMixerRuntime::Create(*m_MixerConstant, *GetAudioManager().GetKitSystem(),
                                          GetStartSnapshotIndex(), m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    UpdateMuteSolo();
    m_Runtime->ApplyBypass();
    return true;
}

bool AudioMixer::CheckInitialized()
{
    if (AudioDisabled())
        return false;
    if (EnsureInitialized())
        return true;
    ErrorString("Mixer is not initialized");
    return false;
}

bool AudioMixer::SetFloat(const char* name, float value)
{
    if (!CheckInitialized())
        return false;
    const int index = m_Runtime->FindExposedParameter(name);
    if (index < 0)
    {
        WarningStringObject(FormatString("Exposed name does not exist: %s", name).c_str(), GetInstanceID());
        return false;
    }
    m_Runtime->SetExposedValue(index, value);
    return true;
}

bool AudioMixer::ClearFloat(const char* name)
{
    if (!CheckInitialized())
        return false;
    const int index = m_Runtime->FindExposedParameter(name);
    if (index < 0)
    {
        WarningStringObject(FormatString("Exposed name does not exist: %s", name).c_str(), GetInstanceID());
        return false;
    }
    m_Runtime->ClearExposedValue(index);
    return true;
}

bool AudioMixer::GetFloat(const char* name, float* value)
{
    if (value == nullptr || !CheckInitialized())
        return false;
    const int index = m_Runtime->FindExposedParameter(name);
    if (index < 0)
    {
        WarningStringObject(FormatString("Exposed name does not exist: %s", name).c_str(), GetInstanceID());
        return false;
    }
    const float v = m_Runtime->GetExposedValue(index);
    if (std::isinf(v) && v < 0.0f)
        return false;
    *value = v;
    return true;
}

int AudioMixer::GetSnapshotIndex(const AudioMixerSnapshot* snapshot)
{
    if (snapshot == nullptr || m_MixerConstant == nullptr)
        return 0;
    const uint32_t hash = MixerNameHash(snapshot->GetName());
    for (size_t i = 0; i < m_MixerConstant->snapshots.size(); ++i)
        if (m_MixerConstant->snapshots[i].nameHash == hash)
            return int(i);
    ErrorString(FormatString("Snapshot name does not exist: %s", snapshot->GetName()).c_str());
    return 0;
}

int AudioMixer::GetStartSnapshotIndex()
{
    const AudioMixerSnapshot* start = m_StartSnapshot;
    return start != nullptr ? GetSnapshotIndex(start) : 0;
}

void AudioMixer::TransitionToSnapshot(AudioMixerSnapshot* snapshot, float time)
{
    if (!CheckInitialized())
        return;
    m_Runtime->TransitionTo(GetSnapshotIndex(snapshot), time);
}

void AudioMixer::TransitionToSnapshots(const std::vector<AudioMixerSnapshot*>& snapshots,
                                       const std::vector<float>& weights, float time)
{
    if (!CheckInitialized())
        return;
    std::vector<int> indices;
    for (const AudioMixerSnapshot* snapshot : snapshots)
    {
        const int index = snapshot != nullptr ? m_Runtime->FindSnapshot(snapshot->GetName()) : -1;
        if (index < 0)
        {
            ErrorString(FormatString("Snapshot name does not exist: %s",
                                     snapshot != nullptr ? snapshot->GetName() : "")
                            .c_str());
            return;
        }
        indices.push_back(index);
    }
    const int count = int(std::min(indices.size(), weights.size()));
    m_Runtime->TransitionToWeighted(indices.data(), weights.data(), count, time);
}

AudioMixerSnapshot* AudioMixer::FindSnapshot(const char* name) const
{
    for (const PPtr<AudioMixerSnapshot>& entry : m_Snapshots)
    {
        AudioMixerSnapshot* snapshot = entry;
        if (snapshot != nullptr && name != nullptr && std::strcmp(snapshot->GetName(), name) == 0)
            return snapshot;
    }
    return nullptr;
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(const char* subPath)
{
    std::vector<AudioMixerGroup*> result;
    if (AudioDisabled() || !EnsureInitialized())
        return result;
    std::vector<StoredGUID> guids;
    m_Runtime->FindGroupsByPath(subPath, guids);
    // The object tree depth first; a group reached twice (bad data) is not walked again.
    std::vector<AudioMixerGroup*> order, stack;
    if (AudioMixerGroup* master = m_MasterGroup)
        stack.push_back(master);
    while (!stack.empty() && order.size() < 65536)
    {
        AudioMixerGroup* group = stack.back();
        stack.pop_back();
        if (std::find(order.begin(), order.end(), group) != order.end())
            continue;
        order.push_back(group);
        const auto& children = group->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (AudioMixerGroup* child = *it)
                stack.push_back(child);
    }
    for (AudioMixerGroup* group : order)
        for (const StoredGUID& guid : guids)
            if (group->GetGroupID() == guid)
                result.push_back(group);
    return result;
}

AudioMixerGroup* AudioMixer::GetOutputGroup() const
{
    return m_OutputGroup;
}

bool AudioMixer::RoutesInto(const AudioMixer* mixer, const AudioMixerGroup* group)
{
    for (int step = 0; step < kMaxOutputChain; ++step)
    {
        if (mixer == nullptr || group == nullptr)
            return false;
        const AudioMixer* groupMixer = group->GetAudioMixer();
        if (groupMixer == mixer)
            return true;
        if (groupMixer == nullptr)
            return false;
        group = groupMixer->GetOutputGroup();
    }
    return true; // a chain that never ends is a cycle
}

void AudioMixer::SetOutputGroup(AudioMixerGroup* group)
{
    if (group == static_cast<AudioMixerGroup*>(m_OutputGroup))
        return;
    if (group != nullptr && RoutesInto(this, group))
    {
        ErrorString(
            FormatString("Cannot set Output Mixer for AudioMixer: %s, creates curcular routing.", GetName())
                .c_str());
        return;
    }
    m_OutputGroup = group;
    if (!AudioDisabled() && m_Runtime != nullptr)
        OnMixerOutputChanged(*this);
}

AudioKit::ChannelGroup* AudioMixer::GetGroupChannelGroup(const StoredGUID& group)
{
    if (!CheckInitialized())
        return nullptr;
    return m_Runtime->GetGroupChannelGroup(group);
}

AudioKit::ChannelGroup* AudioMixer::GetMasterChannelGroup()
{
    if (!CheckInitialized())
        return nullptr;
    return m_Runtime->GetGroupChannelGroupAt(0);
}

void AudioMixer::ResumeOutputChain()
{
    AudioMixer* mixer = this;
    for (int step = 0; step < kMaxOutputChain && mixer != nullptr; ++step)
    {
        if (!mixer->CheckInitialized())
            return;
        mixer->m_Runtime->SetSuspended(false);
        AudioMixerGroup* output = mixer->GetOutputGroup();
        mixer = output != nullptr ? output->GetAudioMixer() : nullptr;
    }
}

void AudioMixer::UpdateMuteSolo()
{
    if (m_Runtime == nullptr || m_MixerConstant == nullptr)
        return;
    const std::vector<GroupConstant>& groups = m_MixerConstant->groups;
    bool soloActive = false;
    for (const GroupConstant& g : groups)
        soloActive = soloActive || g.solo;
    for (size_t j = 0; j < groups.size(); ++j)
    {
        // j or one of its ancestors (the constant was checked: parents reach the master without a cycle).
        bool flagged = false;
        for (int k = int(j); k >= 0; k = groups[size_t(k)].parentConstantIndex)
            if (soloActive ? groups[size_t(k)].solo : groups[size_t(k)].mute)
            {
                flagged = true;
                break;
            }
        m_Runtime->SetGroupMuted(int(j), soloActive ? !flagged : flagged);
    }
    AudioMixerGroup* output = GetOutputGroup();
    if (AudioMixer* outputMixer = output != nullptr ? output->GetAudioMixer() : nullptr)
        if (outputMixer != this && outputMixer->m_Runtime != nullptr)
            OnMixerOutputChanged(*outputMixer);
    OnMixerOutputChanged(*this);
}

void AudioMixer::ClearAllExposedValues()
{
    if (m_Runtime != nullptr)
        m_Runtime->ClearAllExposedValues();
}

void AudioMixer::ResetToStartSnapshot()
{
    if (m_Runtime == nullptr)
        return;
    m_Runtime->ClearAllExposedValues();
    m_Runtime->TransitionTo(GetStartSnapshotIndex(), 0.0f);
    UpdateRuntime(0.0f);
}

void AudioMixer::UpdateRuntime(float deltaTime)
{
    if (AudioDisabled() || !EnsureInitialized())
        return;
    const float threshold = m_EnableSuspend ? MixerDbToPower(m_SuspendThreshold) : 0.0f;
    m_Runtime->Update(deltaTime, threshold);
}

void AudioMixer::ReleaseRuntime()
{
    m_Runtime.reset();
}

void AudioMixer::Unload()
{
    ReleaseRuntime();
    m_MixerConstant.reset();
    // Mixers that output into this one go with it, down the chain.
    if (AudioManager* manager = GetAudioManagerPtr())
        for (AudioMixer* other : std::vector<AudioMixer*>(manager->GetMixers()))
        {
            AudioMixerGroup* group = other->GetOutputGroup();
            if (other != this && group != nullptr && group->GetAudioMixer() == this &&
                other->m_MixerConstant != nullptr)
                other->Unload();
        }
}
