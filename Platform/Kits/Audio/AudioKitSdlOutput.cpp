// The SDL2 device output: the device's callback asks the system for one block at a time.
#include "Platform/Kits/Audio/AudioKit.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace AudioKit
{
namespace
{
// The audio subsystem is started once per output that uses it (SDL counts the starts).
bool StartAudioSubsystem()
{
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}
} // namespace

SdlDeviceOutput::~SdlDeviceOutput()
{
    Stop();
}

std::vector<std::string> SdlDeviceOutput::DeviceNames()
{
    std::vector<std::string> names;
    if (!StartAudioSubsystem())
        return names;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0))
            names.emplace_back(name);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

uint32_t SdlDeviceOutput::DeviceId(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

uint64_t SdlDeviceOutput::BlocksPulled() const
{
    return m_Blocks.load(std::memory_order_acquire);
}

void SdlDeviceOutput::Callback(void* self, uint8_t* stream, int bytes)
{
    auto* output = static_cast<SdlDeviceOutput*>(self);
    float* out = reinterpret_cast<float*>(stream);
    const int frames = bytes / int(sizeof(float) * kOutputChannels);
    // The device asks for whole blocks; anything else (or no system yet) is silence.
    for (int done = 0; done + kBlockFrames <= frames; done += kBlockFrames)
    {
        if (output->m_Pull)
            output->m_Pull(out + size_t(done) * kOutputChannels, kBlockFrames);
        else
            std::fill(out + size_t(done) * kOutputChannels,
                      out + size_t(done + kBlockFrames) * kOutputChannels, 0.0f);
        output->m_Blocks.fetch_add(1, std::memory_order_acq_rel);
    }
    const int whole = frames - frames % kBlockFrames;
    std::fill(out + size_t(whole) * kOutputChannels, out + size_t(frames) * kOutputChannels, 0.0f);
}

bool SdlDeviceOutput::Start()
{
    if (m_Device != 0)
        return true;
    if (!StartAudioSubsystem())
        return false;
    m_SubsystemStarted = true;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = kOutputChannels;
    want.samples = kBlockFrames;
    want.callback = &SdlDeviceOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The device converts whatever it plays from our fixed format.
    m_Device = SDL_OpenAudioDevice(m_DeviceName.empty() ? nullptr : m_DeviceName.c_str(), 0, &want, &have, 0);
    if (m_Device == 0)
    {
        Stop();
        return false;
    }
    SDL_PauseAudioDevice(m_Device, 0);
    return true;
}

void SdlDeviceOutput::Stop()
{
    if (m_Device != 0)
    {
        SDL_CloseAudioDevice(m_Device); // waits for a callback under way
        m_Device = 0;
    }
    if (m_SubsystemStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_SubsystemStarted = false;
    }
}
} // namespace AudioKit
