#pragma once
// The compiled form of an audio mixer, stored inside the mixer asset: its groups (index 0 is the master),
// the effects on them, the snapshots (one value per mixer parameter each) and the parameters scripts set by
// name. Every index into the parameter values may be kMixerNoIndex.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Settings/StoredGUID.h"

inline constexpr uint32_t kMixerNoIndex = 0xFFFFFFFFu;

// Effect types below 1 that are the mixer's own units; -1 and types below -5 are pass-through units,
// 1..999 the kit's built-in units, 1000 and above plug-ins named in the plug-in name buffer.
enum MixerEffectType : int
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectEmbeddedFader = -2,
    kMixerEffectPassThrough = -1,
    kMixerEffectFirstPlugin = 1000,
};

struct GroupConstant
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(GroupConstant)
    static constexpr size_t kMinByteSize = 16;
    int parentConstantIndex = -1;
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
};

struct EffectConstant
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(EffectConstant)
    static constexpr size_t kMinByteSize = 28;
    int type = -1;
    uint32_t groupConstantIndex = kMixerNoIndex;
    uint32_t sendTargetEffectIndex = kMixerNoIndex;
    uint32_t wetMixLevelIndex = kMixerNoIndex;
    uint32_t prevEffectIndex = kMixerNoIndex;
    bool bypass = false;
    std::vector<uint32_t> parameterIndices;
};

struct SnapshotConstant
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SnapshotConstant)
    static constexpr size_t kMinByteSize = 16;
    uint32_t nameHash = 0;
    std::vector<float> values;
    std::vector<uint32_t> transitionTypes;
    std::vector<uint32_t> transitionIndices;
};

struct AudioMixerConstant
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(AudioMixerConstant)
    static constexpr size_t kMinByteSize = 52;
    std::vector<GroupConstant> groups;
    std::vector<StoredGUID> groupGUIDs;
    std::vector<EffectConstant> effects;
    std::vector<StoredGUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    std::vector<SnapshotConstant> snapshots;
    std::vector<StoredGUID> snapshotGUIDs;
    std::vector<char> groupNameBuffer;
    std::vector<char> snapshotNameBuffer;
    std::vector<char> pluginEffectNameBuffer;
    std::vector<uint32_t> exposedParameterNames;
    std::vector<uint32_t> exposedParameterIndices;

    size_t GetParameterCount() const { return snapshots.empty() ? 0 : snapshots[0].values.size(); }
    // The index-th zero-terminated name of a buffer; empty when the buffer holds fewer names.
    static std::string NameAt(const std::vector<char>& buffer, size_t index);
};

// Whether the runtime can be built from the constant: at least one group and one snapshot, snapshot values
// of one length, shared-count arrays of equal lengths, every index inside its array (or none where none is
// allowed), group parents that lead to the master without a cycle, a name for every group and enough
// side-chain buffers for the effects that take one. The reason is set when it cannot.
bool ValidateMixerConstant(const AudioMixerConstant& constant, std::string* reason);

// The CRC-32 of a name's bytes (how snapshots and exposed parameters are looked up).
uint32_t MixerNameHash(const char* name);

template <class TransferFunction> void GroupConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(parentConstantIndex, "parentConstantIndex");
    transfer.Transfer(volumeIndex, "volumeIndex");
    transfer.Transfer(pitchIndex, "pitchIndex");
    transfer.Transfer(mute, "mute");
    transfer.Transfer(solo, "solo");
    transfer.Transfer(bypassEffects, "bypassEffects");
    transfer.Align();
}

template <class TransferFunction> void EffectConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(type, "type");
    transfer.Transfer(groupConstantIndex, "groupConstantIndex");
    transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
    transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
    transfer.Transfer(prevEffectIndex, "prevEffectIndex");
    transfer.Transfer(bypass, "bypass");
    transfer.Align();
    transfer.Transfer(parameterIndices, "parameterIndices");
}

template <class TransferFunction> void SnapshotConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(values, "values");
    transfer.Transfer(transitionTypes, "transitionTypes");
    transfer.Transfer(transitionIndices, "transitionIndices");
}

template <class TransferFunction> void AudioMixerConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(groups, "groups");
    transfer.Transfer(groupGUIDs, "groupGUIDs");
    transfer.Transfer(effects, "effects");
    transfer.Transfer(effectGUIDs, "effectGUIDs");
    transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");
    transfer.Transfer(snapshots, "snapshots");
    transfer.Transfer(snapshotGUIDs, "snapshotGUIDs");
    transfer.Transfer(groupNameBuffer, "groupNameBuffer");
    transfer.Align();
    transfer.Transfer(snapshotNameBuffer, "snapshotNameBuffer");
    transfer.Align();
    transfer.Transfer(pluginEffectNameBuffer, "pluginEffectNameBuffer");
    transfer.Align();
    transfer.Transfer(exposedParameterNames, "exposedParameterNames");
    transfer.Transfer(exposedParameterIndices, "exposedParameterIndices");
}
