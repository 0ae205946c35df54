// Sound instances, their handles and the sound manager's lists.
#include "Modules/Audio/Public/SoundManager.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Modules/Audio/Public/SampleClip.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char kSoundPath[] = "Modules/Audio/Public/SoundManager";
SoundManager* gSoundManager = nullptr;

constexpr const char kInstanceTypeString[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
constexpr const char kChannelTypeString[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
static_assert(sizeof(kInstanceTypeString) - 1 == 88 && sizeof(kChannelTypeString) - 1 == 87);

int ClipInstanceID(const SampleClip* clip)
{
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

bool SameResource(const StreamedResource& a, const StreamedResource& b)
{
    return a.m_Source == b.m_Source && a.m_Offset == b.m_Offset && a.m_Size == b.m_Size;
}
} // namespace

uint32_t SoundUserDataGeneric::SoundInstanceTag()
{
    static const uint32_t tag = CRC32Compute(kInstanceTypeString, sizeof(kInstanceTypeString) - 1);
    return tag;
}

uint32_t SoundUserDataGeneric::ChannelInstanceTag()
{
    static const uint32_t tag = CRC32Compute(kChannelTypeString, sizeof(kChannelTypeString) - 1);
    return tag;
}

void AssertAudioMainThread(const char* function)
{
    if (CurrentThread::IsMainThread())
        return;
    ErrorString(FormatString("Function %s may only be called from main thread!", function).c_str());
    std::abort();
}

SoundManager* GetSoundManagerPtr()
{
    return gSoundManager;
}

void SetSoundManager(SoundManager* manager)
{
    gSoundManager = manager;
}

// ---------------------------------------------------------------------------------------------------
// SoundHandle

SoundHandle::SoundHandle(Instance* instance)
{
    if (instance != nullptr && instance->m_Shared != nullptr)
    {
        m_Shared = instance->m_Shared;
        m_Shared->Retain();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->Retain();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    if (other.m_Shared != nullptr)
        other.m_Shared->Retain();
    Release();
    m_Shared = other.m_Shared;
    return *this;
}

SoundHandle::~SoundHandle()
{
    Release();
}

void SoundHandle::Release()
{
    SoundSharedRecord<Instance>* record = m_Shared;
    m_Shared = nullptr;
    if (record == nullptr)
        return;
    Instance* instance = record->object;
    // The record outlives this release while the instance holds its own reference.
    if (!record->Release() && instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

SoundHandle::Instance* SoundHandle::operator->() const
{
    AssertAudioMainThread("SoundHandleAPI* SoundHandle::operator->() const");
    return Get();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    Instance* instance = Get();
    if (instance == nullptr || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

// ---------------------------------------------------------------------------------------------------
// SoundHandle::Instance

SoundHandle::Instance::Instance(uint32_t mode, SampleClip* clip) : m_Mode(mode), m_Clip(clip)
{
    m_UserData.tag = SoundUserDataGeneric::SoundInstanceTag();
    m_UserData.object = this;
    m_UserData.typeString = kInstanceTypeString;
    m_Shared = new SoundSharedRecord<Instance>();
    m_Shared->object = this;
}

SoundHandle::Instance::~Instance()
{
    StopChannels();
    CutLoose();
    LeaveRing();
    AudioKit::Sound* owned = m_Container != nullptr ? m_Container : m_Sound;
    if (owned != nullptr)
        VELMO_AUDIO_KIT_CALL(kSoundPath, owned->release());
    m_Container = m_Sound = nullptr;
}

void SoundHandle::Instance::StopChannels()
{
    // Stopping a channel may destroy it, which takes it out of these lists.
    while (!m_Channels.empty())
    {
        SoundChannelInstance* channel = m_Channels.back();
        channel->Stop();
        SoundListRemove(m_Channels, channel);
    }
    while (!m_Pending.empty())
    {
        SoundChannelInstance* channel = m_Pending.back();
        channel->Stop();
        SoundListRemove(m_Pending, channel);
    }
}

void SoundHandle::Instance::CutLoose()
{
    SoundSharedRecord<Instance>* record = m_Shared;
    m_Shared = nullptr;
    if (record != nullptr)
    {
        record->object = nullptr;
        record->Release();
    }
}

void SoundHandle::Instance::LeaveRing()
{
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = this;
}

size_t SoundHandle::Instance::GetRingSize() const
{
    size_t n = 1;
    for (const Instance* i = m_Next; i != this; i = i->m_Next)
        ++n;
    return n;
}

SoundHandle::Instance::SubSoundPick SoundHandle::Instance::PickSubSound()
{
    int count = 0;
    if (m_Container->getNumSubSounds(&count) != AudioKit::kOk || count < 1)
        return kSubSoundNone;
    AudioKit::Sound* sub = nullptr;
    const int index = std::max(0, m_SubSoundIndex);
    if (index >= count || m_Container->getSubSound(index, &sub) != AudioKit::kOk)
    {
        ErrorStringObject(
            FormatString("Sub-sound %d requested from a sound with %d sub-sounds", index, count).c_str(),
            ClipInstanceID(m_Clip));
        return kSubSoundMissing;
    }
    m_Sound = sub;
    return kSubSoundPicked;
}

void SoundHandle::Instance::UpdateLoadState()
{
    AudioKit::OpenState state = AudioKit::kOpenStateLoading;
    if (m_LoadState == kLoadStateOpeningSound)
    {
        if (m_Sound == nullptr || m_Sound->getOpenState(&state, nullptr) != AudioKit::kOk)
            return;
        if (state == AudioKit::kOpenStateReady)
        {
            m_Sound->setUserData(&m_UserData);
            m_LoadState = kLoadStateLoaded;
        }
        else if (state == AudioKit::kOpenStateError)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateOpeningContainer)
    {
        if (m_Container == nullptr || m_Container->getOpenState(&state, nullptr) != AudioKit::kOk)
        {
            if (m_Container != nullptr && state == AudioKit::kOpenStateError)
                m_LoadState = kLoadStateFailed;
            return;
        }
        if (state == AudioKit::kOpenStateReady)
        {
            const SubSoundPick pick = PickSubSound();
            if (pick == kSubSoundPicked)
                m_LoadState = kLoadStateOpeningSound;
            else if (pick == kSubSoundMissing)
                m_LoadState = kLoadStateFailed;
            else
            {
                m_Sound = m_Container;
                m_Container = nullptr;
                m_Sound->setUserData(&m_UserData);
                m_LoadState = kLoadStateLoaded;
            }
            // A sub-sound of an opened container is ready with it.
            if (m_LoadState == kLoadStateOpeningSound)
                UpdateLoadState();
        }
        else if (state == AudioKit::kOpenStateError)
            m_LoadState = kLoadStateFailed;
    }
}

uint32_t SoundHandle::Instance::GetLengthPCM() const
{
    uint32_t frames = 0;
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr ||
        !VELMO_AUDIO_KIT_CALL(kSoundPath, m_Sound->getLength(&frames)))
        return 0;
    return frames;
}

float SoundHandle::Instance::GetLengthMS() const
{
    const float frequency = GetFrequency();
    return frequency > 0.0f ? float(double(GetLengthPCM()) * 1000.0 / frequency) : 0.0f;
}

int SoundHandle::Instance::GetNumChannels() const
{
    int channels = 0;
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr ||
        !VELMO_AUDIO_KIT_CALL(kSoundPath, m_Sound->getFormat(&channels, nullptr)))
        return 0;
    return channels;
}

float SoundHandle::Instance::GetFrequency() const
{
    float frequency = 0.0f;
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr ||
        !VELMO_AUDIO_KIT_CALL(kSoundPath, m_Sound->getDefaults(&frequency)))
        return 0.0f;
    return frequency;
}

bool SoundHandle::Instance::GetData(float* out, uint32_t count, uint32_t offset) const
{
    if (m_Sound == nullptr || out == nullptr)
        return false;
    const char* name = m_Clip != nullptr ? m_Clip->GetName() : "[UNLOADED]";
    if ((m_Mode & AudioKit::kModeCreateStream) != 0)
    {
        ErrorStringObject(
            "Cannot get data from streamed samples. If the AudioClip was created via AudioClip.Create and no "
            "PCM "
            "read callback was provided, the 'stream' argument must be false. For a disk-based AudioClip "
            "changing "
            "the load type to DecompressOnLoad on the AudioClip will allow modification of the data.",
            ClipInstanceID(m_Clip));
        return false;
    }
    const uint32_t length = GetLengthPCM();
    const int channels = GetNumChannels();
    if (count > length)
    {
        WarningStringObject(
            FormatString("Data longer than the AudioClip: %s. %i sample(s) copied", name, int(length))
                .c_str(),
            ClipInstanceID(m_Clip));
        count = length;
    }
    float* data = nullptr;
    uint32_t locked = 0;
    if (!VELMO_AUDIO_KIT_CALL(kSoundPath, m_Sound->lock(offset, count, &data, &locked)))
        return false;
    std::copy(data, data + size_t(locked) * size_t(channels), out);
    // A range past the end continues at the sound's start.
    const uint32_t rest = count - locked;
    if (rest > 0)
        std::copy(data - size_t(offset) * size_t(channels),
                  data - size_t(offset) * size_t(channels) + size_t(rest) * size_t(channels),
                  out + size_t(locked) * size_t(channels));
    VELMO_AUDIO_KIT_CALL(kSoundPath, m_Sound->unlock());
    return true;
}

bool SoundHandle::Instance::SetData(const float* in, uint32_t count, uint32_t offset)
{
    if (m_Sound == nullptr || in == nullptr)
        return false;
    const char* name = m_Clip != nullptr ? m_Clip->GetName() : "[UNLOADED]";
    if ((m_Mode & AudioKit::kModeCreateStream) != 0)
    {
        ErrorStringObject(
            "Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create and no "
            "PCM "
            "read callback was provided, the 'stream' argument must be false. For a disk-based AudioClip "
            "changing "
            "the load type to DecompressOnLoad on the AudioClip will allow modification of the data.",
            ClipInstanceID(m_Clip));
        return false;
    }
    if ((m_Flags & kFlagInstancePerChannel) != 0)
    {
        ErrorStringObject("Cannot set data on shared sample", ClipInstanceID(m_Clip));
        return false;
    }
    const uint32_t length = GetLengthPCM();
    const int channels = GetNumChannels();
    if (count > length)
    {
        WarningStringObject(FormatString("Data too long to fit the audioclip: %s. %i sample(s) discarded",
                                         name, int(count - length))
                                .c_str(),
                            ClipInstanceID(m_Clip));
        count = length;
    }
    float* data = nullptr;
    uint32_t locked = 0;
    if (!VELMO_AUDIO_KIT_CALL(kSoundPath, m_Sound->lock(offset, count, &data, &locked)))
        return false;
    // The kit keeps float samples: a value is stored as given, saturated to [-1, 1] (a 1.0 never wraps to
    // the most negative value of an integer sample).
    auto put = [](float v) { return v != v ? 0.0f : std::clamp(v, -1.0f, 1.0f); };
    for (size_t i = 0; i < size_t(locked) * size_t(channels); ++i)
        data[i] = put(in[i]);
    const uint32_t rest = count - locked;
    float* start = data - size_t(offset) * size_t(channels);
    for (size_t i = 0; i < size_t(rest) * size_t(channels); ++i)
        start[i] = put(in[size_t(locked) * size_t(channels) + i]);
    VELMO_AUDIO_KIT_CALL(kSoundPath, m_Sound->unlock());
    return true;
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AssertAudioMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle&, bool)");
    SoundManager* manager = GetSoundManagerPtr();
    if (m_LoadState == kLoadStateFailed || manager == nullptr)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    if ((m_Flags & kFlagInstancePerChannel) != 0 && !m_Channels.empty())
    {
        // The resource opened again for this play, in this instance's ring.
        SoundHandle fresh = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip, true);
        Instance* other = fresh.Get();
        if (other == nullptr)
            return SoundChannel();
        other->m_Previous = this;
        other->m_Next = m_Next;
        m_Next->m_Previous = other;
        m_Next = other;
        if (other->m_LoadState == kLoadStateFailed)
        {
            manager->DisposeSound(other);
            return SoundChannel();
        }
        handle = fresh;
        return other->CreateChannel(handle, paused);
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* instance = channel.Get();
    if (m_LoadState != kLoadStateLoaded)
    {
        m_Pending.push_back(instance);
        m_Channels.push_back(instance);
        return channel;
    }
    AudioKit::Channel* kitChannel = nullptr;
    const AudioKit::Result r = manager->m_System.playSound(m_Sound, nullptr, true, &kitChannel);
    if (r == AudioKit::kOk)
    {
        instance->SetKitChannel(kitChannel);
        m_Channels.push_back(instance);
        return channel;
    }
    if (r == AudioKit::kErrNotReady)
    {
        WarningStringObject(FormatString("Streaming system overload -- deferring playback. Kit error: %s",
                                         AudioKit::ResultText(r))
                                .c_str(),
                            ClipInstanceID(m_Clip));
        m_Pending.push_back(instance);
        m_Channels.push_back(instance);
        return channel;
    }
    if (r == AudioKit::kErrChannelAlloc)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", ClipInstanceID(m_Clip));
    else
        ErrorStringObject(
            FormatString("Sound could not be played. Kit error: %s", AudioKit::ResultText(r)).c_str(),
            ClipInstanceID(m_Clip));
    instance->Stop();
    return SoundChannel();
}

void SoundHandle::Instance::Dispose()
{
    SoundManager* manager = GetSoundManagerPtr();
    SoundHandle keep(this);
    StopChannels();
    CutLoose();
    LeaveRing();
    if (manager != nullptr)
        manager->DisposeSound(this);
    // `keep` points to the cut record: dropping it frees the record only.
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    SoundManager* manager = GetSoundManagerPtr();
    if (manager != nullptr && m_Shared != nullptr && m_Shared->count.load(std::memory_order_acquire) == 1 &&
        (m_LoadState == kLoadStateLoaded || m_LoadState == kLoadStateFailed))
        manager->DisposeSound(this);
}

AudioKit::Result CreateSoundInstance(SoundHandle::Instance** out, const char* nameOrData, uint32_t mode,
                                     SampleClip* clip, uint64_t length, uint64_t offset,
                                     const AudioKit::CreateSoundInfo* info)
{
    if (out == nullptr)
        return AudioKit::kErrInvalidParam;
    *out = nullptr;
    SoundManager* manager = GetSoundManagerPtr();
    if (manager == nullptr)
        return AudioKit::kErrUninitialized;
    AudioKit::CreateSoundInfo own;
    const bool ownInfo = info == nullptr;
    if (ownInfo)
    {
        own.length = length;
        own.fileOffset = offset;
        if ((mode & AudioKit::kModeNonBlocking) == 0)
            own.suggestedType = AudioKit::kSoundTypeSoundBank;
        info = &own;
    }
    auto* instance = new SoundHandle::Instance(mode, clip);
    instance->m_LoadState = (mode & AudioKit::kModeNonBlocking) != 0 ? SoundHandle::kLoadStateOpeningContainer
                                                                     : SoundHandle::kLoadStateOpeningSound;
    AudioKit::Sound* sound = nullptr;
    AudioKit::Result r = manager->GetSystem().createSound(nameOrData, mode, info, &sound);
    if (r == AudioKit::kErrFormat)
    {
        if (ownInfo)
            own.suggestedType = AudioKit::kSoundTypeUnknown;
        r = manager->GetSystem().createSound(nameOrData, mode, info, &sound);
    }
    if (r != AudioKit::kOk)
    {
        const bool fromMemory = (mode & (AudioKit::kModeOpenMemory | AudioKit::kModeOpenUser)) != 0;
        ErrorString(FormatString("Error: Cannot create the kit sound for resource %s, (%s)",
                                 fromMemory || nameOrData == nullptr ? "[memory]" : nameOrData,
                                 AudioKit::ResultText(r))
                        .c_str());
        delete instance;
        return r;
    }
    instance->m_Container = sound;
    *out = instance;
    return AudioKit::kOk;
}

// ---------------------------------------------------------------------------------------------------
// SoundManager

SoundManager::SoundManager(AudioKit::System& system) : m_System(system)
{
    if (gSoundManager == nullptr)
        gSoundManager = this;
}

SoundManager::~SoundManager()
{
    while (!m_Loading.empty())
    {
        const size_t before = m_Loading.size();
        Update();
        m_System.update();
        if (m_Loading.size() == before)
            m_System.waitForOpens();
    }
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Loaded))
        DisposeSound(instance);
    FlushDisposedSounds();
    // Channels left pending on nothing end with the manager.
    while (!m_Channels.empty())
        m_Channels.back()->Stop();
    if (gSoundManager == this)
        gSoundManager = nullptr;
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, uint32_t mode,
                                    uint32_t flags, SampleClip* clip, bool forceNew)
{
    AssertAudioMainThread("SoundHandle SoundManager::GetHandle(...)");
    if (!forceNew)
        for (SoundHandle::Instance* instance : m_Loaded)
            if (SameResource(instance->m_Resource, resource) && instance->m_SubSoundIndex == subSoundIndex &&
                instance->m_Mode == mode && (instance->m_Flags & SoundHandle::kFlagInstancePerChannel) == 0 &&
                !instance->m_Disposed)
                return SoundHandle(instance);
    SoundHandle::Instance* instance = nullptr;
    if (CreateSoundInstance(&instance, resource.m_Source.c_str(), mode, clip, resource.m_Size,
                            resource.m_Offset) != AudioKit::kOk)
        return SoundHandle();
    instance->m_SubSoundIndex = subSoundIndex;
    return IntegrateKitSound(instance, resource, flags, subSoundIndex,
                             SoundHandle::kLoadStateOpeningContainer);
}

SoundHandle SoundManager::IntegrateKitSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                            uint32_t flags, int subSoundIndex,
                                            SoundHandle::LoadState loadState)
{
    instance->m_SubSoundIndex = subSoundIndex;
    if (loadState == SoundHandle::kLoadStateOpeningContainer &&
        (instance->m_Mode & AudioKit::kModeNonBlocking) == 0)
    {
        const SoundHandle::Instance::SubSoundPick pick = instance->PickSubSound();
        if (pick == SoundHandle::Instance::kSubSoundNone)
        {
            instance->m_Sound = instance->m_Container;
            instance->m_Container = nullptr;
        }
        // A missing sub-sound fails the load; the next update disposes the instance.
        loadState = pick == SoundHandle::Instance::kSubSoundMissing ? SoundHandle::kLoadStateFailed
                                                                    : SoundHandle::kLoadStateLoaded;
    }
    instance->m_Flags = flags;
    instance->m_LoadState = loadState;
    instance->m_Resource = resource;
    if (instance->m_Sound != nullptr)
        instance->m_Sound->setUserData(&instance->m_UserData);
    if (loadState == SoundHandle::kLoadStateLoaded)
        m_Loaded.push_back(instance);
    else
        m_Loading.push_back(instance);
    return SoundHandle(instance);
}

AudioKit::Result SoundManager::CreateSoundInternal(const char* nameOrData, uint32_t mode,
                                                   const AudioKit::CreateSoundInfo* info, SoundHandle& handle,
                                                   uint32_t flags, SampleClip* clip)
{
    SoundHandle::Instance* instance = nullptr;
    const AudioKit::Result r = CreateSoundInstance(&instance, nameOrData, mode, clip, 0, 0, info);
    if (r != AudioKit::kOk)
    {
        handle.Release();
        return r;
    }
    instance->m_Sound = instance->m_Container;
    instance->m_Container = nullptr;
    handle = IntegrateKitSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return AudioKit::kOk;
}

bool SoundManager::StartPending(SoundChannelInstance& channel, SoundHandle::Instance& instance)
{
    AudioKit::Channel* kitChannel = nullptr;
    const AudioKit::Result r = m_System.playSound(instance.m_Sound, nullptr, true, &kitChannel);
    if (r == AudioKit::kOk)
    {
        channel.SetKitChannel(kitChannel);
        return true;
    }
    if (r == AudioKit::kErrChannelAlloc)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.",
                            ClipInstanceID(instance.m_Clip));
    else if (r == AudioKit::kErrNotReady)
        WarningStringObject(FormatString("Streaming system overload -- deferring playback. Kit error: %s",
                                         AudioKit::ResultText(r))
                                .c_str(),
                            ClipInstanceID(instance.m_Clip));
    else
        ErrorStringObject(
            FormatString("Sound could not be played. Kit error: %s", AudioKit::ResultText(r)).c_str(),
            ClipInstanceID(instance.m_Clip));
    return false;
}

void SoundManager::UpdateChannels()
{
    for (SoundChannelInstance* channel : std::vector<SoundChannelInstance*>(m_Channels))
        channel->Update();
}

void SoundManager::Update()
{
    AssertAudioMainThread("void SoundManager::Update()");
    UpdateChannels();
    Statistics statistics;
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Loading))
    {
        ++statistics.loadingSeen;
        ++instance->m_LoadUpdates;
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            for (SoundChannelInstance* channel : std::vector<SoundChannelInstance*>(instance->m_Pending))
                if (StartPending(*channel, *instance))
                    SoundListRemove(instance->m_Pending, channel);
            SoundListRemove(m_Loading, instance);
            if (!instance->m_Disposed)
                m_Loaded.push_back(instance);
        }
        else if (instance->m_LoadState == SoundHandle::kLoadStateFailed)
        {
            SoundListRemove(m_Loading, instance);
            DisposeSound(instance);
        }
    }
    statistics.loaded = int(m_Loaded.size());
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Disposed))
    {
        ++statistics.disposedSeen;
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded ||
            instance->m_LoadState == SoundHandle::kLoadStateFailed)
            Destroy(instance);
        else
        {
            ++statistics.disposedLoading;
            instance->UpdateLoadState();
        }
    }
    m_Statistics = statistics;
}

void SoundManager::FlushDisposedSounds()
{
    while (!m_Disposed.empty())
    {
        Update();
        m_System.update();
        // A sound still loading is waited for on the kit's file thread, not by sleeping.
        if (!m_Disposed.empty())
            m_System.waitForOpens();
    }
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    if (instance == nullptr || instance->m_Disposed)
        return;
    SoundListRemove(m_Loaded, instance);
    SoundListRemove(m_Loading, instance);
    instance->m_Disposed = true;
    m_Disposed.push_back(instance);
}

void SoundManager::Unlink(SoundHandle::Instance* instance)
{
    SoundListRemove(m_Loaded, instance);
    SoundListRemove(m_Loading, instance);
    SoundListRemove(m_Disposed, instance);
}

void SoundManager::Destroy(SoundHandle::Instance* instance)
{
    Unlink(instance);
    delete instance;
}

void SoundManager::UnloadClip(SampleClip* clip, const StreamedResource& resource)
{
    std::vector<SoundHandle::Instance*> all(m_Loading);
    all.insert(all.end(), m_Loaded.begin(), m_Loaded.end());
    for (SoundHandle::Instance* instance : all)
        if (instance->m_Clip == clip || (instance->m_Clip == nullptr && !resource.m_Source.empty() &&
                                         SameResource(instance->m_Resource, resource)))
            instance->Dispose();
    FlushDisposedSounds();
}

void SoundManager::ForgetClip(SampleClip* clip)
{
    for (auto* list : {&m_Loading, &m_Loaded, &m_Disposed})
        for (SoundHandle::Instance* instance : *list)
            if (instance->m_Clip == clip)
                instance->m_Clip = nullptr;
}
