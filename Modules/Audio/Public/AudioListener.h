#pragma once
// The ears of the scene: while enabled it is registered with the audio manager, and the first registered
// listener moves the kit's listener to its transform every audio update.
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Platform/Kits/Audio/AudioKit.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class AudioListener final : public AudioBehaviour
{
    VELMO_DECLARE_OBJECT(AudioListener, AudioBehaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AudioListener(MemLabelId label, ObjectCreationMode mode);
    ~AudioListener() override;
    // Main thread, before the object is deleted (its destructor may run on the batch-delete thread).
    void CleanupBeforeDelete() override;

    void AddToManager() override;
    void RemoveFromManager() override;

    // Position, velocity (from the last update's position) and orientation into the kit's listener 0.
    void ApplyToKit(AudioKit::System& system);
    // The built-in filters of the listener's game object, in component order, at the head of the manager's
    // FX_IgnoreVol group: they shape every source that plays through the effect groups.
    void ApplyFilters();
    const Vector3f& GetPosition() const { return m_Position; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    Matrix4x4f GetMatrix() const;

  private:
    bool m_LeftManager = false;
    Vector3f m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_HasPosition = false;
};
