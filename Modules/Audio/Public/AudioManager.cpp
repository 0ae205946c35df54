// The audio manager: stored settings (version 1 layout of twelve fields), the kit system and its groups,
// the per-frame update and the pause.
#include "Modules/Audio/Public/AudioManager.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Modules/Audio/Public/AudioMath.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/StreamedResource.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char kManagerPath[] = "Modules/Audio/Public/AudioManager";

// The module registers with the static modules wherever the manager's class is linked.
const bool gAudioModuleRegistered = []
{
    AddStaticModuleRegistration(&RegisterModule_Audio);
    return true;
}();

// A clip's bytes are read whole; more than this is not a clip of ours.
constexpr uint64_t kMaxSoundFileBytes = uint64_t(1) << 30;

// The kit reads sound files through the engine's file system (data-folder and archive paths): exactly
// `length` bytes at the offset, a length the caller checked for range.
bool ReadSoundFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t offset, uint64_t length)
{
    if (length == 0 || length > kMaxSoundFileBytes)
    {
        ErrorString(FormatString("Sound file '%s': %llu bytes asked for, 1..%llu allowed", path.c_str(),
                                 (unsigned long long)length, (unsigned long long)kMaxSoundFileBytes)
                        .c_str());
        return false;
    }
    bytes.resize(size_t(length));
    return ReadStreamedBytes(core::string(path.c_str()), offset, length, bytes.data());
}

double SecondsOf(uint64_t ticks)
{
    const ClockTimebase base = GetClock().GetTimebase();
    return double(ticks) * double(base.numerator) / double(base.denominator) / 1e9;
}
} // namespace

bool CheckAudioKitResult(AudioKit::Result result, const char* sourcePath, int line, const char* callText)
{
    if (result == AudioKit::kOk)
        return true;
    ErrorString(FormatString("%s(%d) : Error executing %s (%s)", sourcePath, line, callText,
                             AudioKit::ResultText(result))
                    .c_str());
    return false;
}

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GameManagerTable::GetManagerIfExists(kManagerSlotAudioManager));
}

AudioManager& GetAudioManager()
{
    return *GetAudioManagerPtr();
}

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SpatializerPlugin(label), m_AmbisonicDecoderPlugin(label)
{
    Reset();
}

AudioManager::~AudioManager()
{
    CloseKit();
}

void AudioManager::CleanupBeforeDelete()
{
    CloseKit();
    Super::CleanupBeforeDelete();
}

void AudioManager::Reset()
{
    Super::Reset();
    SetSettings(Settings());
}

AudioManager::Settings AudioManager::GetSettings() const
{
    Settings s;
    s.volume = m_Volume;
    s.rolloffScale = m_RolloffScale;
    s.dopplerFactor = m_DopplerFactor;
    s.defaultSpeakerMode = m_DefaultSpeakerMode;
    s.sampleRate = m_SampleRate;
    s.dspBufferSize = m_DSPBufferSize;
    s.virtualVoiceCount = m_VirtualVoiceCount;
    s.realVoiceCount = m_RealVoiceCount;
    s.spatializerPlugin = m_SpatializerPlugin;
    s.ambisonicDecoderPlugin = m_AmbisonicDecoderPlugin;
    s.disableAudio = m_DisableAudio;
    s.virtualizeEffects = m_VirtualizeEffects;
    return s;
}

void AudioManager::SetSettings(const Settings& s)
{
    m_Volume = s.volume;
    m_RolloffScale = s.rolloffScale;
    m_DopplerFactor = s.dopplerFactor;
    m_DefaultSpeakerMode = s.defaultSpeakerMode;
    m_SampleRate = s.sampleRate;
    m_DSPBufferSize = s.dspBufferSize;
    m_VirtualVoiceCount = s.virtualVoiceCount;
    m_RealVoiceCount = s.realVoiceCount;
    m_SpatializerPlugin = s.spatializerPlugin;
    m_AmbisonicDecoderPlugin = s.ambisonicDecoderPlugin;
    m_DisableAudio = s.disableAudio;
    m_VirtualizeEffects = s.virtualizeEffects;
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = AudioClamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = AudioClamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = AudioClamp(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = std::clamp(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
}

template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_RolloffScale, "Rolloff Scale");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
        transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
        transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
        transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
        transfer.Align();
        transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
        transfer.Align();
        transfer.Transfer(m_DisableAudio, "m_DisableAudio");
        transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
        transfer.Align();
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_ListenerVolume = m_Volume;
    if (m_KitSystem == nullptr)
        InitKit();
    else if (m_FXUseVolume != nullptr)
    {
        VELMO_AUDIO_KIT_CALL(kManagerPath, m_FXUseVolume->setVolume(m_ListenerVolume));
        VELMO_AUDIO_KIT_CALL(kManagerPath, m_NoFXUseVolume->setVolume(m_ListenerVolume));
    }
}

bool AudioManager::InitKit()
{
    if (m_DisableAudio || m_KitSystem != nullptr)
        return m_KitSystem != nullptr;
    auto system = std::make_unique<AudioKit::System>();
    // "-audio-out FILE" writes the mix to a 16-bit WAV file; the headless default keeps it in memory.
    const core::string outPath = GetFirstCommandLineValue("audio-out");
    // "-audio-device NAME" plays through a sound device when one of that name is present.
    const core::string deviceName = GetFirstCommandLineValue("audio-device");
    if (!outPath.empty())
        system->setOutput(std::make_unique<AudioKit::WavFileOutput>(outPath.c_str()));
    else if (!deviceName.empty())
    {
        const std::vector<std::string> devices = AudioKit::SdlDeviceOutput::DeviceNames();
        if (std::find(devices.begin(), devices.end(), std::string(deviceName.c_str())) != devices.end())
            system->setOutput(std::make_unique<AudioKit::SdlDeviceOutput>(deviceName.c_str()));
        else
            WarningString(FormatString("Audio device \"%s\" is not present; the mix stays in memory",
                                       deviceName.c_str())
                              .c_str());
    }
    VELMO_AUDIO_KIT_CALL(kManagerPath, system->setFileHooks(AudioKit::FileHooks{&ReadSoundFile}));
    VELMO_AUDIO_KIT_CALL(kManagerPath, system->setSoftwareChannels(m_RealVoiceCount));
    m_ClockStartTicks = GetClock().GetTicks();
    const uint64_t start = m_ClockStartTicks;
    system->setClockSource([start] { return SecondsOf(GetClock().GetTicks() - start); });
    if (!VELMO_AUDIO_KIT_CALL(kManagerPath, system->init(m_VirtualVoiceCount)))
        return false;
    VELMO_AUDIO_KIT_CALL(kManagerPath, system->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale));
    // Every 3D channel's distance attenuation is the answer its owner (a source) left on the channel
    // instance at its last update; channels the engine does not know keep full level.
    system->set3DRolloffCallback(
        [](AudioKit::Channel* channel, float)
        {
            const auto* data = static_cast<const SoundUserDataGeneric*>(channel->getUserData());
            if (data == nullptr || data->tag != SoundUserDataGeneric::ChannelInstanceTag() ||
                data->object == nullptr)
                return 1.0f;
            return static_cast<const SoundChannelInstance*>(data->object)->m_DistanceAttenuation;
        });
    VELMO_AUDIO_KIT_CALL(kManagerPath, system->getMasterChannelGroup(&m_MasterGroup));
    VELMO_AUDIO_KIT_CALL(kManagerPath, system->createChannelGroup("FX_IgnoreVol", &m_FXIgnoreVolume));
    VELMO_AUDIO_KIT_CALL(kManagerPath, system->createChannelGroup("FX_UseVol", &m_FXUseVolume));
    VELMO_AUDIO_KIT_CALL(kManagerPath, system->createChannelGroup("NoFX_IgnoreVol", &m_NoFXIgnoreVolume));
    VELMO_AUDIO_KIT_CALL(kManagerPath, system->createChannelGroup("NoFX_UseVol", &m_NoFXUseVolume));
    // master <- FX_IgnoreVol <- FX_UseVol and master <- NoFX_IgnoreVol <- NoFX_UseVol: the listener's filters
    // on FX_IgnoreVol shape both effect groups; the listener volume acts on the use-volume groups only.
    VELMO_AUDIO_KIT_CALL(kManagerPath, m_FXIgnoreVolume->addGroup(m_FXUseVolume));
    VELMO_AUDIO_KIT_CALL(kManagerPath, m_NoFXIgnoreVolume->addGroup(m_NoFXUseVolume));
    VELMO_AUDIO_KIT_CALL(kManagerPath, m_FXUseVolume->setVolume(m_ListenerVolume));
    VELMO_AUDIO_KIT_CALL(kManagerPath, m_NoFXUseVolume->setVolume(m_ListenerVolume));
    m_KitSystem = system.release();
    m_SoundManager = new SoundManager(*m_KitSystem);
    SetSoundManager(m_SoundManager);
    return true;
}

void AudioManager::CloseKit()
{
    if (m_KitSystem == nullptr)
        return;
    for (AudioSource* source : std::vector<AudioSource*>(m_Sources))
    {
        source->Stop(true);
        source->ForgetKitObjects();
    }
    m_Scheduled.clear();
    for (AudioMixer* mixer : m_Mixers)
        mixer->ReleaseRuntime();
    for (AudioReverbZone* zone : m_ReverbZones)
        zone->ForgetKitReverb();
    // The sound manager waits for the loads it follows and destroys its sounds while the kit still runs.
    delete m_SoundManager;
    m_SoundManager = nullptr;
    SetSoundManager(nullptr);
    m_KitSystem->close();
    delete m_KitSystem;
    m_KitSystem = nullptr;
    m_MasterGroup = m_FXIgnoreVolume = m_FXUseVolume = m_NoFXIgnoreVolume = m_NoFXUseVolume = nullptr;
}

const AudioKit::MemorySinkOutput* AudioManager::GetMemorySink() const
{
    return m_KitSystem != nullptr ? dynamic_cast<const AudioKit::MemorySinkOutput*>(m_KitSystem->getOutput())
                                  : nullptr;
}

uint64_t AudioManager::GetDSPClock() const
{
    return m_KitSystem != nullptr ? m_KitSystem->getDSPClock64() : 0;
}

int AudioManager::GetSpeakerModeChannelCount() const
{
    static constexpr int kCounts[] = {1, 2, 4, 5, 6, 8};
    if (m_KitSystem == nullptr || m_DefaultSpeakerMode < 1 || m_DefaultSpeakerMode > 6)
        return 2;
    return kCounts[m_DefaultSpeakerMode - 1];
}

void AudioManager::SetListenerVolume(float volume)
{
    m_ListenerVolume = AudioClamp(volume, 0.0f, 1.0f);
    if (m_FXUseVolume != nullptr)
    {
        VELMO_AUDIO_KIT_CALL(kManagerPath, m_FXUseVolume->setVolume(m_ListenerVolume));
        VELMO_AUDIO_KIT_CALL(kManagerPath, m_NoFXUseVolume->setVolume(m_ListenerVolume));
    }
}

void AudioManager::AddAudioSource(AudioSource& source)
{
    if (std::find(m_Sources.begin(), m_Sources.end(), &source) == m_Sources.end())
        m_Sources.push_back(&source);
}

void AudioManager::RemoveAudioSource(AudioSource& source)
{
    m_Sources.erase(std::remove(m_Sources.begin(), m_Sources.end(), &source), m_Sources.end());
    UnscheduleSource(source);
}

void AudioManager::ScheduleSource(AudioSource& source, uint64_t delaySamples)
{
    UnscheduleSource(source);
    m_Scheduled.push_back({&source, delaySamples, false});
}

void AudioManager::ScheduleSourceAt(AudioSource& source, uint64_t dspClock)
{
    UnscheduleSource(source);
    m_Scheduled.push_back({&source, dspClock, true});
}

void AudioManager::UnscheduleSource(AudioSource& source)
{
    m_Scheduled.erase(std::remove_if(m_Scheduled.begin(), m_Scheduled.end(),
                                     [&](const ScheduledStart& entry) { return entry.source == &source; }),
                      m_Scheduled.end());
}

void AudioManager::AddAudioListener(AudioListener& listener)
{
    if (std::find(m_Listeners.begin(), m_Listeners.end(), &listener) == m_Listeners.end())
        m_Listeners.push_back(&listener);
}

void AudioManager::RemoveAudioListener(AudioListener& listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), &listener), m_Listeners.end());
}

void AudioManager::AddMixer(AudioMixer& mixer)
{
    if (std::find(m_Mixers.begin(), m_Mixers.end(), &mixer) == m_Mixers.end())
        m_Mixers.insert(m_Mixers.begin(), &mixer);
}

void AudioManager::RemoveMixer(AudioMixer& mixer)
{
    m_Mixers.erase(std::remove(m_Mixers.begin(), m_Mixers.end(), &mixer), m_Mixers.end());
}

void AudioManager::AddReverbZone(AudioReverbZone& zone)
{
    if (std::find(m_ReverbZones.begin(), m_ReverbZones.end(), &zone) == m_ReverbZones.end())
        m_ReverbZones.push_back(&zone);
}

void AudioManager::RemoveReverbZone(AudioReverbZone& zone)
{
    m_ReverbZones.erase(std::remove(m_ReverbZones.begin(), m_ReverbZones.end(), &zone), m_ReverbZones.end());
}

void AudioManager::SetPause(bool pause)
{
    if (pause == m_PlayerPause)
        return;
    m_PlayerPause = pause;
    if (m_KitSystem == nullptr)
        return;
    if (pause)
        m_PauseStart = GetDSPClock();
    else
    {
        m_PausedTicks += GetDSPClock() - m_PauseStart;
        m_PauseStart = 0;
    }
    // Every channel stops where it is, one-shots and channels of unregistered sources too.
    VELMO_AUDIO_KIT_CALL(kManagerPath, m_MasterGroup->setPaused(pause));
}

void AudioManager::SetListenerPause(bool pause)
{
    m_ListenerPause = pause;
    for (AudioSource* source : m_Sources)
        if (!source->GetIgnoreListenerPause())
            source->SetPlayerPause(pause || m_PlayerPause);
}

void AudioManager::FixedUpdate()
{
    if (m_KitSystem == nullptr)
        return;
    for (AudioSource* source : std::vector<AudioSource*>(m_Sources))
        source->FixedUpdate();
}

void AudioManager::Update()
{
    if (m_KitSystem == nullptr)
        return;
    if (AudioListener* listener = GetActiveListener())
        listener->ApplyToKit(*m_KitSystem);
    for (AudioSource* source : std::vector<AudioSource*>(m_Sources))
        source->Update();
    for (AudioReverbZone* zone : std::vector<AudioReverbZone*>(m_ReverbZones))
        zone->Update();
    // Mixers: snapshot transitions advance by the scaled frame time, or the unscaled one in update mode 1.
    const TimeManager* time = GetTimeManagerIfExists();
    for (AudioMixer* mixer : std::vector<AudioMixer*>(m_Mixers))
        mixer->UpdateRuntime(time == nullptr               ? 0.0f
                             : mixer->GetUpdateMode() == 0 ? time->GetDeltaTime()
                                                           : time->GetUnscaledDeltaTime());
    // Scheduled starts: on the DSP clock of this update plus their delay, sample-exact.
    const uint64_t clock = GetDSPClock();
    std::vector<ScheduledStart> starting;
    starting.swap(m_Scheduled);
    for (const ScheduledStart& entry : starting)
        entry.source->StartScheduled(entry.absolute ? entry.samples : clock + entry.samples);
    if (m_SoundManager != nullptr)
        m_SoundManager->Update();
    VELMO_AUDIO_KIT_CALL(kManagerPath, m_KitSystem->update());
}
