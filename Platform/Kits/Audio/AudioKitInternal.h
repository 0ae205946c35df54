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
struct OpenedDecoder;
class SoundDecoder;

// A streamed sound: its decoder, read a piece at a time by the stream thread into a ring that the mixer
// reads in playback order (a loop's wrap is already laid out in the ring). Everything but the decoder is
// guarded by SystemState::streamMutex; the decoder is touched only by the stream thread (and at open).
struct StreamState
{
    static constexpr uint32_t kCapacity = 16384; // frames in the ring
    static constexpr uint32_t kChunk = 4096;     // frames decoded at a time

    std::unique_ptr<SoundDecoder> decoder;
    int channels = 1;
    uint32_t frames = 0;
    uint32_t loopStart = 0, loopEnd = 0;
    std::vector<float> ring;            // kCapacity × channels
    std::vector<uint32_t> sourceFrames; // the sound's frame each ring frame came from
    uint64_t readCount = 0;             // playback-order frames the mixer has passed
    uint64_t writeCount = 0;            // playback-order frames decoded
    uint64_t endAt = UINT64_MAX;        // playback-order length, once the end was decoded
    uint32_t decodePosition = 0;        // the sound's next frame to decode
    bool decoderSeek = false;           // the decoder must move to decodePosition first
    bool restart = true;                // drop what was decoded and start again at restartFrame
    uint32_t restartFrame = 0;
    bool looping = false;
    bool played = false;
    bool busy = false; // the stream thread decodes outside the lock
    bool failed = false;
    bool released = false;

    bool Ended() const { return endAt != UINT64_MAX && writeCount >= endAt; }
    bool WantsWork() const
    {
        return !released && !busy && (restart || (!Ended() && !failed && writeCount - readCount < kCapacity));
    }
    // Starts the stream again at a frame (lock held).
    void Restart(uint32_t frame)
    {
        readCount = writeCount = 0;
        endAt = UINT64_MAX;
        failed = false;
        restart = true;
        restartFrame = frame;
    }
};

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
    // The stream thread and the streamed sounds it decodes (guarded by streamMutex, never taken before
    // `mutex` is; the stream thread never takes `mutex`).
    std::thread streamThread;
    std::mutex streamMutex;
    std::condition_variable streamWake;
    std::vector<std::shared_ptr<StreamState>> streams;
    bool streamQuit = false;
    std::vector<float> streamWindow; // the frames of one block of a streamed channel (mixer thread)
    bool initialised = false;
    bool quit = false;
    int blocksOwed = 0;
    // Capture: while set, update renders nothing for the clock and the mix goes to the capture target
    // (blocks asked for by System::readFromMixer) instead of the output.
    bool capturing = false;
    struct Recording
    {
        RecordDriver driver;
        Sound* sound = nullptr; // recording while set
        bool loop = false;
        uint32_t position = 0;
        double owed = 0.0; // fractional frames carried between blocks
        std::vector<float> scratch;
    };
    std::vector<Recording> recorders;
    void Record();
    float* captureTarget = nullptr;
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
    // The frames of a streamed channel from `first` to `last` of the block (lock held).
    void MixStreamInto(Channel& channel, float* block, int first, int last);
    void MixerLoop();
    void FileLoop();
    void StreamLoop();
    // Reads a sound's bytes and decodes them (no lock held): the decoded sub-sounds, or for a stream the
    // sub-sounds' decoders.
    Result OpenBytes(const char* nameOrData, uint32_t mode, const CreateSoundInfo* info,
                     std::vector<DecodedSound>& decoded, std::vector<OpenedDecoder>& streams);
    void FillSound(Sound& sound, std::vector<DecodedSound>& decoded,
                   std::vector<OpenedDecoder>& openedStreams, uint32_t mode);
    void RenderOwed(Lock& lock, int blocks);
    bool WouldCycle(const DSP& output, const DSP& input) const;
    void ReleaseUnit(DSP& unit);
};
} // namespace AudioKit
