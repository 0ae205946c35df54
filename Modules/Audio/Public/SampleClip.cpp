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
    if (m_Sound.Get() != nullptr)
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

uint32_t SampleClip::SoundMode() const
{
    uint32_t mode = AudioKit::kModeLoopOff | AudioKit::kMode3D |
                    (m_LoadType == kStreaming            ? AudioKit::kModeCreateStream
                     : m_LoadType == kCompressedInMemory ? AudioKit::kModeCreateCompressedSample
                                                         : AudioKit::kModeCreateSample);
    if (m_LoadInBackground)
        mode |= AudioKit::kModeNonBlocking;
    return mode;
}

bool SampleClip::LoadAudioData()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return true;
    if (SoundHandle::Instance* instance = m_Sound.Get())
        return instance->GetLoadState() != SoundHandle::kLoadStateFailed;
    SoundManager* sounds = GetSoundManagerPtr();
    if (sounds == nullptr || m_Resource.m_Source.empty())
        return false;
    if (m_Resource.m_Size == 0 || m_Resource.m_Size > kMaxResourceBytes)
    {
        ErrorStringObject(FormatString("Audio clip \"%s\": resource size %llu is out of range", GetName(),
                                       (unsigned long long)m_Resource.m_Size)
                              .c_str(),
                          GetInstanceID());
        return false;
    }
    // A stream plays on one channel at a time: overlapping plays open the bytes again.
    const uint32_t flags = m_LoadType == kStreaming ? SoundHandle::kFlagInstancePerChannel : 0;
    m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, SoundMode(), flags, this);
    SoundHandle::Instance* instance = m_Sound.Get();
    if (instance == nullptr || instance->GetLoadState() == SoundHandle::kLoadStateFailed)
    {
        m_Sound.Release();
        return false;
    }
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (m_Sound.Get() == nullptr)
    {
        m_Sound.Release();
        return true;
    }
    if (SoundManager* sounds = GetSoundManagerPtr())
    {
        sounds->UnloadClip(this, m_Resource);
        sounds->ForgetClip(this);
    }
    m_Sound.Release();
    return true;
}

AudioKit::Sound* SampleClip::GetSound() const
{
    const SoundHandle::Instance* instance = m_Sound.Get();
    return instance != nullptr && instance->GetLoadState() == SoundHandle::kLoadStateLoaded
               ? instance->GetKitSound()
               : nullptr;
}

SoundHandle::LoadState SampleClip::GetLoadState() const
{
    const SoundHandle::Instance* instance = m_Sound.Get();
    return instance != nullptr ? instance->GetLoadState() : SoundHandle::kLoadStateNone;
}

SoundChannel SampleClip::CreateChannel(AudioKit::ChannelGroup* group)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return SoundChannel();
    if (m_Sound.Get() == nullptr && !LoadAudioData())
        return SoundChannel();
    // A copy: a streamed clip's play may move the handle to a new instance of the same bytes, and the clip
    // keeps its own.
    SoundHandle handle = m_Sound;
    SoundChannel channel = handle.CreateChannel(true);
    if (!channel.IsNull())
        channel->setChannelGroup(group);
    return channel;
}
