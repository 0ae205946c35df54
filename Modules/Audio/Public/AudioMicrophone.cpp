// The audio manager's microphone: unique names for the kit's record drivers and recording into new clips.
#include <cmath>
#include <cstring>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Platform/Kits/Audio/AudioKitDecode.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
void LogKitError(const char* message, AudioKit::Result result)
{
    ErrorString(
        FormatString("%s. result=%d (%s)", message, int(result), AudioKit::ResultText(result)).c_str());
}
} // namespace

std::vector<std::string> AudioManager::GetRecordDevices()
{
    m_MicrophoneNames.clear();
    std::vector<std::string> names;
    int count = 0;
    if (m_KitSystem == nullptr || m_KitSystem->getRecordNumDrivers(&count) != AudioKit::kOk)
        return names;
    for (int i = 0; i < count; ++i)
    {
        std::string name;
        if (m_KitSystem->getRecordDriverInfo(i, &name, nullptr) != AudioKit::kOk)
            continue;
        std::string candidate = name;
        for (int n = 1; m_MicrophoneNames.count(candidate) != 0; ++n)
            candidate = name + " " + std::to_string(n);
        m_MicrophoneNames[candidate] = i;
        names.push_back(candidate);
    }
    return names;
}

int AudioManager::GetMicrophoneDeviceIDFromName(const std::string& name)
{
    if (m_KitSystem == nullptr)
        return 0;
    if (m_MicrophoneNames.empty())
        GetRecordDevices();
    if (name.empty())
    {
        int count = 0;
        if (m_KitSystem->getRecordNumDrivers(&count) != AudioKit::kOk)
            return -1;
        for (int i = 0; i < count; ++i)
        {
            uint8_t guid[16] = {};
            if (m_KitSystem->getRecordDriverInfo(i, nullptr, guid) == AudioKit::kOk &&
                std::memcmp(guid, m_DefaultInputDevice, sizeof(guid)) == 0)
                return i;
        }
        return 0;
    }
    const auto it = m_MicrophoneNames.find(name);
    return it != m_MicrophoneNames.end() ? it->second : -1;
}

void AudioManager::GetRecordDeviceCaps(int index, int* minFrequency, int* maxFrequency)
{
    if (m_KitSystem == nullptr)
        return;
    const AudioKit::Result r = m_KitSystem->getRecordDriverCaps(index, nullptr, minFrequency, maxFrequency);
    if (r != AudioKit::kOk)
        LogKitError("Failed to get record driver caps", r);
}

int AudioManager::StartRecording(int index, bool loop, int seconds, int frequency)
{
    if (m_KitSystem == nullptr || GetSoundManager() == nullptr)
        return 0;
    if (seconds <= 0)
    {
        ErrorString("Length of the recording must be greater than zero (0)");
        return 0;
    }
    if (frequency <= 0)
    {
        ErrorString("Frequency must be greater than zero (0)");
        return 0;
    }
    uint32_t caps = 0;
    const AudioKit::Result capsResult = m_KitSystem->getRecordDriverCaps(index, &caps, nullptr, nullptr);
    if (capsResult != AudioKit::kOk)
    {
        LogKitError("Failed to get record driver caps", capsResult);
        return 0;
    }
    // The length is checked before anything is made: seconds × frequency frames must fit a clip.
    const uint64_t frames = uint64_t(seconds) * uint64_t(frequency);
    if (frames > AudioKit::kMaxDecodedSamples)
    {
        ErrorString(FormatString("A recording of %d seconds at %d Hz is longer than a clip can hold", seconds,
                                 frequency)
                        .c_str());
        return 0;
    }
    AudioKit::CreateSoundInfo info;
    info.channels = 1;
    info.defaultFrequency = frequency;
    info.lengthFrames = uint32_t(frames);
    info.pcmRead = [](float* interleaved, uint32_t count)
    { std::fill(interleaved, interleaved + count, 0.0f); };
    AudioClip* clip = static_cast<AudioClip*>(Object::CreateObjectOfType(
        TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return 0;
    SoundHandle handle;
    const AudioKit::Result created = GetSoundManager()->CreateSoundInternal(
        nullptr, AudioKit::kModeOpenUser | AudioKit::kMode3D | AudioKit::kModeCreateSample, &info, handle, 0,
        clip);
    if (created != AudioKit::kOk || handle.Get() == nullptr)
    {
        LogKitError("Failed to create sound clip for recording", created);
        Object::DeleteObject(clip);
        return 0;
    }
    const AudioKit::Result started = m_KitSystem->recordStart(index, handle.Get()->GetKitSound(), loop);
    if (started != AudioKit::kOk)
    {
        handle.Get()->Dispose();
        Object::DeleteObject(clip);
        LogKitError("Starting Microphone failed", started);
        return 0;
    }
    clip->Reset();
    SampleClip::Description d;
    d.channels = 1;
    d.frequency = frequency;
    d.length = float(seconds);
    d.preloadAudioData = false;
    clip->SetDescription(d);
    clip->AttachSound(handle);
    clip->SetName("Microphone");
    return clip->GetInstanceID();
}

void AudioManager::EndRecording(int index)
{
    if (m_KitSystem != nullptr)
        VELMO_AUDIO_KIT_CALL("Modules/Audio/Public/AudioMicrophone", m_KitSystem->recordStop(index));
}

bool AudioManager::IsRecording(int index)
{
    bool recording = false;
    return m_KitSystem != nullptr && m_KitSystem->isRecording(index, &recording) == AudioKit::kOk &&
           recording;
}

uint32_t AudioManager::GetRecordPosition(int index)
{
    uint32_t position = 0;
    if (m_KitSystem != nullptr)
        m_KitSystem->getRecordPosition(index, &position);
    return position;
}
