// Sample clips: the stored layout and the kit sound opened from the resource bytes.
#include "Modules/Audio/Public/SampleClip.h"
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Modules/Audio/Public/AudioMath.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char kClipPath[] = "Modules/Audio/Public/SampleClip";
// A clip's resource bytes are read whole; more than this is not a clip of ours.
constexpr uint64_t kMaxResourceBytes = uint64_t(1) << 30;
} // namespace

SampleClip::SampleClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

SampleClip::~SampleClip()
{
    // Clips deleted without the engine's clean-up (never registered) release their sound here.
    if (m_Sound != nullptr || m_Container != nullptr)
        UnloadAudioData();
}

void SampleClip::CleanupBeforeDelete()
{
    Super::CleanupBeforeDelete();
    UnloadAudioData();
}

void SampleClip::SetDescription(const Description& d)
{
    m_LoadType = d.loadType;
    m_Channels = d.channels;
    m_Frequency = d.frequency;
    m_BitsPerSample = d.bitsPerSample;
    m_Length = d.length;
    m_IsTrackerFormat = d.isTrackerFormat;
    m_Ambisonic = d.ambisonic;
    m_SubsoundIndex = d.subsoundIndex;
    m_PreloadAudioData = d.preloadAudioData;
    m_LoadInBackground = d.loadInBackground;
    m_Legacy3D = d.legacy3D;
    m_Resource = d.resource;
    m_CompressionFormat = d.compressionFormat;
}

SampleClip::Description SampleClip::GetDescription() const
{
    Description d;
    d.loadType = m_LoadType;
    d.channels = m_Channels;
    d.frequency = m_Frequency;
    d.bitsPerSample = m_BitsPerSample;
    d.length = m_Length;
    d.isTrackerFormat = m_IsTrackerFormat;
    d.ambisonic = m_Ambisonic;
    d.subsoundIndex = m_SubsoundIndex;
    d.preloadAudioData = m_PreloadAudioData;
    d.loadInBackground = m_LoadInBackground;
    d.legacy3D = m_Legacy3D;
    d.resource = m_Resource;
    d.compressionFormat = m_CompressionFormat;
    return d;
}

template <class TransferFunction> void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_LoadType, "m_LoadType");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
        transfer.Transfer(m_Ambisonic, "m_Ambisonic");
        transfer.Align();
        transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
        transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
        transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
        transfer.Transfer(m_Legacy3D, "m_Legacy3D");
        transfer.Align();
        transfer.Transfer(m_Resource, "m_Resource");
        transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
        transfer.Align();
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(SampleClip)

void SampleClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_PreloadAudioData)
        LoadAudioData();
}

bool SampleClip::LoadAudioData()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return true;
    if (m_Sound != nullptr)
        return true;
    AudioKit::System* system = manager->GetKitSystem();
    if (system == nullptr || m_Resource.m_Source.empty())
        return false;
    if (m_Resource.m_Size == 0 || m_Resource.m_Size > kMaxResourceBytes)
    {
        ErrorStringObject(FormatString("Audio clip \"%s\": resource size %llu is out of range", GetName(),
                                       (unsigned long long)m_Resource.m_Size)
                              .c_str(),
                          GetInstanceID());
        return false;
    }
    std::vector<uint8_t> bytes(size_t(m_Resource.m_Size));
    if (!m_Resource.ReadBytes(bytes.data()))
        return false;
    AudioKit::CreateSoundInfo info;
    info.length = bytes.size();
    info.suggestedType = AudioKit::kSoundTypeSoundBank;
    const uint32_t mode = AudioKit::kModeOpenMemory | AudioKit::kModeLoopOff | AudioKit::kMode3D |
                          (m_LoadType == kStreaming            ? AudioKit::kModeCreateStream
                           : m_LoadType == kCompressedInMemory ? AudioKit::kModeCreateCompressedSample
                                                               : AudioKit::kModeCreateSample);
    AudioKit::Sound* sound = nullptr;
    if (!VELMO_AUDIO_KIT_CALL(
            kClipPath, system->createSound(reinterpret_cast<const char*>(bytes.data()), mode, &info, &sound)))
        return false;
    int subSounds = 0;
    sound->getNumSubSounds(&subSounds);
    if (subSounds > 0)
    {
        AudioKit::Sound* sub = nullptr;
        if (!VELMO_AUDIO_KIT_CALL(kClipPath, sound->getSubSound(m_SubsoundIndex, &sub)))
        {
            sound->release();
            return false;
        }
        m_Container = sound;
        m_Sound = sub;
    }
    else if (m_SubsoundIndex != 0)
    {
        ErrorStringObject(FormatString("Audio clip \"%s\": sub-sound %d of a sound without sub-sounds",
                                       GetName(), m_SubsoundIndex)
                              .c_str(),
                          GetInstanceID());
        sound->release();
        return false;
    }
    else
        m_Sound = sound;
    return true;
}

bool SampleClip::UnloadAudioData()
{
    AudioKit::Sound* owned = m_Container != nullptr ? m_Container : m_Sound;
    m_Sound = m_Container = nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    if (owned != nullptr && manager != nullptr && manager->GetKitSystem() != nullptr)
        owned->release();
    return true;
}

AudioKit::Channel* SampleClip::CreateChannel(AudioKit::ChannelGroup* group)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return nullptr;
    if (m_Sound == nullptr && !LoadAudioData())
        return nullptr;
    if (m_Sound == nullptr)
        return nullptr;
    AudioKit::Channel* channel = nullptr;
    if (!VELMO_AUDIO_KIT_CALL(kClipPath, manager->GetKitSystem()->playSound(m_Sound, group, true, &channel)))
        return nullptr;
    return channel;
}
