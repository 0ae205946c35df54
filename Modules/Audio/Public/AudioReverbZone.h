#pragma once
// A spherical reverb region: one kit 3D reverb at the zone's transform, full inside the minimum distance
// and gone at the maximum; its character comes from one of 27 presets or, with the user preset (27 and
// above), from its own thirteen fields.
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Runtime/BaseClasses/Behaviour.h"

class AudioReverbZone final : public Behaviour
{
    VELMO_DECLARE_OBJECT(AudioReverbZone, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    static constexpr int kPresetCount = 27;
    static constexpr int kUserPreset = 27;

    AudioReverbZone(MemLabelId label, ObjectCreationMode mode);
    ~AudioReverbZone() override;
    // Main thread, before the object is deleted (its destructor may run on the batch-delete thread).
    void CleanupBeforeDelete() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Each frame, from the audio manager: the kit reverb follows the transform.
    void Update() override;

    // The preset row for codes 0..26 (the base record, row 0, for others).
    static const AudioKit::ReverbProperties& GetPreset(int code);
    // The preset row, or for the user preset the base record with the thirteen fields put in.
    AudioKit::ReverbProperties GetProperties() const;
    AudioKit::Reverb* GetKitReverb() const { return m_KitReverb; }
    // The kit system went away with its reverb.
    void ForgetKitReverb() { m_KitReverb = nullptr; }

    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetReverbPreset(int code);
    int GetRoom() const { return m_Room; }
    void SetRoom(int room);
    int GetRoomHF() const { return m_RoomHF; }
    float GetDecayTime() const { return m_DecayTime; }
    void SetDecayTime(float seconds);
    int GetReverb() const { return m_Reverb; }
    int GetRoomLF() const { return m_RoomLF; }
    float GetHFReference() const { return m_HFReference; }
    void SetHFReference(float hz);
    float GetLFReference() const { return m_LFReference; }
    void SetLFReference(float hz);

  private:
    bool m_CleanedUp = false;
    void ApplyPreset();
    void Clamp();
    void InitKitReverb();
    void UpdateKitReverb();

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    // The thirteen fields in the order of the kit's property record.
    int m_Room = -1000;
    int m_RoomHF = -100;
    int m_RoomLF = 0;
    float m_DecayTime = 1.49f;
    float m_DecayHFRatio = 0.83f;
    int m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int m_Reverb = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f;
    float m_LFReference = 250.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    AudioKit::Reverb* m_KitReverb = nullptr;
    bool m_Registered = false;
};
