// The built-in filters: their stored fields, defaults and clamps, and their kit units.
#include "Modules/Audio/Public/AudioFilter.h"
#include <algorithm>
#include "Modules/Audio/Public/AudioCurveSerialize.h"
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMath.h"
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
    CleanupBeforeDelete();
}

void AudioFilter::CleanupBeforeDelete()
{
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
