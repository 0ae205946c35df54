// The listener: registration with the audio manager and the kit's listener attributes.
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioFilter.h"
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Modules/Audio/Public/AudioMath.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr const char kListenerPath[] = "Modules/Audio/Public/AudioListener";

} // namespace

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
}

AudioListener::~AudioListener()
{
    // Listeners deleted without the engine's clean-up (never registered) leave here.
    if (!m_LeftManager)
        CleanupBeforeDelete();
}

void AudioListener::CleanupBeforeDelete()
{
    Super::CleanupBeforeDelete();
    m_LeftManager = true;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(*this);
}

template <class TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

void AudioListener::AddToManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(*this);
    m_HasPosition = false;
    ApplyFilters();
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    const GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || manager->GetFXIgnoreVolumeGroup() == nullptr || gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        AudioFilter* filter = ObjectDynamicCast<AudioFilter>(gameObject->GetComponentAtIndex(i));
        AudioKit::DSP* unit = filter != nullptr ? filter->GetOrCreateUnit() : nullptr;
        if (unit == nullptr)
            continue;
        unit->remove();
        VELMO_AUDIO_KIT_CALL(kListenerPath, manager->GetFXIgnoreVolumeGroup()->addDSP(unit));
    }
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(*this);
}

Matrix4x4f AudioListener::GetMatrix() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform =
        gameObject != nullptr ? static_cast<const Transform*>(gameObject->GetTransformComponent()) : nullptr;
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

void AudioListener::ApplyToKit(AudioKit::System& system)
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform =
        gameObject != nullptr ? static_cast<const Transform*>(gameObject->GetTransformComponent()) : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    if (m_HasPosition)
    {
        const TimeManager* time = GetTimeManagerIfExists();
        const float inverseDelta = time != nullptr ? time->GetCurrentInverseDeltaTime() : 0.0f;
        m_Velocity = (position - m_Position) * inverseDelta;
    }
    m_Position = position;
    m_HasPosition = true;
    const AudioKit::Vector p = ToKitVector(position), v = ToKitVector(m_Velocity);
    const AudioKit::Vector forward = ToKitVector(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    const AudioKit::Vector up = ToKitVector(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    VELMO_AUDIO_KIT_CALL(kListenerPath, system.set3DListenerAttributes(0, &p, &v, &forward, &up));
}
