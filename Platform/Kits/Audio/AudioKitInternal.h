#pragma once
// The mixer's shared state behind the kit's objects (kit sources only).
#include "Platform/Kits/Audio/AudioKit.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace AudioKit
{
struct DecodedSound;

struct PanGains
{
    float left = 0.0f, right = 0.0f;
};

// Constant-power pan of a mono signal: angle (pan + 1)·π/4, gains (cos, sin).
PanGains ConstantPowerPan(float pan);
// The balance of a stereo signal: each side √2 times its constant-power gain, at most 1.
PanGains StereoBalance(float pan);

inline constexpr double kPi = 3.14159265358979323846;

inline bool Finite(float v)
{
    return std::isfinite(v);
}

struct SystemState
{
    using Lock = std::unique_lock<std::recursive_mutex>;

    mutable std::recursive_mutex mutex;
    std::condition_variable_any wake;
    std::thread mixer;
    // The file thread: non-blocking opens, in the order asked.
    struct OpenJob
    {
        Sound* sound = nullptr;
        std::string name;
        std::vector<uint8_t> memory; // a copy of the bytes of a memory open
        bool fromMemory = false;
        uint32_t mode = 0;
        CreateSoundInfo info;
    };
    std::thread fileThread;
    std::condition_variable_any fileWake;
    std::vector<OpenJob> openJobs;
    int opensRunning = 0;
    std::vector<std::pair<Sound*, std::function<void(Sound*, Result)>>> openedCallbacks;
    bool initialised = false;
    bool quit = false;
    int blocksOwed = 0;
    uint64_t blocksRendered = 0;
    uint64_t clock = 0; // DSP clock: output frames mixed so far

    std::unique_ptr<Output> output = std::make_unique<MemorySinkOutput>();
    int realVoices = 32;
    int maxChannels = 512;
    FileHooks fileHooks;
    std::function<double()> clockSource;
    RolloffCallback rolloff;

    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    Vector listenerPosition, listenerVelocity, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};

    ChannelGroup* master = nullptr;
    DSP* reverbUnit = nullptr;
    std::vector<std::unique_ptr<Reverb>> reverbs;
    std::vector<float> sendBuffer;    // this block's reverb send
    std::vector<float> channelBuffer; // one channel's block when it also feeds the send
    bool sendActive = false;
    std::vector<std::unique_ptr<Sound>> sounds;
    std::vector<std::unique_ptr<Channel>> channels;
    std::vector<std::unique_ptr<ChannelGroup>> groups;
    std::vector<std::unique_ptr<DSP>> units;
    uint64_t nextChannelIndex = 0;

    std::vector<float> mixBuffer; // the block handed to the output

    // Built-in unit processing, in place on an interleaved stereo block (AudioKitUnits.cpp).
    static void ProcessBuiltinUnit(DSP& unit, float* block, int frames);
    // The fader's gain of a group: its volume, or 0 when muted.
    static float GroupFaderGain(const ChannelGroup& group);

    ChannelGroup* NewGroup(const std::string& name);
    DSP* NewUnit(DSPType type);
    // Renders one block (lock held).
    void RenderBlock();
    const float* ReadUnit(DSP& unit);
    void MixChannel(Channel& channel, float* block);
    void ChooseVirtualVoices();
    // The blend of the active reverbs at the listener into the reverb unit's parameters.
    void BlendReverbs();
    void MixChannelInto(Channel& channel, float* block);
    float Audibility(const Channel& channel) const;
    PanGains ChannelGains(const Channel& channel, bool stereoSource) const;
    float EffectivePitch(const ChannelGroup* group) const;
    void MixerLoop();
    void FileLoop();
    // Reads and decodes a sound's bytes (no lock held); the decoded sub-sounds.
    Result OpenBytes(const char* nameOrData, uint32_t mode, const CreateSoundInfo* info,
                     std::vector<DecodedSound>& decoded);
    void FillSound(Sound& sound, std::vector<DecodedSound>& decoded, uint32_t mode);
    void RenderOwed(Lock& lock, int blocks);
    bool WouldCycle(const DSP& output, const DSP& input) const;
    void ReleaseUnit(DSP& unit);
};
} // namespace AudioKit
