// The mixer runtime: building the kit objects from a constant, the per-frame update of snapshot values,
// overrides, gains, wet levels, bypasses and effect parameters, and suspension of a silent mixer.
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char kRuntimePath[] = "Modules/Audio/Public/mixer/audiomixerruntime";
constexpr float kUnset = -std::numeric_limits<float>::infinity();

bool HasIndex(uint32_t index)
{
    return index != kMixerNoIndex;
}

// The value of a curve at progress p between s and e.
float CurveValue(uint32_t curve, float p, float s, float e)
{
    switch (curve)
    {
    case 0:
        return s + p * (e - s);
    case 1:
    {
        const float c = std::clamp(p, 0.0f, 1.0f);
        return s + (3.0f * c * c - 2.0f * c * c * c) * (e - s);
    }
    case 2:
        return s + p * p * (e - s);
    case 3:
        return s + std::sqrt(p) * (e - s);
    case 4:
        return p > 0.000000001f ? e : s;
    case 5:
        return p >= 1.0f ? e : s;
    default:
        return 0.0f;
    }
}
} // namespace

AudioMixerRuntime::AudioMixerRuntime(const AudioMixerConstant& constant, AudioKit::System& system)
    : m_Constant(constant), m_System(system)
{
}

std::unique_ptr<AudioMixerRuntime> AudioMixerRuntime::Create(const AudioMixerConstant& constant,
                                                             AudioKit::System& system, int startSnapshot,
                                                             bool enableSuspend)
{
    std::string reason;
    if (!ValidateMixerConstant(constant, &reason))
    {
        ErrorString(FormatString("Audio mixer data is invalid: %s", reason.c_str()).c_str());
        return nullptr;
    }
    std::unique_ptr<AudioMixerRuntime> runtime(new AudioMixerRuntime(constant, system));
    runtime->Build(startSnapshot, enableSuspend);
    return runtime;
}

AudioKit::DSP* AudioMixerRuntime::CreateUnit(AudioKit::DSPReadCallback read)
{
    AudioKit::DSP* unit = nullptr;
    if (!VELMO_AUDIO_KIT_CALL(kRuntimePath, m_System.createDSP(std::move(read), &unit)))
        return nullptr;
    return unit;
}

void AudioMixerRuntime::CreateEffectUnit(size_t index)
{
    const EffectConstant& e = m_Constant.effects[index];
    AudioMixerEffectRecord& record = m_Effects[index];
    AudioKit::ChannelGroup* group = m_Groups[e.groupConstantIndex];
    int kitType = e.type;
    switch (e.type)
    {
    case kMixerEffectDuckVolume:
        // The ducking compressor is not built: its unit passes the signal on unchanged and empties its side
        // chain, so what is sent to it never piles up.
        record.unit = CreateUnit(
            [&record](const float* in, float* out, int frames, int channels)
            {
                const size_t samples = size_t(frames) * size_t(channels);
                if (out != in)
                    std::memcpy(out, in, samples * sizeof(float));
                std::fill(record.sideChain, record.sideChain + std::min(samples, record.sideChainSamples),
                          0.0f);
            });
        kitType = 1;
        break;
    case kMixerEffectReceive:
        record.unit = CreateUnit([&record](const float* in, float* out, int frames, int channels)
                                 { ReceiveRead(record, in, out, frames, channels); });
        kitType = 1;
        break;
    case kMixerEffectSend:
    {
        if (!HasIndex(e.sendTargetEffectIndex))
            return;
        const AudioMixerEffectRecord& target = m_Effects[e.sendTargetEffectIndex];
        if (target.sideChain == nullptr)
            return;
        record.sideChain = target.sideChain;
        record.sideChainSamples = target.sideChainSamples;
        record.unit = CreateUnit([&record](const float* in, float* out, int frames, int channels)
                                 { SendRead(record, in, out, frames, channels); });
        kitType = 1;
        break;
    }
    case kMixerEffectEmbeddedFader:
    {
        const size_t g = e.groupConstantIndex;
        AudioMixerFaderState& state = m_EmbeddedStates[g];
        InitFaderState(state, m_SampleRate);
        state.flags.fetch_or(AudioMixerFaderState::kApplyGain);
        m_VUStates[g].flags.fetch_and(~uint32_t(AudioMixerFaderState::kApplyGain));
        record.unit = CreateUnit([&state](const float* in, float* out, int frames, int channels)
                                 { FaderRead(state, in, out, frames, channels); });
        kitType = 1;
        break;
    }
    default:
        if (e.type < 0 || (e.type >= 1 && e.type < kMixerEffectFirstPlugin))
        {
            kitType = e.type < 0 ? 1 : e.type;
            const AudioKit::DSPType type = e.type < 0 ? AudioKit::DSPType::Mixer : AudioKit::DSPType(e.type);
            if (m_System.createDSPByType(type, &record.unit) != AudioKit::kOk)
            {
                record.unit = nullptr;
                ErrorString("Could not initialise internal audio effect");
            }
        }
        else if (e.type >= kMixerEffectFirstPlugin)
        {
            // No effect plug-ins are loaded on this platform.
            kitType = 0;
            const std::string name = AudioMixerConstant::NameAt(m_Constant.pluginEffectNameBuffer,
                                                                size_t(e.type - kMixerEffectFirstPlugin));
            ErrorString(
                FormatString("Audio effect %s could not be found. Check that the project contains the "
                             "correct native audio plugin libraries and that the importer settings "
                             "are set up correctly.",
                             name.c_str())
                    .c_str());
            return;
        }
        else
            kitType = 0; // type 0 names neither a built-in unit nor a plug-in
        break;
    }
    if (record.unit == nullptr)
    {
        ErrorString(
            FormatString("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform "
                         "does not seem to support it.\n",
                         kitType)
                .c_str());
        return;
    }
    if (e.type < 0)
        VELMO_AUDIO_KIT_CALL(kRuntimePath, record.unit->setBypass(true));
    VELMO_AUDIO_KIT_CALL(kRuntimePath, group->addDSP(record.unit));
}

void AudioMixerRuntime::Build(int startSnapshot, bool enableSuspend)
{
    const AudioMixerConstant& c = m_Constant;
    const size_t groups = c.groups.size();
    const size_t effects = c.effects.size();
    m_Groups.assign(groups, nullptr);
    m_VUUnits.assign(groups, nullptr);
    m_EmbeddedStates.reset(new AudioMixerFaderState[groups]);
    m_VUStates.reset(new AudioMixerFaderState[groups]);
    m_Effects.reset(new AudioMixerEffectRecord[effects]);
    m_Muted.assign(groups, 0);

    if (VELMO_AUDIO_KIT_CALL(kRuntimePath, m_System.createChannelGroup("MuteGroup", &m_MuteGroup)))
        VELMO_AUDIO_KIT_CALL(kRuntimePath, m_MuteGroup->setMute(true));
    const int outputChannels = AudioKit::kOutputChannels;
    const size_t blockSamples = size_t(AudioKit::kBlockFrames) * size_t(outputChannels);

    for (size_t i = 0; i < groups; ++i)
    {
        if (i == 0)
        {
            InitFaderState(m_VUStates[0], m_SampleRate);
            m_VUStates[0].flags.fetch_or(AudioMixerFaderState::kMeters);
        }
        m_VUStates[i].flags.fetch_or(AudioMixerFaderState::kApplyGain);
        const std::string name = AudioMixerConstant::NameAt(c.groupNameBuffer, i);
        if (!VELMO_AUDIO_KIT_CALL(kRuntimePath, m_System.createChannelGroup(name.c_str(), &m_Groups[i])))
            m_Groups[i] = nullptr;
    }
    if (m_MuteGroup != nullptr && m_Groups[0] != nullptr)
        VELMO_AUDIO_KIT_CALL(kRuntimePath, m_MuteGroup->addGroup(m_Groups[0]));
    for (size_t i = 1; i < groups; ++i)
    {
        AudioKit::ChannelGroup* parent = m_Groups[size_t(c.groups[i].parentConstantIndex)];
        if (parent != nullptr && m_Groups[i] != nullptr)
            VELMO_AUDIO_KIT_CALL(kRuntimePath, parent->addGroup(m_Groups[i]));
    }

    // Side chains: one block-sized slice for each effect that receives one, in effect order.
    m_SideChains.assign(size_t(c.numSideChainBuffers) * blockSamples, 0.0f);
    size_t slice = 0;
    for (size_t i = 0; i < effects; ++i)
    {
        const int type = c.effects[i].type;
        if (type == kMixerEffectDuckVolume || type == kMixerEffectReceive)
        {
            m_Effects[i].sideChain = m_SideChains.data() + slice * blockSamples;
            m_Effects[i].sideChainSamples = blockSamples;
            ++slice;
        }
    }
    for (size_t i = 0; i < effects; ++i)
        if (m_Groups[c.effects[i].groupConstantIndex] != nullptr)
            CreateEffectUnit(i);

    // A group fader last in the chain of every group without an embedded one, and always on the master.
    for (size_t g = 0; g < groups; ++g)
    {
        AudioMixerFaderState& state = m_VUStates[g];
        if ((state.flags.load() & (AudioMixerFaderState::kApplyGain | AudioMixerFaderState::kMeters)) == 0 ||
            m_Groups[g] == nullptr)
            continue;
        m_VUUnits[g] = CreateUnit([&state](const float* in, float* out, int frames, int channels)
                                  { FaderRead(state, in, out, frames, channels); });
        if (m_VUUnits[g] != nullptr)
        {
            VELMO_AUDIO_KIT_CALL(kRuntimePath, m_VUUnits[g]->setBypass(true));
            VELMO_AUDIO_KIT_CALL(kRuntimePath, m_Groups[g]->addDSP(m_VUUnits[g]));
        }
    }

    // Effects with a wet level: a dry path from the unit's input straight to the unit after it.
    for (size_t i = 0; i < effects; ++i)
    {
        AudioMixerEffectRecord& r = m_Effects[i];
        const EffectConstant& e = c.effects[i];
        r.wet = r.dry = nullptr;
        r.wetLevel.store(r.unit != nullptr ? 1.0f : 0.0f);
        if (r.unit == nullptr || !HasIndex(e.wetMixLevelIndex) || e.type == kMixerEffectDuckVolume ||
            e.type == kMixerEffectReceive || e.type == kMixerEffectSend)
            continue;
        AudioKit::DSP* input = nullptr;
        AudioKit::DSP* output = nullptr;
        if (r.unit->getInput(0, &input, nullptr) != AudioKit::kOk ||
            r.unit->getOutput(0, &output, &r.wet) != AudioKit::kOk || input == nullptr || output == nullptr)
            continue;
        VELMO_AUDIO_KIT_CALL(kRuntimePath, output->addInput(input, &r.dry));
    }

    const size_t parameters = c.GetParameterCount();
    m_Target = startSnapshot > 0 ? std::min(size_t(startSnapshot), c.snapshots.size() - 1) : 0;
    m_Start = c.snapshots[0].values;
    m_Current = m_Start;
    m_LastApplied.assign(parameters, kUnset);
    m_WeightedTargets.assign(parameters, 0.0f);
    m_Changed.assign(parameters, 0);
    m_Exposed.assign(c.exposedParameterIndices.size(), kUnset);
    m_Progress = 1.0f;
    m_TransitionTime = 0.0f;
    m_Weighted = false;

    for (size_t i = 0; i < effects; ++i)
        if (m_Effects[i].unit != nullptr)
            VELMO_AUDIO_KIT_CALL(kRuntimePath, m_Effects[i].unit->setBypass(false));
    for (AudioKit::DSP* unit : m_VUUnits)
        if (unit != nullptr)
            VELMO_AUDIO_KIT_CALL(kRuntimePath, unit->setBypass(false));
    if (enableSuspend)
        m_VUStates[0].flags.fetch_or(AudioMixerFaderState::kTrackLevel);
    Update(0.0f, 10000.0f);
}

AudioMixerRuntime::~AudioMixerRuntime()
{
    // Units first (the kit stops calling them once released), then the groups, then the stand-by group.
    for (size_t i = 0; i < m_Constant.effects.size(); ++i)
        if (m_Effects[i].unit != nullptr)
            VELMO_AUDIO_KIT_CALL(kRuntimePath, m_Effects[i].unit->release());
    for (size_t g = 0; g < m_Groups.size(); ++g)
    {
        if (m_VUUnits[g] != nullptr)
            VELMO_AUDIO_KIT_CALL(kRuntimePath, m_VUUnits[g]->release());
        if (m_Groups[g] != nullptr)
            VELMO_AUDIO_KIT_CALL(kRuntimePath, m_Groups[g]->release());
    }
    if (m_MuteGroup != nullptr)
        VELMO_AUDIO_KIT_CALL(kRuntimePath, m_MuteGroup->release());
}

float AudioMixerRuntime::BypassFor(size_t effect) const
{
    return m_Effects[effect].wetLevel.load(std::memory_order_relaxed);
}

void AudioMixerRuntime::ApplyBypass()
{
    for (size_t i = 0; i < m_Constant.effects.size(); ++i)
    {
        const EffectConstant& e = m_Constant.effects[i];
        AudioKit::DSP* unit = m_Effects[i].unit;
        if (unit == nullptr)
            continue;
        const float w = BypassFor(i);
        const bool candidate = w == 0.0f || m_Constant.groups[e.groupConstantIndex].bypassEffects || e.bypass;
        const bool bypass = candidate && (e.type >= 0 || (e.type == kMixerEffectSend && w == 0.0f));
        bool current = false;
        if (unit->getBypass(&current) == AudioKit::kOk && current != bypass)
            VELMO_AUDIO_KIT_CALL(kRuntimePath, unit->setBypass(bypass));
    }
}

void AudioMixerRuntime::Update(float deltaTime, float suspendThreshold)
{
    const AudioMixerConstant& c = m_Constant;
    const size_t parameters = m_Current.size();
    // 1. Progress; a time that is not above 0 (or not a number) ends the transition.
    if (m_TransitionTime > 0.0f && std::isfinite(deltaTime))
        m_Progress += std::max(deltaTime, 0.0f) / m_TransitionTime;
    else
        m_Progress = 1.0f;
    m_Progress = std::min(m_Progress, 1.0f);
    const float p = m_Progress;
    // 2. Values.
    if (m_Weighted)
    {
        for (size_t i = 0; i < parameters; ++i)
        {
            const float s = m_Start[i], e = m_WeightedTargets[i];
            m_Current[i] = s == e ? e : s + p * (e - s);
        }
    }
    else
    {
        const SnapshotConstant& target = c.snapshots[m_Target];
        for (size_t i = 0; i < parameters; ++i)
        {
            const float s = m_Start[i], e = target.values[i];
            m_Current[i] = s == e ? e : CurveValue(0, p, s, e);
        }
        for (size_t j = 0; j < target.transitionIndices.size(); ++j)
        {
            const size_t i = target.transitionIndices[j];
            const float s = m_Start[i], e = target.values[i];
            m_Current[i] = s == e ? e : CurveValue(target.transitionTypes[j], p, s, e);
        }
    }
    // 3. Overrides.
    for (size_t k = 0; k < m_Exposed.size(); ++k)
        if (m_Exposed[k] != kUnset)
            m_Current[c.exposedParameterIndices[k]] = m_Exposed[k];
    // 4. What changed since the kit last heard.
    for (size_t i = 0; i < parameters; ++i)
        m_Changed[i] = m_Current[i] != m_LastApplied[i] ? 1 : 0;
    // 5. Group gains and pitches.
    for (size_t g = 0; g < c.groups.size(); ++g)
    {
        const GroupConstant& group = c.groups[g];
        AudioKit::ChannelGroup* channelGroup = m_Groups[g];
        if (HasIndex(group.volumeIndex) && m_Changed[group.volumeIndex])
        {
            const float gain = MixerDbToGain(m_Current[group.volumeIndex]);
            for (AudioMixerFaderState* state : {&m_VUStates[g], &m_EmbeddedStates[g]})
                if ((state->flags.load(std::memory_order_relaxed) & AudioMixerFaderState::kApplyGain) != 0)
                {
                    state->targetGain.store(gain, std::memory_order_relaxed);
                    if (channelGroup != nullptr)
                        VELMO_AUDIO_KIT_CALL(kRuntimePath, channelGroup->setAudibilityFactor(gain));
                }
        }
        if (HasIndex(group.pitchIndex) && m_Changed[group.pitchIndex] && channelGroup != nullptr)
            VELMO_AUDIO_KIT_CALL(kRuntimePath, channelGroup->setPitch(m_Current[group.pitchIndex]));
    }
    // 6-7. Wet levels, dry paths and bypasses.
    for (size_t i = 0; i < c.effects.size(); ++i)
    {
        const EffectConstant& e = c.effects[i];
        AudioMixerEffectRecord& r = m_Effects[i];
        if (r.unit == nullptr || !HasIndex(e.wetMixLevelIndex) || !m_Changed[e.wetMixLevelIndex])
            continue;
        const float w = MixerDbToGain(m_Current[e.wetMixLevelIndex]);
        r.wetLevel.store(w, std::memory_order_relaxed);
        if (r.wet != nullptr)
        {
            VELMO_AUDIO_KIT_CALL(kRuntimePath, r.wet->setMix(w));
            // The dry path carries what the effect does not (a dry factor of 1).
            if (r.dry != nullptr)
                VELMO_AUDIO_KIT_CALL(kRuntimePath, r.dry->setMix(1.0f - w));
        }
        const bool candidate = w == 0.0f || c.groups[e.groupConstantIndex].bypassEffects || e.bypass;
        const bool bypass = candidate && (e.type >= 0 || (e.type == kMixerEffectSend && w == 0.0f));
        bool current = false;
        if (r.unit->getBypass(&current) == AudioKit::kOk && current != bypass)
            VELMO_AUDIO_KIT_CALL(kRuntimePath, r.unit->setBypass(bypass));
    }
    // 8. Effect parameters.
    for (size_t i = 0; i < c.effects.size(); ++i)
    {
        AudioKit::DSP* unit = m_Effects[i].unit;
        if (unit == nullptr)
            continue;
        const std::vector<uint32_t>& indices = c.effects[i].parameterIndices;
        for (size_t j = 0; j < indices.size(); ++j)
        {
            if (!HasIndex(indices[j]) || !m_Changed[indices[j]])
                continue;
            const AudioKit::Result r = unit->setParameter(int(j), m_Current[indices[j]]);
            if (r != AudioKit::kOk && r != AudioKit::Result(35))
                CheckAudioKitResult(r, kRuntimePath, __LINE__, "dsp->setParameter(j, value)");
        }
    }
    // 9.
    m_LastApplied = m_Current;
    // 10. Suspension.
    if (m_Groups[0] == nullptr)
        return;
    AudioMixerFaderState& master = m_VUStates[0];
    if (IsGroupTreePlaying(m_Groups[0]))
        SetSuspended(false);
    else if ((master.flags.load(std::memory_order_relaxed) & AudioMixerFaderState::kTrackLevel) != 0 &&
             suspendThreshold > master.level.load(std::memory_order_relaxed) &&
             master.countdown.load(std::memory_order_relaxed) == 0)
    {
        master.countdown.store(-1, std::memory_order_relaxed);
        SetSuspended(true);
    }
}

void AudioMixerRuntime::TransitionTo(int snapshot, float time)
{
    const size_t index =
        snapshot > 0 ? std::min(size_t(snapshot), m_Constant.snapshots.size() - 1) : size_t(0);
    if (index != m_Target || m_Weighted)
    {
        m_Start = m_Current;
        m_Progress = 0.0f;
        m_Weighted = false;
        m_Target = index;
    }
    m_TransitionTime = std::isfinite(time) ? time : 0.0f;
}

void AudioMixerRuntime::TransitionToWeighted(const int* snapshots, const float* weights, int count,
                                             float time)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += std::isfinite(weights[i]) ? std::max(weights[i], 0.0f) : 0.0f;
    std::fill(m_WeightedTargets.begin(), m_WeightedTargets.end(), 0.0f);
    if (sum > 0.0f)
        for (int i = 0; i < count; ++i)
        {
            const float w = (std::isfinite(weights[i]) ? std::max(weights[i], 0.0f) : 0.0f) / sum;
            if (snapshots[i] < 0 || size_t(snapshots[i]) >= m_Constant.snapshots.size() || w == 0.0f)
                continue;
            const std::vector<float>& values = m_Constant.snapshots[size_t(snapshots[i])].values;
            for (size_t k = 0; k < m_WeightedTargets.size(); ++k)
                m_WeightedTargets[k] += w * values[k];
        }
    m_Start = m_Current;
    m_Progress = 0.0f;
    m_Weighted = true;
    m_TransitionTime = std::isfinite(time) ? time : 0.0f;
}

int AudioMixerRuntime::FindSnapshot(const char* name) const
{
    const uint32_t hash = MixerNameHash(name);
    for (size_t i = 0; i < m_Constant.snapshots.size(); ++i)
        if (m_Constant.snapshots[i].nameHash == hash)
            return int(i);
    return -1;
}

int AudioMixerRuntime::FindExposedParameter(const char* name) const
{
    const uint32_t hash = MixerNameHash(name);
    for (size_t i = 0; i < m_Constant.exposedParameterNames.size(); ++i)
        if (m_Constant.exposedParameterNames[i] == hash)
            return int(i);
    return -1;
}

void AudioMixerRuntime::SetExposedValue(int index, float value)
{
    if (index >= 0 && size_t(index) < m_Exposed.size())
        m_Exposed[size_t(index)] = value;
}

void AudioMixerRuntime::ClearExposedValue(int index)
{
    SetExposedValue(index, kUnset);
}

void AudioMixerRuntime::ClearAllExposedValues()
{
    std::fill(m_Exposed.begin(), m_Exposed.end(), kUnset);
}

float AudioMixerRuntime::GetExposedValue(int index) const
{
    if (index < 0 || size_t(index) >= m_Exposed.size())
        return kUnset;
    const float value = m_Exposed[size_t(index)];
    return value != kUnset ? value : m_Current[m_Constant.exposedParameterIndices[size_t(index)]];
}

int AudioMixerRuntime::FindGroupByGUID(const StoredGUID& guid) const
{
    for (size_t i = 0; i < m_Constant.groupGUIDs.size(); ++i)
        if (m_Constant.groupGUIDs[i] == guid)
            return int(i);
    return -1;
}

AudioKit::ChannelGroup* AudioMixerRuntime::GetGroupChannelGroupAt(int index) const
{
    if (index < 0 || size_t(index) >= m_Groups.size())
        return nullptr;
    return m_Muted[size_t(index)] != 0 ? m_MuteGroup : m_Groups[size_t(index)];
}

AudioKit::ChannelGroup* AudioMixerRuntime::GetGroupChannelGroup(const StoredGUID& guid) const
{
    return GetGroupChannelGroupAt(FindGroupByGUID(guid));
}

void AudioMixerRuntime::ConnectOutput(AudioKit::ChannelGroup* target)
{
    if (target != nullptr && m_Groups[0] != nullptr)
        VELMO_AUDIO_KIT_CALL(kRuntimePath, target->addGroup(m_Groups[0]));
}

void AudioMixerRuntime::SetGroupMuted(int group, bool muted)
{
    if (group >= 0 && size_t(group) < m_Muted.size())
        m_Muted[size_t(group)] = muted ? 1 : 0;
}

bool AudioMixerRuntime::IsGroupTreePlaying(AudioKit::ChannelGroup* group) const
{
    bool playing = false;
    return group != nullptr && group->isAnyChannelPlaying(&playing) == AudioKit::kOk && playing;
}

void AudioMixerRuntime::SetSuspended(bool suspend)
{
    AudioKit::DSP* head = nullptr;
    if (m_Groups[0] == nullptr || m_Groups[0]->getDSPHead(&head) != AudioKit::kOk || head == nullptr)
        return;
    bool active = false;
    head->getActive(&active);
    if (!suspend && active)
        m_VUStates[0].countdown.store(m_SampleRate, std::memory_order_relaxed);
    VELMO_AUDIO_KIT_CALL(kRuntimePath, head->setActive(!suspend));
}

bool AudioMixerRuntime::IsSuspended() const
{
    AudioKit::DSP* head = nullptr;
    bool active = true;
    if (m_Groups[0] != nullptr && m_Groups[0]->getDSPHead(&head) == AudioKit::kOk && head != nullptr)
        head->getActive(&active);
    return !active;
}

void AudioMixerRuntime::FindGroupsByPath(const char* subPath, std::vector<StoredGUID>& out) const
{
    const std::string needle = subPath != nullptr ? subPath : "";
    struct Walker
    {
        const AudioMixerRuntime& runtime;
        const std::string& needle;
        std::vector<StoredGUID>& out;
        void Visit(int parent, const std::string& path, int depth)
        {
            const AudioMixerConstant& c = runtime.m_Constant;
            if (depth > int(c.groups.size()))
                return;
            for (size_t i = 0; i < c.groups.size(); ++i)
                if (c.groups[i].parentConstantIndex == parent)
                {
                    const std::string child = path + "/" + AudioMixerConstant::NameAt(c.groupNameBuffer, i);
                    if (child.find(needle) != std::string::npos)
                        out.push_back(c.groupGUIDs[i]);
                    Visit(int(i), child, depth + 1);
                }
        }
    };
    Walker{*this, needle, out}.Visit(-1, "", 0);
}
