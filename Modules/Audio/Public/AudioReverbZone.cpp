// Reverb zones: the preset table, the stored form, the clamps and the kit reverb.
#include "Modules/Audio/Public/AudioReverbZone.h"
#include <algorithm>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMath.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr const char kZonePath[] = "Modules/Audio/Public/AudioReverbZone";

// Rows: environment, environment diffusion, room, room HF, decay time, decay HF ratio, reflections,
// reflections delay, reverb, reverb delay, diffusion, density, modulation time, modulation depth, flags.
struct PresetRow
{
    int environment;
    float environmentDiffusion;
    int room, roomHF;
    float decayTime, decayHFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay, diffusion, density, modulationTime, modulationDepth;
    unsigned flags;
};

constexpr PresetRow kPresetRows[AudioReverbZone::kPresetCount] = {
    {-1, 1, -10000, -10000, 1, 1, -2602, 0.007f, 200, 0.011f, 0, 0, 0.25f, 0, 831},
    {0, 1, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100, 100, 0.25f, 0, 63},
    {1, 1, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 100, 100, 0.25f, 0, 63},
    {2, 1, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 100, 100, 0.25f, 0, 63},
    {3, 1, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100, 60, 0.25f, 0, 63},
    {4, 1, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 100, 100, 0.25f, 0, 63},
    {5, 1, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100, 100, 0.25f, 0, 63},
    {6, 1, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 100, 100, 0.25f, 0, 63},
    {7, 1, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 100, 100, 0.25f, 0, 63},
    {8, 1, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 100, 100, 0.25f, 0, 31},
    {9, 1, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 100, 100, 0.25f, 0, 63},
    {10, 1, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 100, 100, 0.25f, 0, 63},
    {11, 1, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 100, 100, 0.25f, 0, 63},
    {12, 1, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100, 100, 0.25f, 0, 63},
    {13, 1, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 100, 100, 0.25f, 0, 63},
    {14, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100, 100, 0.25f, 0, 63},
    {15, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 79, 100, 0.25f, 0, 63},
    {16, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 50, 100, 0.25f, 0, 63},
    {17, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 27, 100, 0.25f, 0, 31},
    {18, 1, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100, 100, 0.25f, 0, 63},
    {19, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 21, 100, 0.25f, 0, 63},
    {20, 1, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 100, 100, 0.25f, 0, 31},
    {21, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 80, 60, 0.25f, 0, 63},
    {22, 1, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 100, 100, 1.18f, 0.348f, 63},
    {23, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 100, 100, 0.25f, 0, 31},
    {24, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 100, 100, 0.25f, 0.31f, 31},
    {25, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 100, 100, 0.25f, 0, 31},
};

struct PresetTable
{
    AudioKit::ReverbProperties rows[AudioReverbZone::kPresetCount];
    PresetTable()
    {
        for (int i = 0; i < AudioReverbZone::kPresetCount; ++i)
        {
            const PresetRow& r = kPresetRows[i];
            AudioKit::ReverbProperties& p = rows[i];
            p.instance = 0;
            p.environment = r.environment;
            p.environmentDiffusion = r.environmentDiffusion;
            p.room = r.room;
            p.roomHF = r.roomHF;
            p.roomLF = 0;
            p.decayTime = r.decayTime;
            p.decayHFRatio = r.decayHFRatio;
            p.decayLFRatio = 1.0f;
            p.reflections = r.reflections;
            p.reflectionsDelay = r.reflectionsDelay;
            p.reverb = r.reverb;
            p.reverbDelay = r.reverbDelay;
            p.modulationTime = r.modulationTime;
            p.modulationDepth = r.modulationDepth;
            p.hfReference = 5000.0f;
            p.lfReference = 250.0f;
            p.diffusion = r.diffusion;
            p.density = r.density;
            p.flags = r.flags;
        }
    }
};
} // namespace

const AudioKit::ReverbProperties& AudioReverbZone::GetPreset(int code)
{
    static const PresetTable table;
    return table.rows[code >= 0 && code < kPresetCount ? code : 0];
}

AudioReverbZone::AudioReverbZone(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

AudioReverbZone::~AudioReverbZone()
{
    // Zones deleted without the engine's clean-up (never registered) release here.
    if (!m_CleanedUp)
        CleanupBeforeDelete();
}

void AudioReverbZone::CleanupBeforeDelete()
{
    Super::CleanupBeforeDelete();
    m_CleanedUp = true;
    if (m_KitReverb != nullptr && GetAudioManagerPtr() != nullptr &&
        GetAudioManagerPtr()->GetKitSystem() != nullptr)
        m_KitReverb->release();
    m_KitReverb = nullptr;
    if (m_Registered)
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveReverbZone(*this);
}

template <class TransferFunction> void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_MinDistance, "m_MinDistance");
        transfer.Transfer(m_MaxDistance, "m_MaxDistance");
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset", kObjectReferenceFlag);
        transfer.Transfer(m_Room, "m_Room", kObjectReferenceFlag);
        transfer.Transfer(m_RoomHF, "m_RoomHF", kObjectReferenceFlag);
        transfer.Transfer(m_DecayTime, "m_DecayTime", kObjectReferenceFlag);
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio", kObjectReferenceFlag);
        transfer.Transfer(m_Reflections, "m_Reflections", kObjectReferenceFlag);
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay", kObjectReferenceFlag);
        transfer.Transfer(m_Reverb, "m_Reverb", kObjectReferenceFlag);
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay", kObjectReferenceFlag);
        transfer.Transfer(m_HFReference, "m_HFReference", kObjectReferenceFlag);
        transfer.Transfer(m_Diffusion, "m_Diffusion", kObjectReferenceFlag);
        transfer.Transfer(m_Density, "m_Density", kObjectReferenceFlag);
        transfer.Transfer(m_LFReference, "m_LFReference", kObjectReferenceFlag);
        transfer.Transfer(m_RoomLF, "m_RoomLF", kObjectReferenceFlag);
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

void AudioReverbZone::Reset()
{
    Super::Reset();
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    ApplyPreset();
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    Clamp();
}

void AudioReverbZone::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ApplyPreset();
}

void AudioReverbZone::Clamp()
{
    if (!(m_MinDistance >= 0.0f))
        m_MinDistance = 0.0f;
    if (!(m_MaxDistance >= m_MinDistance))
        m_MaxDistance = m_MinDistance;
    m_Room = std::clamp(m_Room, -10000, 0);
    m_RoomHF = std::clamp(m_RoomHF, -10000, 0);
    m_RoomLF = std::clamp(m_RoomLF, -10000, 0);
    m_DecayTime = AudioClamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = AudioClamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = std::clamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = AudioClamp(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = std::clamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = AudioClamp(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = AudioClamp(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = AudioClamp(m_LFReference, 20.0f, 1000.0f);
    m_Diffusion = AudioClamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = AudioClamp(m_Density, 0.0f, 100.0f);
}

void AudioReverbZone::ApplyPreset()
{
    if (m_ReverbPreset >= 0 && m_ReverbPreset < kPresetCount)
    {
        const AudioKit::ReverbProperties& p = GetPreset(m_ReverbPreset);
        m_Room = p.room;
        m_RoomHF = p.roomHF;
        m_RoomLF = p.roomLF;
        m_DecayTime = p.decayTime;
        m_DecayHFRatio = p.decayHFRatio;
        m_Reflections = p.reflections;
        m_ReflectionsDelay = p.reflectionsDelay;
        m_Reverb = p.reverb;
        m_ReverbDelay = p.reverbDelay;
        m_HFReference = p.hfReference;
        m_LFReference = p.lfReference;
        m_Diffusion = p.diffusion;
        m_Density = p.density;
    }
    UpdateKitReverb();
}

AudioKit::ReverbProperties AudioReverbZone::GetProperties() const
{
    if (m_ReverbPreset >= 0 && m_ReverbPreset < kPresetCount)
        return GetPreset(m_ReverbPreset);
    AudioKit::ReverbProperties p = GetPreset(0);
    p.room = m_Room;
    p.roomHF = m_RoomHF;
    p.roomLF = m_RoomLF;
    p.decayTime = m_DecayTime;
    p.decayHFRatio = m_DecayHFRatio;
    p.reflections = m_Reflections;
    p.reflectionsDelay = m_ReflectionsDelay;
    p.reverb = m_Reverb;
    p.reverbDelay = m_ReverbDelay;
    p.hfReference = m_HFReference;
    p.lfReference = m_LFReference;
    p.diffusion = m_Diffusion;
    p.density = m_Density;
    return p;
}

void AudioReverbZone::UpdateKitReverb()
{
    if (m_KitReverb == nullptr)
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform =
        gameObject != nullptr ? static_cast<const Transform*>(gameObject->GetTransformComponent()) : nullptr;
    const AudioKit::Vector position =
        ToKitVector(transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0));
    VELMO_AUDIO_KIT_CALL(kZonePath, m_KitReverb->set3DAttributes(&position, m_MinDistance, m_MaxDistance));
    VELMO_AUDIO_KIT_CALL(kZonePath, m_KitReverb->setProperties(GetProperties()));
}

void AudioReverbZone::InitKitReverb()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetKitSystem() == nullptr)
        return;
    if (m_KitReverb == nullptr)
    {
        const AudioKit::Result result = manager->GetKitSystem()->createReverb(&m_KitReverb);
        if (result != AudioKit::kOk)
        {
            ErrorStringObject(AudioKit::ResultText(result), GetInstanceID());
            m_KitReverb = nullptr;
            return;
        }
    }
    VELMO_AUDIO_KIT_CALL(kZonePath, m_KitReverb->setActive(true));
    UpdateKitReverb();
}

void AudioReverbZone::AddToManager()
{
    InitKitReverb();
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        manager->AddReverbZone(*this);
        m_Registered = true;
    }
}

void AudioReverbZone::RemoveFromManager()
{
    if (m_KitReverb != nullptr)
        VELMO_AUDIO_KIT_CALL(kZonePath, m_KitReverb->setActive(false));
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveReverbZone(*this);
    m_Registered = false;
}

void AudioReverbZone::Update()
{
    const AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && !manager->IsAudioDisabled())
        UpdateKitReverb();
}

void AudioReverbZone::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    Clamp();
    UpdateKitReverb();
}

void AudioReverbZone::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    Clamp();
    UpdateKitReverb();
}

void AudioReverbZone::SetReverbPreset(int code)
{
    if (code == m_ReverbPreset)
        return;
    m_ReverbPreset = code;
    ApplyPreset();
}

void AudioReverbZone::SetRoom(int room)
{
    m_Room = room;
    Clamp();
    UpdateKitReverb();
}

void AudioReverbZone::SetDecayTime(float seconds)
{
    m_DecayTime = seconds;
    Clamp();
    UpdateKitReverb();
}

void AudioReverbZone::SetHFReference(float hz)
{
    m_HFReference = hz;
    Clamp();
    UpdateKitReverb();
}

void AudioReverbZone::SetLFReference(float hz)
{
    m_LFReference = hz;
    Clamp();
    UpdateKitReverb();
}
