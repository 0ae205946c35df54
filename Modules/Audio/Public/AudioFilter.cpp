// The built-in filters: their stored fields, defaults and clamps, and their kit units.
#include "Modules/Audio/Public/AudioFilter.h"
#include <algorithm>
#include <iterator>
#include "Modules/Audio/Public/AudioCurveSerialize.h"
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMath.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr const char kFilterPath[] = "Modules/Audio/Public/AudioFilter";
} // namespace

// ---------------------------------------------------------------------------------------------------
// AudioFilter

AudioFilter::~AudioFilter()
{
    // Filters deleted without the engine's clean-up (never registered) release their unit here.
    if (m_Unit != nullptr)
        CleanupBeforeDelete();
}

void AudioFilter::CleanupBeforeDelete()
{
    Super::CleanupBeforeDelete();
    AudioManager* manager = GetAudioManagerPtr();
    if (m_Unit != nullptr && manager != nullptr && manager->GetKitSystem() != nullptr)
    {
        m_Unit->remove();
        m_Unit->release();
    }
    m_Unit = nullptr;
}

void AudioFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    PushParameters();
}

AudioKit::DSP* AudioFilter::GetOrCreateUnit()
{
    if (m_Unit != nullptr)
        return m_Unit;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetKitSystem() == nullptr)
        return nullptr;
    if (!VELMO_AUDIO_KIT_CALL(kFilterPath, manager->GetKitSystem()->createDSPByType(GetUnitType(), &m_Unit)))
        m_Unit = nullptr;
    PushParameters();
    return m_Unit;
}

void AudioFilter::SetParameter(int index, float value)
{
    if (m_Unit != nullptr)
        VELMO_AUDIO_KIT_CALL(kFilterPath, m_Unit->setParameter(index, value));
}

void AudioFilter::RebuildSourceChain()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // A filter beside a listener shapes the effect groups; beside a source, that source.
    if (AudioListener* listener = gameObject->QueryComponent<AudioListener>())
        listener->ApplyFilters();
    else if (AudioSource* source = gameObject->QueryComponent<AudioSource>())
        source->SetupDSPChain();
}

void AudioFilter::AddToManager()
{
    if (AudioKit::DSP* unit = GetOrCreateUnit())
        VELMO_AUDIO_KIT_CALL(kFilterPath, unit->setBypass(false));
    RebuildSourceChain();
}

void AudioFilter::RemoveFromManager()
{
    if (m_Unit != nullptr)
        VELMO_AUDIO_KIT_CALL(kFilterPath, m_Unit->setBypass(true));
}

// ---------------------------------------------------------------------------------------------------
// Low-pass

AudioLowPassFilter::AudioLowPassFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode), m_LevelCurve(label)
{
    const Keyframe key(0.0f, 0.22727273f);
    m_LevelCurve.Assign(&key, &key + 1);
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_LowpassResonanceQ = 1.0f;
    const Keyframe key(0.0f, 0.22727273f);
    m_LevelCurve.Assign(&key, &key + 1);
    m_Level = 0.22727273f;
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_LowpassResonanceQ = AudioClamp(m_LowpassResonanceQ, 1.0f, 10.0f);
    if (m_LevelCurve.GetKeyCount() == 0)
    {
        const Keyframe key(0.0f, 0.22727273f);
        m_LevelCurve.Assign(&key, &key + 1);
    }
    m_Level = m_LevelCurve.GetKey(0).value;
}

template <class TransferFunction> void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
        transfer.Transfer(m_LevelCurve, "lowpassLevelCustomCurve");
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)

float AudioLowPassFilter::CutoffForLevel(float level)
{
    if (!(level >= 0.0f))
        return 10.0f;
    return 10.0f + 21990.0f * std::min(level, 1.0f);
}

void AudioLowPassFilter::SetResonanceQ(float q)
{
    m_LowpassResonanceQ = AudioClamp(q, 1.0f, 10.0f);
    PushParameters();
}

void AudioLowPassFilter::SetLevelCurve(const AnimationCurve& curve)
{
    m_LevelCurve.Assign(curve.GetKeys().begin(), curve.GetKeys().end());
    CheckConsistency();
    PushParameters();
}

void AudioLowPassFilter::SetLevel(float level)
{
    m_Level = level;
    SetParameter(AudioKit::DSPParam::kCutoff, CutoffForLevel(m_Level));
}

void AudioLowPassFilter::PushParameters()
{
    SetParameter(AudioKit::DSPParam::kCutoff, CutoffForLevel(m_Level));
    SetParameter(AudioKit::DSPParam::kResonance, m_LowpassResonanceQ);
}

// ---------------------------------------------------------------------------------------------------
// High-pass

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = AudioClamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = AudioClamp(m_HighpassResonanceQ, 1.0f, 10.0f);
}

template <class TransferFunction> void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
        transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)

void AudioHighPassFilter::SetCutoffFrequency(float hz)
{
    m_CutoffFrequency = AudioClamp(hz, 10.0f, 22000.0f);
    PushParameters();
}

void AudioHighPassFilter::PushParameters()
{
    SetParameter(AudioKit::DSPParam::kCutoff, m_CutoffFrequency);
    SetParameter(AudioKit::DSPParam::kResonance, m_HighpassResonanceQ);
}

// ---------------------------------------------------------------------------------------------------
// Echo

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_DryMix = 1.0f;
    m_WetMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_Delay = std::clamp(m_Delay, 10u, 5000u);
    m_DecayRatio = AudioClamp(m_DecayRatio, 0.0f, 1.0f);
    m_DryMix = AudioClamp(m_DryMix, 0.0f, 1.0f);
    m_WetMix = AudioClamp(m_WetMix, 0.0f, 1.0f);
}

template <class TransferFunction> void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_Delay, "m_Delay");
        transfer.Transfer(m_DecayRatio, "m_DecayRatio");
        transfer.Transfer(m_WetMix, "m_WetMix");
        transfer.Transfer(m_DryMix, "m_DryMix");
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)

void AudioEchoFilter::PushParameters()
{
    SetParameter(AudioKit::DSPParam::kEchoDelay, float(m_Delay));
    SetParameter(AudioKit::DSPParam::kEchoDecay, m_DecayRatio);
    SetParameter(AudioKit::DSPParam::kEchoWet, m_WetMix);
    SetParameter(AudioKit::DSPParam::kEchoDry, m_DryMix);
}

// ---------------------------------------------------------------------------------------------------
// Distortion

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DistortionLevel = AudioClamp(m_DistortionLevel, 0.0f, 1.0f);
}

template <class TransferFunction> void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
        transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)

void AudioDistortionFilter::PushParameters()
{
    SetParameter(AudioKit::DSPParam::kDistortionLevel, m_DistortionLevel);
}

// ---------------------------------------------------------------------------------------------------
// Chorus

void AudioChorusFilter::Reset()
{
    Super::Reset();
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryMix = AudioClamp(m_DryMix, 0.0f, 1.0f);
    m_WetMix1 = AudioClamp(m_WetMix1, 0.0f, 1.0f);
    m_WetMix2 = AudioClamp(m_WetMix2, 0.0f, 1.0f);
    m_WetMix3 = AudioClamp(m_WetMix3, 0.0f, 1.0f);
    m_Delay = AudioClamp(m_Delay, 0.1f, 100.0f);
    m_Rate = AudioClamp(m_Rate, 0.0f, 20.0f);
    m_Depth = AudioClamp(m_Depth, 0.0f, 1.0f);
}

template <class TransferFunction> void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_DryMix, "m_DryMix");
        transfer.Transfer(m_WetMix1, "m_WetMix1");
        transfer.Transfer(m_WetMix2, "m_WetMix2");
        transfer.Transfer(m_WetMix3, "m_WetMix3");
        transfer.Transfer(m_Delay, "m_Delay");
        transfer.Transfer(m_Rate, "m_Rate");
        transfer.Transfer(m_Depth, "m_Depth");
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)

void AudioChorusFilter::PushParameters()
{
    SetParameter(AudioKit::DSPParam::kChorusDry, m_DryMix);
    SetParameter(AudioKit::DSPParam::kChorusWet1, m_WetMix1);
    SetParameter(AudioKit::DSPParam::kChorusWet2, m_WetMix2);
    SetParameter(AudioKit::DSPParam::kChorusWet3, m_WetMix3);
    SetParameter(AudioKit::DSPParam::kChorusDelay, m_Delay);
    SetParameter(AudioKit::DSPParam::kChorusRate, m_Rate);
    SetParameter(AudioKit::DSPParam::kChorusDepth, m_Depth);
}

// ---------------------------------------------------------------------------------------------------
// Reverb

void AudioReverbFilter::Reset()
{
    Super::Reset();
    m_DryLevel = 0.0f;
    m_Room = 0.0f;
    m_RoomHF = 0.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = 100.0f;
    m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbPreset = AudioReverbZone::kUserPreset;
}

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryLevel = AudioClamp(m_DryLevel, -10000.0f, 0.0f);
    m_Room = AudioClamp(m_Room, -10000.0f, 0.0f);
    m_RoomHF = AudioClamp(m_RoomHF, -10000.0f, 0.0f);
    m_DecayTime = AudioClamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = AudioClamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = AudioClamp(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = AudioClamp(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = AudioClamp(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = AudioClamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = AudioClamp(m_Density, 0.0f, 100.0f);
    m_HFReference = AudioClamp(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = AudioClamp(m_RoomLF, -10000.0f, 0.0f);
    m_LFReference = AudioClamp(m_LFReference, 20.0f, 10000.0f);
}

template <class TransferFunction> void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_DryLevel, "m_DryLevel");
        transfer.Transfer(m_Room, "m_Room");
        transfer.Transfer(m_RoomHF, "m_RoomHF");
        transfer.Transfer(m_DecayTime, "m_DecayTime");
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
        transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
        transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
        transfer.Transfer(m_Diffusion, "m_Diffusion");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_HFReference, "m_HFReference");
        transfer.Transfer(m_RoomLF, "m_RoomLF");
        transfer.Transfer(m_LFReference, "m_LFReference");
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset", kObjectReferenceFlag);
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

void AudioReverbFilter::ApplyPreset()
{
    if (m_ReverbPreset < 0 || m_ReverbPreset >= AudioReverbZone::kPresetCount)
        return;
    // The dry level and the reflections delay keep their values.
    const AudioKit::ReverbProperties& p = AudioReverbZone::GetPreset(m_ReverbPreset);
    m_Room = float(p.room);
    m_RoomHF = float(p.roomHF);
    m_RoomLF = float(p.roomLF);
    m_DecayTime = p.decayTime;
    m_DecayHFRatio = p.decayHFRatio;
    m_ReflectionsLevel = float(p.reflections);
    m_ReverbLevel = float(p.reverb);
    m_ReverbDelay = p.reverbDelay;
    m_HFReference = p.hfReference;
    m_LFReference = p.lfReference;
    m_Diffusion = p.diffusion;
    m_Density = p.density;
}

void AudioReverbFilter::SetReverbPreset(int code)
{
    m_ReverbPreset = code;
    ApplyPreset();
    PushParameters();
}

void AudioReverbFilter::PushParameters()
{
    ApplyPreset();
    const float values[] = {
        m_DryLevel,         m_Room,        m_RoomHF,      m_DecayTime, m_DecayHFRatio, m_ReflectionsLevel,
        m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay, m_Diffusion, m_Density,      m_HFReference,
        m_RoomLF,           m_LFReference};
    for (int i = 0; i < int(std::size(values)); ++i)
        SetParameter(i, values[i]);
}
