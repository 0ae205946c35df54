#pragma once
// The audio kit: the software mixer that plays all sound of the engine, behind names of our own.
//
// Objects: one System (the mixer, its clock, its output), Sounds (decoded sample data), Channels (one
// voice of a sound), ChannelGroups (a tree of submixes ending in the master group), DSP units (a graph
// whose inputs are summed by each connection's mix level) and DSPConnections.
//
// The arithmetic of the mix (resampling, panning, 3D, groups, units, clock) is fixed by
// docs/audio-mixing.md; the tests compare the kit with an independent reference written from that page.
//
// Streams: a sound created with kModeCreateStream keeps its decoder; the stream thread decodes it ahead into
// a ring that the mixer reads. One channel plays a stream at a time (playing it again restarts it). A
// device-less output waits for the stream thread, so streamed and sample sounds mix to the same samples; a
// device's mix plays silence where a stream fell behind.
//
// Threads: the mixer thread renders blocks of kBlockFrames frames. Every call of the other objects takes
// the system's lock, which the mixer thread holds for the whole of a block, so a call reaches the mixer
// at a block boundary. The channel-end and rolloff callbacks run only inside System::update on the
// calling (main) thread; custom unit read callbacks run on the mixer thread.
//
// Outputs: a device-less output (the null output, which keeps its samples as the memory sink, or a WAV
// file) is rendered at each update by exactly the blocks that the system's clock source says are owed,
// so a run on a virtual clock gives the same samples every time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AudioKit
{
// Result codes. 0 is success; the texts are ResultText's.
enum Result : int
{
    kOk = 0,
    kErrChannelAlloc = 10,
    kErrDspConnection = 14,
    kErrDspNotFound = 16,
    kErrFileBad = 19,
    kErrFileEof = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,
    kErrInitialization = 31,
    kErrInitialized = 32,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrInvalidPosition = 38,
    kErrMemory = 43,
    kErrNeeds3D = 46,
    kErrNotReady = 54,
    kErrSubsounds = 72,
    kErrUninitialized = 74,
    kErrUnsupported = 77,
    kErrCircularRouting = 90,
};
inline constexpr int kResultCount = 96;
// The text of a result code; "Unknown error." for codes outside 0..95.
const char* ResultText(int result);

// Mode bits of sounds and channels.
enum Mode : uint32_t
{
    kModeDefault = 0x0,
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeAccurateTime = 0x8000,
    kModeNonBlocking = 0x10000,
    kModeIgnoreTags = 0x2000000,
};

// Sound containers a sound can be opened from.
enum SoundType : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeSoundBank = 8,
    kSoundTypeWav = 20,
};

// Fixed output format of this mixer.
inline constexpr int kOutputRate = 48000;
inline constexpr int kOutputChannels = 2;
inline constexpr int kBlockFrames = 1024;

struct Vector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;
struct SystemState;
struct StreamState;

// The properties of a reverb (levels in millibels). The mixer uses the room level and the decay time; the
// other members are kept for those who ask.
struct ReverbProperties
{
    int instance = 0;
    int environment = -1;
    float environmentDiffusion = 1.0f;
    int room = -10000;
    int roomHF = -10000;
    int roomLF = 0;
    float decayTime = 1.0f;
    float decayHFRatio = 1.0f;
    float decayLFRatio = 1.0f;
    int reflections = -2602;
    float reflectionsDelay = 0.007f;
    int reverb = 200;
    float reverbDelay = 0.011f;
    float modulationTime = 0.25f;
    float modulationDepth = 0.0f;
    float hfReference = 5000.0f;
    float lfReference = 250.0f;
    float diffusion = 0.0f;
    float density = 0.0f;
    unsigned flags = 831;
};
static_assert(sizeof(ReverbProperties) == 80, "twenty four-byte members");

// Where the mixed blocks go (interleaved stereo float, kBlockFrames frames per call, on the mixer thread).
// A record driver: an input device whose samples (mono, at the rate of the sound recorded into) the
// mixer thread asks for once per block while it records. Headless there are none; tests add their own.
struct RecordDriver
{
    std::string name;
    uint8_t guid[16] = {};
    // Sample formats the device offers: 0x8 8-bit, 0x10 16-bit, 0x20 24-bit, 0x40 32-bit, 0x80 float.
    uint32_t caps = 0x10;
    int minFrequency = 8000;
    int maxFrequency = 48000;
    std::function<void(float* mono, int frames)> produce;
};

class Output
{
  public:
    virtual ~Output() = default;
    // True when a device paces the mix; false when update renders the blocks owed by the clock source.
    virtual bool HasDevice() const { return false; }
    virtual bool Start() { return true; }
    virtual void Write(const float* interleaved, int frames) = 0;
    virtual void Stop() {}
    // A device output is given, before Start, the call that mixes the next block into a buffer
    // (kBlockFrames frames, interleaved); its device thread calls it.
    virtual void SetPull(std::function<void(float* interleaved, int frames)> pull) { (void)pull; }
};

// A sound device through SDL2 (48 kHz stereo float, one block per device callback). The device is named by
// one of the names DeviceNames lists; an empty name is the system's default device.
class SdlDeviceOutput final : public Output
{
  public:
    explicit SdlDeviceOutput(std::string deviceName) : m_DeviceName(std::move(deviceName)) {}
    ~SdlDeviceOutput() override;
    bool HasDevice() const override { return true; }
    bool Start() override;
    void Write(const float*, int) override {}
    void Stop() override;
    void SetPull(std::function<void(float* interleaved, int frames)> pull) override
    {
        m_Pull = std::move(pull);
    }
    // The playback devices present (empty without a sound system).
    static std::vector<std::string> DeviceNames();
    // A stable id of a device: the 32-bit FNV-1a hash of its name.
    static uint32_t DeviceId(const std::string& name);
    // Device callbacks served so far.
    uint64_t BlocksPulled() const;

  private:
    static void Callback(void* self, uint8_t* stream, int bytes);
    std::string m_DeviceName;
    std::function<void(float* interleaved, int frames)> m_Pull;
    uint32_t m_Device = 0;
    bool m_SubsystemStarted = false;
    std::atomic<uint64_t> m_Blocks{0};
};

// The headless default: keeps the samples written (the memory sink) up to a cap, counting those dropped.
class MemorySinkOutput final : public Output
{
  public:
    // At most a minute by default (23 MB): a long headless run does not grow without bound.
    explicit MemorySinkOutput(size_t maxFrames = size_t(kOutputRate) * 60) : m_MaxFrames(maxFrames) {}
    void Write(const float* interleaved, int frames) override;
    // The samples written so far (interleaved stereo); read only while the system does not render.
    const std::vector<float>& Samples() const { return m_Samples; }
    size_t DroppedFrames() const { return m_Dropped; }

  private:
    size_t m_MaxFrames;
    size_t m_Dropped = 0;
    std::vector<float> m_Samples;
};

// A 16-bit PCM WAV file of the mix, its sizes written when the output stops.
class WavFileOutput final : public Output
{
  public:
    explicit WavFileOutput(std::string path) : m_Path(std::move(path)) {}
    ~WavFileOutput() override;
    bool Start() override;
    void Write(const float* interleaved, int frames) override;
    void Stop() override;
    const std::string& Path() const { return m_Path; }

  private:
    std::string m_Path;
    std::FILE* m_File = nullptr;
    uint32_t m_DataBytes = 0;
};

// One sample of the float mix as a 16-bit PCM value: clamped to [-1, 1], times 32767, rounded to nearest.
int16_t FloatToPcm16(float value);

// Extended information for createSound.
struct CreateSoundInfo
{
    uint64_t length = 0;     // bytes to read; 0 = to the end of the file or memory block
    uint64_t fileOffset = 0; // where the sound's bytes start in the file
    SoundType suggestedType = kSoundTypeUnknown;
    // Open user-supplied data (kModeOpenUser): PCM float samples produced on demand.
    int channels = 0;
    int defaultFrequency = 0;
    uint32_t lengthFrames = 0;
    std::function<void(float* interleaved, uint32_t frames)> pcmRead;
    // A non-blocking open's completion, called inside System::update on the calling thread.
    std::function<void(Sound* sound, Result result)> onOpened;
};

// The engine's file hooks: the kit reads every file through them when they are set.
struct FileHooks
{
    std::function<bool(const std::string& path, std::vector<uint8_t>& bytes, uint64_t offset,
                       uint64_t length)>
        read;
};

enum OpenState : int
{
    kOpenStateReady = 0,
    kOpenStateLoading = 1,
    kOpenStateError = 2,
};

class Sound
{
  public:
    Result release();
    // A sound opened with kModeNonBlocking is loading until the file thread has read and decoded it; the
    // result tells why an open failed.
    Result getOpenState(OpenState* state, Result* openResult) const;
    Result getLength(uint32_t* frames) const;
    Result getFormat(int* channels, int* frequency) const;
    Result getDefaults(float* frequency) const;
    Result getNumSubSounds(int* count) const;
    Result getSubSound(int index, Sound** sub);
    Result setLoopPoints(uint32_t startFrame, uint32_t endFrame);
    Result getLoopPoints(uint32_t* startFrame, uint32_t* endFrame) const;
    Result getMode(uint32_t* mode) const;
    Result setMode(uint32_t mode);
    // Direct access to the decoded samples (float, interleaved) from a frame offset; refused for streams.
    Result lock(uint32_t offsetFrames, uint32_t frames, float** data, uint32_t* lockedFrames);
    Result unlock();
    void setUserData(void* data) { m_UserData = data; }
    void* getUserData() const { return m_UserData; }

  private:
    friend class System;
    friend class Channel;
    friend class ChannelGroup;
    friend class DSP;
    friend class DSPConnection;
    friend struct SystemState;
    Sound() = default;
    SystemState* m_System = nullptr;
    Sound* m_Parent = nullptr;
    std::vector<std::unique_ptr<Sound>> m_SubSounds;
    std::vector<float> m_Samples;
    int m_Channels = 1;
    int m_Frequency = kOutputRate;
    uint32_t m_Frames = 0;
    uint32_t m_LoopStart = 0;
    uint32_t m_LoopEnd = 0;
    uint32_t m_Mode = 0;
    void* m_UserData = nullptr;
    bool m_Released = false;
    OpenState m_OpenState = kOpenStateReady;
    Result m_OpenResult = kOk;
    std::shared_ptr<StreamState> m_Stream; // a streamed sound's decoder and ring; null for samples
};

class DSPConnection
{
  public:
    Result setMix(float mix);
    Result getMix(float* mix) const;
    DSP* getInput() const { return m_Input; }
    DSP* getOutput() const { return m_Output; }

  private:
    friend class System;
    friend class Sound;
    friend class Channel;
    friend class ChannelGroup;
    friend class DSP;
    friend struct SystemState;
    DSPConnection() = default;
    DSP* m_Input = nullptr;
    DSP* m_Output = nullptr;
    float m_Mix = 1.0f;
};

enum class DSPType : int
{
    Unknown = 0,
    Mixer,
    LowPass,
    HighPass,
    Echo,
    Distortion,
    Chorus,
    SfxReverb,
    Custom,
};

// Parameters of the built-in units (index passed to DSP::setParameter).
namespace DSPParam
{
enum : int
{
    kCutoff = 0,    // low/high-pass: Hz
    kResonance = 1, // low/high-pass: Q
    kEchoDelay = 0, // echo: ms
    kEchoDecay = 1, // echo: feedback 0..1
    kEchoDry = 3,
    kEchoWet = 4,
    kDistortionLevel = 0, // 0..1
    kChorusDry = 0,       // 0..1
    kChorusWet1 = 1,      // 0..1, the tap at phase 0
    kChorusWet2 = 2,      // 0..1, the tap a quarter period later
    kChorusWet3 = 3,      // 0..1, the tap half a period later
    kChorusDelay = 4,     // ms, 0.1..100
    kChorusRate = 5,      // Hz, 0..20
    kChorusDepth = 6,     // 0..1
    kReverbDryLevel = 0,  // mB, -10000..0
    kReverbRoom = 1,      // mB, -10000..0
    kReverbRoomHF = 2,    // mB, -10000..0
    kReverbDecayTime = 3, // s, 0.1..20
    kReverbDecayHFRatio = 4,
    kReverbReflectionsLevel = 5,
    kReverbReflectionsDelay = 6,
    kReverbLevel = 7, // mB, -10000..2000
    kReverbDelay = 8,
    kReverbDiffusion = 9,
    kReverbDensity = 10,
    kReverbHFReference = 11,
    kReverbRoomLF = 12,
    kReverbLFReference = 13,
};
}

// A custom unit's read callback: `in` holds the summed inputs, `out` receives the result (both interleaved,
// `frames` × `channels`). Runs on the mixer thread.
using DSPReadCallback = std::function<void(const float* in, float* out, int frames, int channels)>;

class DSP
{
  public:
    Result release();
    // Adds `input` as an input of this unit; refuses an input that would make a cycle.
    Result addInput(DSP* input, DSPConnection** connection = nullptr);
    Result disconnectFrom(DSP* input);
    // Removes the unit from the chain it was inserted into, joining its inputs to its outputs.
    Result remove();
    Result getNumInputs(int* count) const;
    Result getInput(int index, DSP** input, DSPConnection** connection) const;
    // The unit's index-th output and the connection that carries this unit into it.
    Result getOutput(int index, DSP** output, DSPConnection** connection) const;
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass) const;
    Result setActive(bool active);
    Result getActive(bool* active) const;
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value) const;
    DSPType getType() const { return m_Type; }
    void setUserData(void* data) { m_UserData = data; }
    void* getUserData() const { return m_UserData; }

  private:
    friend class System;
    friend class Sound;
    friend class Channel;
    friend class ChannelGroup;
    friend class DSPConnection;
    friend struct SystemState;
    DSP() = default;
    SystemState* m_System = nullptr;
    DSPType m_Type = DSPType::Mixer;
    std::vector<std::unique_ptr<DSPConnection>> m_Inputs;
    std::vector<DSP*> m_Outputs;
    ChannelGroup* m_SumOfGroup = nullptr; // the summing unit at the bottom of a group's chain
    ChannelGroup* m_FaderOf = nullptr;    // the unit that applies a group's volume and mute
    bool m_Bypass = false;
    bool m_Active = true;
    bool m_Released = false;
    float m_Params[16] = {};
    DSPReadCallback m_Read;
    void* m_UserData = nullptr;
    // Mixer-thread state.
    uint64_t m_RenderedBlock = UINT64_MAX;
    std::vector<float> m_Buffer;
    std::vector<float> m_State; // filter memories, delay lines
    size_t m_StatePos = 0;
};

class ChannelGroup
{
  public:
    Result release();
    Result addGroup(ChannelGroup* child);
    Result getParentGroup(ChannelGroup** parent) const;
    Result getName(std::string* name) const;
    // Inserts `unit` at the top of the group's chain (its output now passes through the unit before the
    // group's fader).
    Result addDSP(DSP* unit);
    Result getDSPHead(DSP** head) const;
    Result setVolume(float volume);
    Result getVolume(float* volume) const;
    Result setPitch(float pitch);
    Result getPitch(float* pitch) const;
    Result setMute(bool mute);
    Result getMute(bool* mute) const;
    Result setAudibilityFactor(float factor);
    // A paused group's channels (and those of its subgroups) neither sound nor move.
    Result setPaused(bool paused);
    Result getPaused(bool* paused) const;
    Result stop();
    // Whether a channel that has not ended plays in this group or any group below it.
    Result isAnyChannelPlaying(bool* playing) const;
    // The last `count` frames of one channel (0 left, 1 right) of the group's output, oldest first.
    Result getWaveData(float* out, int count, int channelOffset) const;
    // Magnitudes of the last `count` frames (a power of two, 64..8192) under a window type 0..5
    // (rectangle, triangle, Hamming, Hann, Blackman, Blackman-Harris); other windows are refused.
    Result getSpectrum(float* out, int count, int channelOffset, int window) const;
    void setUserData(void* data) { m_UserData = data; }
    void* getUserData() const { return m_UserData; }

  private:
    friend class System;
    friend class Sound;
    friend class Channel;
    friend class DSP;
    friend class DSPConnection;
    friend struct SystemState;
    ChannelGroup() = default;
    SystemState* m_System = nullptr;
    std::string m_Name;
    ChannelGroup* m_Parent = nullptr;
    std::vector<ChannelGroup*> m_Children;
    DSP* m_Sum = nullptr;   // sums the group's channels and child groups
    DSP* m_Fader = nullptr; // applies volume and mute; the group's head
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    float m_Audibility = 1.0f;
    bool m_Mute = false;
    bool m_Paused = false;
    bool m_Released = false;
    void* m_UserData = nullptr;
    std::vector<Channel*> m_BlockChannels; // the live channels routed here, gathered before each block
    std::vector<float> m_History;          // ring of the head's last output (interleaved stereo)
    size_t m_HistoryPos = 0;
};

// A 3D reverb: a sphere of full effect (inside the minimum distance) fading to none at the maximum distance;
// the mixer blends the active reverbs by the listener's position (docs/audio-mixing.md).
class Reverb
{
  public:
    Result release();
    Result set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    Result setProperties(const ReverbProperties& properties);
    Result getProperties(ReverbProperties* properties) const;
    Result setActive(bool active);
    Result getActive(bool* active) const;

  private:
    friend class System;
    friend struct SystemState;
    Reverb() = default;
    SystemState* m_System = nullptr;
    Vector m_Position;
    float m_MinDistance = 0.0f, m_MaxDistance = 0.0f;
    ReverbProperties m_Properties;
    bool m_Active = true;
    bool m_Released = false;
};

using ChannelCallback = std::function<void(Channel* channel)>;

class Channel
{
  public:
    Result stop();
    Result isPlaying(bool* playing) const;
    Result isVirtual(bool* isVirtual) const;
    Result setPaused(bool paused);
    Result getPaused(bool* paused) const;
    Result setVolume(float volume);
    Result getVolume(float* volume) const;
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency) const;
    Result setMute(bool mute);
    Result setPan(float pan);
    Result setPriority(int priority);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group) const;
    // Start and end on the DSP clock (output frames); 0 = none. With stopChannels the end stops the
    // channel, else it pauses it.
    Result setDelay(uint64_t startClock, uint64_t endClock, bool stopChannels);
    Result getDelay(uint64_t* startClock, uint64_t* endClock) const;
    Result setPosition(uint32_t frame);
    Result getPosition(uint32_t* frame) const;
    Result setMode(uint32_t mode);
    Result getMode(uint32_t* mode) const;
    Result setLoopCount(int count);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result set3DPanLevel(float level);
    Result set3DSpread(float degrees);
    // The share of the channel's output sent to the reverb unit, 0..1.1.
    Result setReverbMix(float mix);
    Result setCallback(ChannelCallback onEnd);
    Result getSound(Sound** sound) const;
    void setUserData(void* data) { m_UserData = data; }
    void* getUserData() const { return m_UserData; }
    // The distance attenuation in use (the rolloff callback's last answer, or the built-in curve).
    Result getAttenuation(float* attenuation) const;

  private:
    friend class System;
    friend class Sound;
    friend class ChannelGroup;
    friend class DSP;
    friend class DSPConnection;
    friend struct SystemState;
    Channel() = default;
    SystemState* m_System = nullptr;
    Sound* m_Sound = nullptr;
    ChannelGroup* m_Group = nullptr;
    uint64_t m_Index = 0; // creation order
    uint64_t m_Phase = 0; // 32.32 frames
    float m_Volume = 1.0f;
    float m_Frequency = 0.0f;
    float m_Pan = 0.0f;
    float m_PanLevel = 1.0f;
    float m_Spread = 0.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 10000.0f;
    float m_Attenuation = 1.0f;
    float m_ReverbMix = 1.0f;
    int m_Priority = 128;
    int m_LoopCount = -1;
    uint32_t m_Mode = 0;
    Vector m_Position;
    Vector m_Velocity;
    uint64_t m_StartClock = 0;
    uint64_t m_EndClock = 0;
    bool m_StopAtEnd = true;
    bool m_Paused = false;
    bool m_Mute = false;
    bool m_Virtual = false;
    float m_BlockGainLeft = 0.0f, m_BlockGainRight = 0.0f; // gains of the block being mixed
    bool m_Ended = false;                                  // set by the mixer; the callback is owed
    bool m_Finished = false; // callback delivered or stopped: the handle is dead
    ChannelCallback m_OnEnd;
    void* m_UserData = nullptr;
};

// Rolloff callback: the attenuation of a 3D channel at a distance from the listener (main thread, inside
// update).
using RolloffCallback = std::function<float(Channel* channel, float distance)>;

class System
{
  public:
    System();
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Before init: the output (default: a memory sink), the real voice count and the file hooks.
    Result setOutput(std::unique_ptr<Output> output);
    // Capture: the output is set aside (update renders nothing for the clock, nothing reaches the output)
    // and the caller pulls the mix with readFromMixer, `blocks` blocks of kBlockFrames interleaved frames
    // into the buffer (refused while not capturing).
    Result setCapture(bool capture);
    // Record drivers and recording into a mono user sound (from its start, wrapping when looping, else
    // stopping at its end).
    Result addRecordDriver(RecordDriver driver);
    Result getRecordNumDrivers(int* count) const;
    Result getRecordDriverInfo(int index, std::string* name, uint8_t guid[16]) const;
    Result getRecordDriverCaps(int index, uint32_t* caps, int* minFrequency, int* maxFrequency) const;
    Result recordStart(int index, Sound* sound, bool loop);
    Result recordStop(int index);
    Result isRecording(int index, bool* recording) const;
    Result getRecordPosition(int index, uint32_t* position) const;
    bool isCapturing() const;
    Result readFromMixer(float* interleaved, int blocks);
    Output* getOutput() const;
    Result setSoftwareChannels(int realVoices);
    Result setFileHooks(FileHooks hooks);
    // The engine clock in seconds that device-less outputs follow.
    Result setClockSource(std::function<double()> seconds);
    Result init(int maxChannels);
    // Callbacks, rolloff and the rendering of the blocks owed to a device-less output.
    Result update();
    Result close();

    Result createSound(const char* nameOrData, uint32_t mode, const CreateSoundInfo* info, Sound** sound);
    Result playSound(Sound* sound, ChannelGroup* group, bool paused, Channel** channel);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result getMasterChannelGroup(ChannelGroup** group);
    Result createDSPByType(DSPType type, DSP** unit);
    Result createDSP(DSPReadCallback read, DSP** unit);
    Result getDSPClock(uint32_t* high, uint32_t* low) const;
    uint64_t getDSPClock64() const;
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                   const Vector* forward, const Vector* up);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result getChannelsPlaying(int* playing) const;
    Result createReverb(Reverb** reverb);
    // The unit that the reverb send plays through (an SFX reverb whose input is the sum of every channel's
    // output times its reverb mix; its output joins the master group below its fader).
    Result getReverbUnit(DSP** unit) const;
    // Renders `blocks` blocks at once on the mixer thread (tests and device-less runs without a clock).
    Result renderBlocks(int blocks);
    // Waits until the file thread has finished every non-blocking open asked for so far.
    Result waitForOpens();

  private:
    std::unique_ptr<SystemState> m_State;
};
} // namespace AudioKit
