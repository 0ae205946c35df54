#pragma once
// Sounds and channels as the engine holds them.
//
// Every kit sound the engine plays is wrapped in a SoundHandle::Instance; owners hold SoundHandles, counted
// references that outlive the instance (they answer null once it is gone). The SoundManager makes the
// instances, shares one between the owners of the same resource, sub-sound and mode, follows non-blocking
// opens until they end, starts the channels asked for while a sound was loading, and destroys instances
// once the kit is done with them.
//
// A SoundChannelInstance is one playback. It keeps every setting made on it in a parameter buffer, so an
// owner can set up a channel before the kit has one (the sound still loading); when the kit channel comes,
// the buffered settings reach it in a fixed order. Owners hold SoundChannels, counted references that
// become empty when the instance ends (stopped, or its kit channel ended inside the kit's update).
//
// Main thread only (each operation checks it and stops the process on a mismatch), except
// CreateSoundInstance, which the loading thread may call. Reference counts change atomically.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>
#include "Platform/Kits/Audio/AudioKit.h"
#include "Runtime/Serialize/StreamedResource.h"

class SampleClip;
class SoundManager;
class SoundChannelInstance;

// The record shared by an object and every reference to it: a count (1 for the object's own reference)
// and the object, null once the object is gone. Freed when the count reaches 0.
template <class T> struct SoundSharedRecord
{
    std::atomic<int> count{1};
    T* object = nullptr;

    void Retain() { count.fetch_add(1, std::memory_order_relaxed); }
    // True when this dropped the last reference (the record is then freed).
    bool Release()
    {
        if (count.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return false;
        delete this;
        return true;
    }
};

// What the kit's user data of a sound or channel points to: a tag for the type (the CRC-32 of the type's
// name), so a kit callback can tell what it got, and the object.
struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* object = nullptr;
    const char* typeString = nullptr;

    static uint32_t SoundInstanceTag();
    static uint32_t ChannelInstanceTag();
};

// Takes an item out of one of the manager's or an instance's lists.
template <class T> void SoundListRemove(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Stops the process when called off the main thread, naming the operation.
void AssertAudioMainThread(const char* function);

class SoundChannel;

class SoundHandle
{
  public:
    class Instance;
    enum LoadState : int
    {
        kLoadStateNone = 0,
        kLoadStateOpeningContainer = 1,
        kLoadStateOpeningSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };
    enum Flags : uint32_t
    {
        // The resource is opened again for every overlapping play (a stream plays on one channel at a time).
        kFlagInstancePerChannel = 1,
    };

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();
    void Release();
    bool IsNull() const { return m_Shared == nullptr || m_Shared->object == nullptr; }
    // A channel of the sound (paused or not); empty for an empty handle, a failed or a disposed sound.
    SoundChannel CreateChannel(bool paused);
    Instance* operator->() const;
    Instance* Get() const { return m_Shared != nullptr ? m_Shared->object : nullptr; }
    bool SameRecord(const SoundHandle& other) const { return m_Shared == other.m_Shared; }

  private:
    SoundSharedRecord<Instance>* m_Shared = nullptr;
};

class SoundHandle::Instance
{
  public:
    Instance(uint32_t mode, SampleClip* clip);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Queries: the load state (0 for a null instance); the others answer 0 unless the sound is loaded.
    LoadState GetLoadState() const { return m_LoadState; }
    uint32_t GetLengthPCM() const;
    float GetLengthMS() const;
    int GetNumChannels() const;
    float GetFrequency() const;
    // Sample frames of the sound as interleaved floats from a frame offset (count frames).
    bool GetData(float* out, uint32_t count, uint32_t offset) const;
    bool SetData(const float* in, uint32_t count, uint32_t offset);

    AudioKit::Sound* GetKitSound() const { return m_Sound; }
    uint32_t GetMode() const { return m_Mode; }
    uint32_t GetFlags() const { return m_Flags; }
    int GetSubSoundIndex() const { return m_SubSoundIndex; }
    const StreamedResource& GetResource() const { return m_Resource; }
    bool IsDisposed() const { return m_Disposed; }
    int GetLoadUpdates() const { return m_LoadUpdates; }
    size_t GetChannelCount() const { return m_Channels.size(); }
    // The instances opened for the same resource because of kFlagInstancePerChannel (itself included).
    size_t GetRingSize() const;

    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void UpdateLoadState();
    void Dispose();
    void ReleaseIfNotReferenced();

  private:
    friend class SoundHandle;
    friend class SoundManager;
    friend class SoundChannelInstance;
    friend AudioKit::Result CreateSoundInstance(Instance** out, const char* nameOrData, uint32_t mode,
                                                SampleClip* clip, uint64_t length, uint64_t offset,
                                                const AudioKit::CreateSoundInfo* info);
    // Takes the sub-sound of the opened container: kSubSoundNone when it has none (the container plays),
    // kSubSoundMissing when the index names none of them (the load fails).
    enum SubSoundPick : int
    {
        kSubSoundPicked = 0,
        kSubSoundNone = 1,
        kSubSoundMissing = 2,
    };
    SubSoundPick PickSubSound();
    void CutLoose();
    void LeaveRing();
    void StopChannels();

    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex = -1;
    std::vector<SoundChannelInstance*> m_Channels;
    AudioKit::Sound* m_Container = nullptr; // the container while its sub-sound is used or still to be picked
    AudioKit::Sound* m_Sound = nullptr;
    LoadState m_LoadState = kLoadStateNone;
    uint32_t m_Mode = 0;
    SampleClip* m_Clip = nullptr; // the owning clip (may be null); cleared when the clip goes
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    std::vector<SoundChannelInstance*> m_Pending;
    Instance* m_Previous = this;
    Instance* m_Next = this;
    int m_LoadUpdates = 0;
    bool m_Disposed = false;
    SoundSharedRecord<Instance>* m_Shared = nullptr;
};

// Makes an instance around a new kit sound without linking it anywhere (the loading thread may call it).
AudioKit::Result CreateSoundInstance(SoundHandle::Instance** out, const char* nameOrData, uint32_t mode,
                                     SampleClip* clip, uint64_t length, uint64_t offset,
                                     const AudioKit::CreateSoundInfo* info = nullptr);

class SoundManager
{
  public:
    explicit SoundManager(AudioKit::System& system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    AudioKit::System& GetSystem() const { return m_System; }

    // A handle to the sound of a resource: a loaded instance of the same resource, sub-sound and mode is
    // shared unless forceNew or kFlagInstancePerChannel.
    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, uint32_t mode, uint32_t flags,
                          SampleClip* clip, bool forceNew = false);
    // A sound made in memory or by callbacks, loaded at once.
    AudioKit::Result CreateSoundInternal(const char* nameOrData, uint32_t mode,
                                         const AudioKit::CreateSoundInfo* info, SoundHandle& handle,
                                         uint32_t flags, SampleClip* clip);
    SoundHandle IntegrateKitSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                  uint32_t flags, int subSoundIndex, SoundHandle::LoadState loadState);

    // Once a frame: buffered channel positions, loads that ended (their waiting channels start), disposed
    // sounds destroyed.
    void Update();
    void UpdateChannels();
    // Blocks until every disposed sound is destroyed (a clip unloading, shutdown).
    void FlushDisposedSounds();
    void DisposeSound(SoundHandle::Instance* instance);
    // Disposes every sound the clip owns, or that no live clip owns and reads the clip's resource.
    void UnloadClip(SampleClip* clip, const StreamedResource& resource);
    // A clip deleted: its sounds forget it.
    void ForgetClip(SampleClip* clip);

    struct Statistics
    {
        int loadingSeen = 0, loaded = 0, disposedSeen = 0, disposedLoading = 0;
    };
    Statistics GetStatistics() const { return m_Statistics; }
    size_t GetLoadingCount() const { return m_Loading.size(); }
    size_t GetLoadedCount() const { return m_Loaded.size(); }
    size_t GetDisposedCount() const { return m_Disposed.size(); }
    size_t GetChannelCount() const { return m_Channels.size(); }

  private:
    friend class SoundHandle::Instance;
    friend class SoundChannelInstance;
    void Unlink(SoundHandle::Instance* instance);
    void Destroy(SoundHandle::Instance* instance);
    // Starts a pending channel on its loaded sound; false when it stays pending.
    bool StartPending(SoundChannelInstance& channel, SoundHandle::Instance& instance);

    AudioKit::System& m_System;
    std::vector<SoundChannelInstance*> m_Channels;
    std::vector<SoundHandle::Instance*> m_Loading;
    std::vector<SoundHandle::Instance*> m_Loaded;
    std::vector<SoundHandle::Instance*> m_Disposed;
    Statistics m_Statistics;
};

// The sound manager of the running audio manager, or null.
SoundManager* GetSoundManagerPtr();
void SetSoundManager(SoundManager* manager);

// ---------------------------------------------------------------------------------------------------
// Channels

class SoundChannel
{
  public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();
    // A new instance playing the handle's sound, not yet attached to a kit channel.
    static SoundChannel Create(const SoundHandle& handle, bool paused);
    bool IsNull() const { return m_Shared == nullptr || m_Shared->object == nullptr; }
    SoundChannelInstance* operator->() const;
    SoundChannelInstance& operator*() const { return *operator->(); }
    SoundChannelInstance* Get() const { return m_Shared != nullptr ? m_Shared->object : nullptr; }

  private:
    SoundSharedRecord<SoundChannelInstance>* m_Shared = nullptr;
};

class SoundChannelInstance
{
  public:
    // Delay types: the end in milliseconds (kept, never sent), the DSP-clock start, end and pause.
    enum DelayType : int
    {
        kDelayEndMs = 0,
        kDelayDSPClockStart = 1,
        kDelayDSPClockEnd = 2,
        kDelayDSPClockPause = 3,
    };
    // Dirty bits of the parameter buffer.
    enum Dirty : uint32_t
    {
        kDirtyPosition = 1u << 0,
        kDirtyVelocity = 1u << 1,
        kDirtyMinMaxDistance = 3u << 6,
        kDirtyPanLevel = 1u << 8,
        kDirtySpread = 1u << 9,
        kDirtyCallback = 1u << 10,
        kDirtyGroup = 1u << 11,
        kDirtyDelayHigh = 1u << 12, // + type
        kDirtyDelayLow = 1u << 16,  // + type
        kDirtyPan = 1u << 20,
        kDirtyPositionPCM = 1u << 21,
        kDirtyPriority = 1u << 22,
        kDirtyReverb = 1u << 23,
        kDirtyMute = 1u << 24,
        kDirtyLoop = 1u << 25,
        kDirtyAny = 1u << 26,
    };
    struct ParameterBuffer
    {
        AudioKit::Vector position, velocity;
        float minDistance = 0.0f, maxDistance = 0.0f;
        float panLevel = 0.0f;
        float spread = 0.0f;
        AudioKit::ChannelCallback callback;
        AudioKit::ChannelGroup* group = nullptr;
        uint32_t delayHigh[4] = {};
        uint32_t delayLow[4] = {};
        float pan = 0.0f;
        uint32_t positionPCM = 0;
        int priority = 0;
        float reverbMix = 0.0f;
        bool mute = false;
        bool loop = false;
        uint32_t dirty = 0;

        // Sends the buffered values to the kit channel in the fixed order, clearing their bits.
        void Apply(AudioKit::Channel& channel);
    };

    SoundChannelInstance(const SoundHandle& handle, bool paused);
    ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetKitChannel(AudioKit::Channel* channel);
    AudioKit::Channel* GetKitChannel() const { return m_KitChannel; }
    void ApplyBufferedParameters();
    const ParameterBuffer& GetBuffer() const { return m_Buffer; }

    AudioKit::Result set3DAttributes(const AudioKit::Vector* position, const AudioKit::Vector* velocity);
    AudioKit::Result set3DMinMaxDistance(float minDistance, float maxDistance);
    AudioKit::Result set3DPanLevel(float level);
    AudioKit::Result set3DSpread(float angle);
    AudioKit::Result setChannelGroup(AudioKit::ChannelGroup* group);
    AudioKit::Result setDelay(DelayType type, uint32_t high, uint32_t low);
    AudioKit::Result setMute(bool mute);
    AudioKit::Result setPan(float pan);
    AudioKit::Result setPriority(int priority);
    AudioKit::Result setReverbMix(float mix);
    AudioKit::Result setCallback(AudioKit::ChannelCallback callback);
    AudioKit::Result SetPositionPCM(uint32_t samples);
    AudioKit::Result SetLoop(bool loop);

    AudioKit::Result getDelay(DelayType type, uint32_t* high, uint32_t* low) const;
    AudioKit::Result isPlaying(bool* playing) const;
    AudioKit::Result isVirtual(bool* isVirtual) const;
    AudioKit::Result GetPositionPCM(uint32_t* samples) const;

    // Owners change these and call the matching update.
    float m_Volume = 1.0f;
    float m_VolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_DistanceAttenuation = 1.0f;
    bool m_Paused = false;
    uint32_t m_ChannelFlags = 0; // bit 0: the volume scale applies (one-shots)
    float GetBaseFrequency() const { return m_BaseFrequency; }

    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    // Stops the kit channel (the end callback then destroys the instance) or, without one, destroys it now.
    void Stop();
    // Each sound-manager update: a position the kit could not take yet is tried again.
    void Update();

  private:
    friend class SoundHandle::Instance;
    friend class SoundManager;
    friend class SoundChannel;
    AudioKit::Result Store(uint32_t bits);
    static void OnChannelEnd(AudioKit::Channel* channel);

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    AudioKit::Channel* m_KitChannel = nullptr;
    SoundHandle m_Sound;
    float m_BaseFrequency = 1.0f;
    SoundSharedRecord<SoundChannelInstance>* m_Shared = nullptr;
};
