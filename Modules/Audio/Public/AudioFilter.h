#pragma once
// The built-in filters: each owns one kit unit of a fixed kind whose parameters mirror its stored fields.
// A filter shapes the sound of the audio source on its game object (the source's dry group holds the units
// of its game object's enabled filters in component order). Disabled filters keep their unit, bypassed.
#include "Platform/Kits/Audio/AudioKit.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/AnimationCurve.h"

class AudioFilter : public Behaviour
{
    VELMO_DECLARE_OBJECT(AudioFilter, Behaviour)
  public:
    AudioFilter(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~AudioFilter() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override { PushParameters(); }

    // The unit, made on first need (null while audio is disabled).
    AudioKit::DSP* GetOrCreateUnit();
    AudioKit::DSP* GetUnit() const { return m_Unit; }

  protected:
    virtual AudioKit::DSPType GetUnitType() const = 0;
    // The stored fields into the unit's parameters.
    virtual void PushParameters() = 0;
    void SetParameter(int index, float value);

  private:
    void RebuildSourceChain();
    AudioKit::DSP* m_Unit = nullptr;
};

class AudioLowPassFilter final : public AudioFilter
{
    VELMO_DECLARE_OBJECT(AudioLowPassFilter, AudioFilter)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioLowPassFilter(MemLabelId label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    float GetResonanceQ() const { return m_LowpassResonanceQ; }
    void SetResonanceQ(float q);
    const AnimationCurve& GetLevelCurve() const { return m_LevelCurve; }
    void SetLevelCurve(const AnimationCurve& curve);
    // The cutoff for a level b (the curve's answer): 10 Hz below 0, else 10 + 21990 · min(b, 1).
    static float CutoffForLevel(float level);
    // Called by the source each update with the level at its distance.
    void SetLevel(float level);

  protected:
    AudioKit::DSPType GetUnitType() const override { return AudioKit::DSPType::LowPass; }
    void PushParameters() override;

  private:
    float m_LowpassResonanceQ = 1.0f;
    AnimationCurve m_LevelCurve;
    float m_Level = 0.22727273f;
};

class AudioHighPassFilter final : public AudioFilter
{
    VELMO_DECLARE_OBJECT(AudioHighPassFilter, AudioFilter)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioHighPassFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float hz);
    float GetResonanceQ() const { return m_HighpassResonanceQ; }

  protected:
    AudioKit::DSPType GetUnitType() const override { return AudioKit::DSPType::HighPass; }
    void PushParameters() override;

  private:
    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

class AudioEchoFilter final : public AudioFilter
{
    VELMO_DECLARE_OBJECT(AudioEchoFilter, AudioFilter)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioEchoFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    unsigned GetDelay() const { return m_Delay; }
    float GetDecayRatio() const { return m_DecayRatio; }
    float GetDryMix() const { return m_DryMix; }
    float GetWetMix() const { return m_WetMix; }

  protected:
    AudioKit::DSPType GetUnitType() const override { return AudioKit::DSPType::Echo; }
    void PushParameters() override;

  private:
    unsigned m_Delay = 500;
    float m_DecayRatio = 0.5f;
    float m_DryMix = 1.0f;
    float m_WetMix = 1.0f;
};

class AudioDistortionFilter final : public AudioFilter
{
    VELMO_DECLARE_OBJECT(AudioDistortionFilter, AudioFilter)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioDistortionFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    float GetDistortionLevel() const { return m_DistortionLevel; }

  protected:
    AudioKit::DSPType GetUnitType() const override { return AudioKit::DSPType::Distortion; }
    void PushParameters() override;

  private:
    float m_DistortionLevel = 0.5f;
};

class AudioChorusFilter final : public AudioFilter
{
    VELMO_DECLARE_OBJECT(AudioChorusFilter, AudioFilter)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioChorusFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    float GetDelay() const { return m_Delay; }
    float GetDepth() const { return m_Depth; }

  protected:
    AudioKit::DSPType GetUnitType() const override { return AudioKit::DSPType::Chorus; }
    void PushParameters() override;

  private:
    float m_DryMix = 0.5f;
    float m_WetMix1 = 0.5f;
    float m_WetMix2 = 0.5f;
    float m_WetMix3 = 0.5f;
    float m_Delay = 40.0f;
    float m_Rate = 0.8f;
    float m_Depth = 0.03f;
};

class AudioReverbFilter final : public AudioFilter
{
    VELMO_DECLARE_OBJECT(AudioReverbFilter, AudioFilter)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioReverbFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    int GetReverbPreset() const { return m_ReverbPreset; }
    // Stores the code, applies its preset row (codes 0..26) and pushes the parameters.
    void SetReverbPreset(int code);
    float GetRoom() const { return m_Room; }
    float GetDecayTime() const { return m_DecayTime; }
    float GetReverbLevel() const { return m_ReverbLevel; }
    float GetDryLevel() const { return m_DryLevel; }
    float GetLFReference() const { return m_LFReference; }

  protected:
    AudioKit::DSPType GetUnitType() const override { return AudioKit::DSPType::SfxReverb; }
    void PushParameters() override;

  private:
    void ApplyPreset();

    float m_DryLevel = 0.0f;
    float m_Room = 0.0f;
    float m_RoomHF = 0.0f;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    float m_ReflectionsLevel = -10000.0f;
    float m_ReverbLevel = 0.0f;
    float m_ReverbDelay = 0.04f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_HFReference = 5000.0f;
    float m_RoomLF = 0.0f;
    float m_LFReference = 250.0f;
    float m_ReflectionsDelay = 0.0f;
    int m_ReverbPreset = 27;
};
