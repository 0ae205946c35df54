// Audio sources: stored settings and their repair, playback of the main channel on the DSP clock, and the
// per-update 3D parameters.
#include "Modules/Audio/Public/AudioSource.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCurveSerialize.h"
#include "Modules/Audio/Public/AudioFilter.h"
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Modules/Audio/Public/AudioMath.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMixerGroup.h"
#include "Modules/Audio/Public/VideoAudioData.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr const char kSourcePath[] = "Modules/Audio/Public/AudioSource";
constexpr float kSpeedOfSound = 340.0f;

void MakeConstant(AnimationCurve& curve, float value)
{
    const Keyframe key(0.0f, value);
    curve.Assign(&key, &key + 1);
}

void FillIfEmpty(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    if (curve.GetKeyCount() == 0)
        curve.Assign(keys.begin(), keys.end());
}

void ClampSingleKey(AnimationCurve& curve, float low, float high)
{
    if (curve.GetKeyCount() == 1)
    {
        curve.GetKey(0).value = AudioClamp(curve.GetKey(0).value, low, high);
        curve.InvalidateCache();
    }
}

float FirstValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// Key times over `factor` (slopes times it): a curve over distance becomes a curve over distance /
// MaxDistance.
void DivideTimes(AnimationCurve& curve, float factor)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        Keyframe& key = curve.GetKey(i);
        key.time /= factor;
        key.inSlope *= factor;
        key.outSlope *= factor;
    }
    curve.InvalidateCache();
}

} // namespace

float AudioDopplerPitch(const Vector3f& relativePosition, const Vector3f& relativeVelocity,
                        float dopplerFactor, float dopplerLevel, float spatialBlend)
{
    if (!(dopplerLevel > 0.0f) || !(spatialBlend > 0.0f))
        return 1.0f;
    const float D = dopplerFactor * dopplerLevel;
    const float length = Magnitude(relativePosition);
    const float v = length > 0.0f ? Dot(relativePosition, relativeVelocity) / length : 0.0f;
    const float f = std::max((kSpeedOfSound - D * v) / kSpeedOfSound, 0.000001f);
    return 1.0f - spatialBlend + spatialBlend * f;
}

uint64_t AudioSecondsToSamples(double seconds, int sampleRate)
{
    if (!(seconds > 0.0) || sampleRate <= 0)
        return 0;
    const double samples = seconds * double(sampleRate);
    // Far beyond any session; keeps clock + delay from wrapping.
    constexpr double kMax = double(uint64_t(1) << 62);
    return samples >= kMax ? uint64_t(1) << 62 : uint64_t(samples);
}

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_RolloffCurve(label), m_PanLevelCurve(label), m_SpreadCurve(label),
      m_ReverbZoneMixCurve(label)
{
    MakeConstant(m_PanLevelCurve, 1.0f);
    MakeConstant(m_SpreadCurve, 0.0f);
    MakeConstant(m_ReverbZoneMixCurve, 1.0f);
}

AudioSource::~AudioSource()
{
    // Sources deleted without the engine's clean-up (never registered) release here.
    ReleaseFromAudio();
}

void AudioSource::CleanupBeforeDelete()
{
    Super::CleanupBeforeDelete();
    ReleaseFromAudio();
}

void AudioSource::ReleaseFromAudio()
{
    if (m_ReleasedFromAudio)
        return;
    m_ReleasedFromAudio = true;
    Stop(true);
    ReleaseVideoAudio();
    AudioManager* manager = GetAudioManagerPtr();
    // A source deleted while registered (one-shots register it) leaves the manager's lists.
    if (manager != nullptr)
        manager->RemoveAudioSource(*this);
    if (m_DryGroup != nullptr && manager != nullptr && manager->GetKitSystem() != nullptr)
    {
        for (AudioKit::DSP* unit : m_ChainUnits)
            unit->remove();
        m_DryGroup->release();
    }
}

VideoAudioData* AudioSource::CreateVideoAudio(uint32_t channels, uint32_t sampleRate)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (channels == 0 || sampleRate == 0 || manager == nullptr || manager->GetKitSystem() == nullptr)
        return nullptr;
    AudioKit::ChannelGroup* group = GetDryGroup();
    if (group == nullptr)
        return nullptr;
    auto* data = new VideoAudioData(channels, sampleRate);
    if (!data->Init(*manager->GetKitSystem(), *group))
    {
        delete data;
        return nullptr;
    }
    m_VideoAudio.push_back(data);
    return data;
}

void AudioSource::DestroyVideoAudio(VideoAudioData* data)
{
    const auto it = std::find(m_VideoAudio.begin(), m_VideoAudio.end(), data);
    if (it == m_VideoAudio.end())
        return;
    m_VideoAudio.erase(it);
    data->Cleanup();
    delete data;
}

void AudioSource::ReleaseVideoAudio()
{
    // The video side still holds these: they stop playing and are left for it to delete.
    for (VideoAudioData* data : m_VideoAudio)
    {
        data->Cleanup();
        data->SetDetached();
    }
    m_VideoAudio.clear();
}

void AudioSource::ForgetKitObjects()
{
    ReleaseVideoAudio();
    m_Channel = SoundChannel();
    m_OneShots.clear();
    m_DryGroup = nullptr;
    m_ChainUnits.clear();
}

AudioKit::ChannelGroup* AudioSource::GetDryGroup()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_DryGroup != nullptr || manager == nullptr || manager->GetKitSystem() == nullptr)
        return m_DryGroup;
    AudioKit::ChannelGroup* group = nullptr;
    if (!VELMO_AUDIO_KIT_CALL(kSourcePath,
                              manager->GetKitSystem()->createChannelGroup("AudioSource", &group)))
        return nullptr;
    VELMO_AUDIO_KIT_CALL(kSourcePath, GetOutputTarget()->addGroup(group));
    m_DryGroup = group;
    // A source that holds kit objects is in the manager's list, so that closing the kit reaches it.
    manager->AddAudioSource(*this);
    SetupDSPChain();
    return m_DryGroup;
}

AudioKit::ChannelGroup* AudioSource::GetOutputTarget()
{
    AudioManager& manager = GetAudioManager();
    AudioMixerGroup* group = m_OutputMixerGroup;
    if (AudioMixer* mixer = group != nullptr ? group->GetAudioMixer() : nullptr)
        if (AudioKit::ChannelGroup* target = mixer->GetGroupChannelGroup(group->GetGroupID()))
            return target;
    return m_IgnoreListenerVolume ? manager.GetFXIgnoreVolumeGroup() : manager.GetFXUseVolumeGroup();
}

AudioMixerGroup* AudioSource::GetOutputAudioMixerGroup() const
{
    return m_OutputMixerGroup;
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group)
{
    m_OutputMixerGroup = group;
    ApplyOutputRouting();
}

void AudioSource::ApplyOutputRouting()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_DryGroup != nullptr && manager != nullptr && manager->GetKitSystem() != nullptr)
        VELMO_AUDIO_KIT_CALL(kSourcePath, GetOutputTarget()->addGroup(m_DryGroup));
}

bool AudioSource::GetOutputData(float* samples, int count, int channelOffset)
{
    return m_DryGroup != nullptr &&
           VELMO_AUDIO_KIT_CALL(kSourcePath, m_DryGroup->getWaveData(samples, count, channelOffset));
}

bool AudioSource::GetSpectrumData(float* samples, int count, int channelOffset, int window)
{
    return m_DryGroup != nullptr &&
           VELMO_AUDIO_KIT_CALL(kSourcePath, m_DryGroup->getSpectrum(samples, count, channelOffset, window));
}

void AudioSource::SetupDSPChain()
{
    if (m_DryGroup == nullptr)
        return;
    for (AudioKit::DSP* unit : m_ChainUnits)
        unit->remove();
    m_ChainUnits.clear();
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Component order is processing order: each unit added goes nearest the group's fader.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        AudioFilter* filter = ObjectDynamicCast<AudioFilter>(gameObject->GetComponentAtIndex(i));
        AudioKit::DSP* unit = filter != nullptr ? filter->GetOrCreateUnit() : nullptr;
        if (unit == nullptr)
            continue;
        unit->remove();
        if (VELMO_AUDIO_KIT_CALL(kSourcePath, m_DryGroup->addDSP(unit)))
            m_ChainUnits.push_back(unit);
    }
}

void AudioSource::UpdateLowPassByDistance()
{
    const GameObject* gameObject = GetGameObjectPtr();
    AudioLowPassFilter* filter =
        gameObject != nullptr ? gameObject->QueryComponent<AudioLowPassFilter>() : nullptr;
    if (filter == nullptr)
        return;
    filter->SetLevel(EvaluateByDistance(filter->GetLevelCurve()));
}

void AudioSource::Reset()
{
    Super::Reset();
    m_Loop = false;
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_IgnoreListenerPause = false;
    m_Mute = m_Spatialize = m_SpatializePostEffects = false;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_PlayOnAwake = true;
    m_RolloffCurve.Assign(nullptr, nullptr);
    m_PanLevelCurve.Assign(nullptr, nullptr);
    m_SpreadCurve.Assign(nullptr, nullptr);
    m_ReverbZoneMixCurve.Assign(nullptr, nullptr);
    m_Cache = AudioSourceParameterCache();
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = AudioClamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = AudioClamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = AudioClamp(m_DopplerLevel, 0.0f, 5.0f);
    if (!(m_MinDistance > 0.0f))
        m_MinDistance = 0.0f;
    if (!(m_MaxDistance >= m_MinDistance + 0.000001f))
        m_MaxDistance = m_MinDistance + 0.000001f;
    FillIfEmpty(m_RolloffCurve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)});
    FillIfEmpty(m_PanLevelCurve, {Keyframe(0.0f, 0.0f)});
    FillIfEmpty(m_SpreadCurve, {Keyframe(0.0f, 0.0f)});
    FillIfEmpty(m_ReverbZoneMixCurve, {Keyframe(0.0f, 1.0f)});
    ClampSingleKey(m_RolloffCurve, 0.0f, 1.0f);
    ClampSingleKey(m_PanLevelCurve, 0.0f, 1.0f);
    ClampSingleKey(m_SpreadCurve, 0.0f, 1.0f);
    ClampSingleKey(m_ReverbZoneMixCurve, 0.0f, 1.1f);
    if (m_UpgradedFromOldVersion && m_PanLevelCurve.GetKeyCount() == 1)
    {
        const AudioClip* clip = GetClip();
        if (clip != nullptr && !clip->GetLegacy3D())
        {
            m_PanLevelCurve.GetKey(0).value = 0.0f;
            m_PanLevelCurve.InvalidateCache();
            if (m_ReverbZoneMixCurve.GetKeyCount() > 0)
            {
                m_ReverbZoneMixCurve.GetKey(0).value = 0.0f;
                m_ReverbZoneMixCurve.InvalidateCache();
            }
        }
    }
}

void AudioSource::BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume)
{
    auto gain = [&](float d)
    {
        const float denominator = (d - 1.0f) * rolloffFactor + 1.0f;
        float g = m_Volume * (denominator > 0.0f ? 1.0f / denominator : 1.0f);
        g = std::min(g, maxVolume);
        return std::max(g, minVolume);
    };
    m_RolloffCurve.Assign(nullptr, nullptr);
    m_RolloffCurve.AddKey(Keyframe(0.0f, gain(0.0f)));
    // Bounded: a huge or non-finite MaxDistance still ends the doubling.
    for (float t = 0.1f; t < m_MaxDistance && std::isfinite(t); t *= 2.0f)
    {
        const float step = t / 10.0f;
        m_RolloffCurve.AddKey(
            Keyframe(t, gain(t), (gain(t) - gain(t - step)) / step, (gain(t + step) - gain(t)) / step));
    }
    if (std::isfinite(m_MaxDistance))
        m_RolloffCurve.AddKey(Keyframe(m_MaxDistance, gain(m_MaxDistance)));
}

template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kVersion);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_OutputMixerGroup, "OutputAudioMixerGroup");
        transfer.Transfer(m_Clip, "m_audioClip");
        return;
    }
    else
    {
        if constexpr (TransferFunction::IsSafeReadTransfer())
        {
            m_UpgradedFromOldVersion = !transfer.IsCurrentVersion();
            if (transfer.IsVersionAtMost(1))
            {
                // The first layout: a clip, play on awake, volume, pitch, a volume range and a rolloff
                // factor that become a custom rolloff curve, and the loop flag.
                float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
                transfer.Transfer(m_Clip, "m_audioClip");
                transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
                transfer.Transfer(m_Volume, "m_Volume");
                transfer.Transfer(m_Pitch, "m_Pitch");
                transfer.Transfer(minVolume, "m_MinVolume");
                transfer.Transfer(maxVolume, "m_MaxVolume");
                transfer.Transfer(rolloffFactor, "m_RolloffFactor");
                transfer.Transfer(m_Loop, "Loop");
                BuildLegacyRolloffCurve(rolloffFactor, minVolume, maxVolume);
                m_RolloffMode = kRolloffCustom;
                return;
            }
        }
        transfer.Transfer(m_OutputMixerGroup, "OutputAudioMixerGroup");
        transfer.Transfer(m_Clip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_Loop, "Loop");
        transfer.Transfer(m_Mute, "Mute");
        transfer.Transfer(m_Spatialize, "Spatialize");
        transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
        transfer.Align();
        transfer.Transfer(m_Priority, "Priority");
        transfer.Transfer(m_DopplerLevel, "DopplerLevel");
        transfer.Transfer(m_MinDistance, "MinDistance");
        transfer.Transfer(m_MaxDistance, "MaxDistance");
        transfer.Transfer(m_Pan2D, "Pan2D");
        transfer.Transfer(m_RolloffMode, "rolloffMode");
        transfer.Transfer(m_BypassEffects, "BypassEffects");
        transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
        transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
        transfer.Align();
        transfer.Transfer(m_RolloffCurve, "rolloffCustomCurve");
        transfer.Transfer(m_PanLevelCurve, "panLevelCustomCurve");
        transfer.Transfer(m_SpreadCurve, "spreadCustomCurve");
        transfer.Transfer(m_ReverbZoneMixCurve, "reverbZoneMixCustomCurve");
        if constexpr (TransferFunction::IsSafeReadTransfer())
        {
            // Version 2 kept its curves over distance; they are over distance / MaxDistance now. A
            // MaxDistance that is not above 0 cannot divide: those curves stay as they are.
            if (transfer.IsStoredVersion(2) && m_MaxDistance > 0.0f && std::isfinite(m_MaxDistance))
            {
                DivideTimes(m_RolloffCurve, m_MaxDistance);
                DivideTimes(m_PanLevelCurve, m_MaxDistance);
                DivideTimes(m_SpreadCurve, m_MaxDistance);
            }
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

AudioClip* AudioSource::GetClip() const
{
    return m_Clip;
}

void AudioSource::SetClip(AudioClip* clip)
{
    m_Clip = clip;
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = AudioClamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isfinite(pitch))
        m_Pitch = std::clamp(pitch, -3.0f, 3.0f);
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 256);
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = AudioClamp(level, 0.0f, 5.0f);
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = distance > 0.0f ? distance : 0.0f;
}

void AudioSource::SetMaxDistance(float distance)
{
    m_MaxDistance = std::isnan(distance) ? m_MinDistance : std::max(distance, m_MinDistance);
}

void AudioSource::SetPanStereo(float pan)
{
    m_Pan2D = AudioClamp(pan, -1.0f, 1.0f);
}

float AudioSource::GetSpatialBlend() const
{
    return FirstValue(m_PanLevelCurve);
}

void AudioSource::SetSpatialBlend(float blend)
{
    MakeConstant(m_PanLevelCurve, AudioClamp(blend, 0.0f, 1.0f));
}

float AudioSource::GetSpread() const
{
    return FirstValue(m_SpreadCurve) * 360.0f;
}

void AudioSource::SetSpread(float degrees)
{
    MakeConstant(m_SpreadCurve, AudioClamp(degrees, 0.0f, 360.0f) / 360.0f);
}

float AudioSource::GetReverbZoneMix() const
{
    return FirstValue(m_ReverbZoneMixCurve);
}

void AudioSource::SetReverbZoneMix(float mix)
{
    MakeConstant(m_ReverbZoneMixCurve, AudioClamp(mix, 0.0f, 1.1f));
}

AnimationCurve& AudioSource::CurveOf(AudioSourceCurveType type)
{
    switch (type)
    {
    case kCurveSpatialBlend:
        return m_PanLevelCurve;
    case kCurveReverbZoneMix:
        return m_ReverbZoneMixCurve;
    case kCurveSpread:
        return m_SpreadCurve;
    default:
        return m_RolloffCurve;
    }
}

const AnimationCurve& AudioSource::GetCustomCurve(AudioSourceCurveType type) const
{
    return const_cast<AudioSource*>(this)->CurveOf(type);
}

void AudioSource::SetCustomCurve(AudioSourceCurveType type, const AnimationCurve& curve)
{
    AnimationCurve& target = CurveOf(type);
    target.Assign(curve.GetKeys().begin(), curve.GetKeys().end());
    target.SetPreInfinityInternal(curve.GetPreInfinityInternal());
    target.SetPostInfinityInternal(curve.GetPostInfinityInternal());
    target.SetRotationOrder(curve.GetRotationOrder());
    // Scaled so that the last key lies at time 1; a last key at or before 0 has no scale that does that.
    if (target.GetKeyCount() > 0)
    {
        const float last = target.GetKey(target.GetKeyCount() - 1).time;
        if (last > 0.0f && std::isfinite(last))
            DivideTimes(target, last);
    }
    if (type == kCurveCustomRolloff)
        ++m_Cache.changeCounter;
}

float AudioSource::EvaluateByDistance(const AnimationCurve& curve) const
{
    if (m_MaxDistance > 0.0f && curve.GetKeyCount() > 1)
        return curve.Evaluate(m_Cache.distance / m_MaxDistance);
    return FirstValue(curve);
}

float AudioSource::CalculateRolloff(float d) const
{
    float a = 1.0f;
    switch (m_RolloffMode)
    {
    case kRolloffLogarithmic:
    {
        const AudioManager* manager = GetAudioManagerPtr();
        const float s = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
        const float scaled = s != 1.0f && m_MinDistance < d ? m_MinDistance + s * (d - m_MinDistance) : d;
        a = m_MinDistance / std::max(scaled, 0.000001f);
        break;
    }
    case kRolloffLinear:
        a = m_MaxDistance - m_MinDistance > 0.0f ? (m_MaxDistance - d) / (m_MaxDistance - m_MinDistance)
                                                 : 1.0f;
        break;
    case kRolloffCustom:
        a = m_MaxDistance > 0.0f ? m_RolloffCurve.Evaluate(d / m_MaxDistance) : 1.0f;
        break;
    default:
        break;
    }
    return AudioClamp(a, 0.0f, 1.0f);
}

void AudioSource::UpdateParameterCache()
{
    AudioSourceParameterCache& c = m_Cache;
    const AudioManager* manager = GetAudioManagerPtr();
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform =
        gameObject != nullptr ? static_cast<const Transform*>(gameObject->GetTransformComponent()) : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    if (m_HasPreviousPosition)
    {
        const TimeManager* time = GetTimeManagerIfExists();
        c.velocity = (position - c.position) * (time != nullptr ? time->GetCurrentInverseDeltaTime() : 0.0f);
    }
    else
        c.velocity = Vector3f(0.0f, 0.0f, 0.0f);
    c.position = position;
    m_HasPreviousPosition = true;
    const AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    if (listener != nullptr)
    {
        c.relativePosition = position - listener->GetPosition();
        c.relativeVelocity = c.velocity - listener->GetVelocity();
        c.distance = Magnitude(c.relativePosition);
    }
    else
    {
        c.relativePosition = Vector3f(0.0f, 0.0f, 1.0f);
        c.relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        c.distance = 0.0f;
    }
    c.spatialBlendLevel = AudioClamp(EvaluateByDistance(m_PanLevelCurve), 0.0f, 1.0f);
    c.spread = AudioClamp(EvaluateByDistance(m_SpreadCurve), 0.0f, 1.0f) * 360.0f;
    c.stereoPan = AudioClamp(m_Pan2D, -1.0f, 1.0f);
    c.minDistance = m_MinDistance;
    c.maxDistance = m_MaxDistance;
    c.reverbZoneMix =
        m_BypassReverbZones ? 0.0f : AudioClamp(EvaluateByDistance(m_ReverbZoneMixCurve), 0.0f, 1.1f);
    const float x = c.reverbZoneMix;
    c.reverbLevel = x > 1.0f ? int((x - 1.0f) * 10000.0f) : x > 0.0f ? int(std::log10(x) * 2000.0f) : -10000;
    // The level of the previous update (the cache's copy) scales the effect, as the stored order of the
    // steps has it.
    c.dopplerPitch = m_DopplerLevel <= 0.0f
                         ? 1.0f
                         : AudioDopplerPitch(c.relativePosition, c.relativeVelocity,
                                             manager != nullptr ? manager->GetDopplerFactor() : 1.0f,
                                             c.dopplerLevel, c.spatialBlendLevel);
    c.dopplerLevel = m_DopplerLevel;
    c.outputChannelCount = manager != nullptr ? manager->GetSpeakerModeChannelCount() : 2;
    c.distanceAttenuation = CalculateRolloff(c.distance);
    c.volume = m_Volume;
    c.mute = m_Mute;
    c.priority = m_Priority;
}

void AudioSource::ApplyCachedParameters(SoundChannelInstance& channel)
{
    const AudioSourceParameterCache& c = m_Cache;
    const AudioKit::Vector p = ToKitVector(c.position), v = ToKitVector(c.velocity);
    channel.set3DAttributes(&p, &v);
    channel.set3DPanLevel(c.spatialBlendLevel);
    channel.set3DSpread(c.spread);
    channel.setPan(c.stereoPan);
    if (c.minDistance > 0.0f)
        channel.set3DMinMaxDistance(c.minDistance, c.maxDistance);
    channel.setReverbMix(c.reverbZoneMix);
    channel.setMute(c.mute);
    channel.setPriority(c.priority);
    // The kit's rolloff callback reads the attenuation from the channel instance.
    channel.m_DistanceAttenuation = c.distanceAttenuation;
    channel.m_Pitch = std::abs(m_Pitch);
    channel.m_DopplerPitch = c.dopplerPitch;
    channel.UpdatePitch();
    channel.m_Volume = c.volume;
    channel.UpdateVolume();
}

void AudioSource::AddToManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    manager->AddAudioSource(*this);
    m_HasPreviousPosition = false;
    if (m_PlayOnAwake && !IsPlaying())
        Play();
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(*this);
}

bool AudioSource::PrepareMainChannel()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetKitSystem() == nullptr)
        return false;
    AudioClip* clip = GetClip();
    if (clip == nullptr)
        return false;
    Stop(false);
    SoundChannel channel = clip->CreateChannel(GetDryGroup());
    if (channel.IsNull())
        return false;
    channel->SetLoop(m_Loop);
    m_Channel = channel;
    m_Paused = false;
    UpdateParameterCache();
    ApplyCachedParameters(*channel);
    UpdateLowPassByDistance();
    return true;
}

void AudioSource::Play(double delaySeconds)
{
    // A mixer the source plays into wakes up (with the mixers after it) when it was suspended.
    AudioMixerGroup* group = m_OutputMixerGroup;
    if (AudioMixer* mixer = group != nullptr ? group->GetAudioMixer() : nullptr)
        mixer->ResumeOutputChain();
    if (PrepareMainChannel())
        GetAudioManager().ScheduleSource(*this, AudioSecondsToSamples(delaySeconds, AudioKit::kOutputRate));
}

void AudioSource::PlayScheduled(double time)
{
    if (!PrepareMainChannel())
        return;
    AudioManager& manager = GetAudioManager();
    if (time > 0.0)
        manager.ScheduleSourceAt(*this, manager.GetPausedDSPTicks() +
                                            AudioSecondsToSamples(time, AudioKit::kOutputRate));
    else
        manager.ScheduleSource(*this, 0);
}

namespace
{
void SetChannelDelay(SoundChannelInstance& channel, SoundChannelInstance::DelayType type, uint64_t clock)
{
    channel.setDelay(type, uint32_t(clock >> 32), uint32_t(clock));
}
} // namespace

void AudioSource::SetScheduledStartTime(double time)
{
    if (!IsChannelAlive(m_Channel))
        return;
    const uint64_t start =
        GetAudioManager().GetPausedDSPTicks() + AudioSecondsToSamples(time, AudioKit::kOutputRate);
    SetChannelDelay(*m_Channel, SoundChannelInstance::kDelayDSPClockStart, start);
    m_StartDSPClock = start;
}

void AudioSource::SetScheduledEndTime(double time)
{
    if (!IsChannelAlive(m_Channel))
        return;
    SetChannelDelay(*m_Channel, SoundChannelInstance::kDelayDSPClockEnd,
                    GetAudioManager().GetPausedDSPTicks() +
                        AudioSecondsToSamples(time, AudioKit::kOutputRate));
}

void AudioSource::StartScheduled(uint64_t dspClock)
{
    if (m_Channel.IsNull())
        return;
    // An end set before the start keeps its place (the channel instance keeps both).
    SetChannelDelay(*m_Channel, SoundChannelInstance::kDelayDSPClockStart, dspClock);
    m_StartDSPClock = dspClock;
    if (!m_Paused && !m_PlayerPaused)
    {
        m_Channel->m_Paused = false;
        m_Channel->UpdatePauseState();
    }
}

void AudioSource::Stop(bool stopOneShots)
{
    if (stopOneShots)
    {
        for (SoundChannel& shot : m_OneShots)
            if (!shot.IsNull())
                shot->Stop();
        m_OneShots.clear();
    }
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UnscheduleSource(*this);
    if (!m_Channel.IsNull())
        m_Channel->Stop();
    m_Channel = SoundChannel();
}

void AudioSource::Pause()
{
    m_Paused = true;
    if (!m_Channel.IsNull())
    {
        m_Channel->m_Paused = true;
        m_Channel->UpdatePauseState();
    }
}

void AudioSource::UnPause()
{
    m_Paused = false;
    if (!m_Channel.IsNull() && !m_PlayerPaused)
    {
        m_Channel->m_Paused = false;
        m_Channel->UpdatePauseState();
    }
}

void AudioSource::SetPlayerPause(bool pause)
{
    m_PlayerPaused = pause;
    if (!m_Channel.IsNull())
    {
        m_Channel->m_Paused = pause || m_Paused;
        m_Channel->UpdatePauseState();
    }
    for (SoundChannel& shot : m_OneShots)
        if (!shot.IsNull())
        {
            shot->m_Paused = pause;
            shot->UpdatePauseState();
        }
}

bool AudioSource::IsChannelAlive(const SoundChannel& channel)
{
    // A channel instance lives until its kit channel ends (the end callback) or it is stopped; while its
    // sound loads it has no kit channel yet and counts as playing.
    const SoundChannelInstance* instance = channel.Get();
    if (instance == nullptr)
        return false;
    bool playing = false;
    return instance->GetKitChannel() == nullptr ||
           (instance->GetKitChannel()->isPlaying(&playing) == AudioKit::kOk && playing);
}

bool AudioSource::IsPlaying() const
{
    return IsChannelAlive(m_Channel) && !m_Paused;
}

void AudioSource::Update()
{
    if (!IsChannelAlive(m_Channel))
        m_Channel = SoundChannel();
    // One-shots whose channel ended are dropped; the others follow the source.
    m_OneShots.erase(std::remove_if(m_OneShots.begin(), m_OneShots.end(),
                                    [](const SoundChannel& shot) { return !IsChannelAlive(shot); }),
                     m_OneShots.end());
    UpdateParameterCache();
    if (!m_Channel.IsNull())
        ApplyCachedParameters(*m_Channel);
    for (SoundChannel& shot : m_OneShots)
        ApplyCachedParameters(*shot);
    UpdateLowPassByDistance();
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetKitSystem() == nullptr)
        return;
    SoundChannel channel = clip.CreateChannel(GetDryGroup());
    if (channel.IsNull())
        return;
    channel->SetLoop(false);
    channel->m_VolumeScale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
    channel->m_ChannelFlags |= 1u; // the volume scale applies
    m_OneShots.push_back(channel);
    UpdateParameterCache();
    ApplyCachedParameters(*channel);
    manager->AddAudioSource(*this);
    m_Paused = false;
    channel->m_Paused = m_PlayerPaused;
    channel->UpdatePauseState();
    if (!m_Channel.IsNull() && !m_PlayerPaused)
    {
        m_Channel->m_Paused = false;
        m_Channel->UpdatePauseState();
    }
}
