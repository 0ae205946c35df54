// The audio module: its static registration, the IAudio interface it publishes and the two player-loop
// slots it fills (audio fixed update and audio update).
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/IAudio.h"
#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Runtime/Misc/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"

namespace
{
class AudioModule final : public IAudio
{
  public:
    void SetPause(bool pause) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPause(pause);
    }
    bool IsAudioDisabled() const override
    {
        const AudioManager* manager = GetAudioManagerPtr();
        return manager == nullptr || manager->IsAudioDisabled();
    }
    uint64_t GetDSPClock() const override
    {
        const AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr ? manager->GetDSPClock() : 0;
    }
    int GetOutputSampleRate() const override { return AudioKit::kOutputRate; }
};

AudioModule* gModule = nullptr;

void AudioFixedUpdateSlot()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioUpdateSlot()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
}

void InitializeAudioModule(EngineLifecycleCallbacks&)
{
    if (gModule != nullptr)
        return;
    gModule = new AudioModule;
    SetIAudio(gModule);
    SetPlayerLoopSlot(PlayerLoopSlot::AudioFixedUpdate, &AudioFixedUpdateSlot);
    SetPlayerLoopSlot(PlayerLoopSlot::AudioUpdate, &AudioUpdateSlot);
}

void CleanupAudioModule(EngineLifecycleCallbacks&)
{
    ClearPlayerLoopSlot(PlayerLoopSlot::AudioFixedUpdate, &AudioFixedUpdateSlot);
    ClearPlayerLoopSlot(PlayerLoopSlot::AudioUpdate, &AudioUpdateSlot);
    SetIAudio(nullptr);
    delete gModule;
    gModule = nullptr;
}

void NothingToDo(EngineLifecycleCallbacks&)
{
}
} // namespace

void RegisterModule_Audio()
{
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    callbacks.initCallbacks.Register(&InitializeAudioModule);
    callbacks.secondaryCallbacks.Register(&NothingToDo);
    callbacks.shutdownCallbacks.Register(&CleanupAudioModule);
}
