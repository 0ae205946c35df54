// Channel instances: the parameter buffer, attaching to a kit channel, and the end of a playback.
#include <algorithm>
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Modules/Audio/Public/SoundManager.h"

namespace
{
constexpr const char kChannelPath[] = "Modules/Audio/Public/SoundChannel";

uint64_t Join(uint32_t high, uint32_t low)
{
    return uint64_t(high) << 32 | low;
}

// The channel's mode with its loop bits replaced (its 2D/3D bits kept).
uint32_t LoopMode(const AudioKit::Channel& channel, bool loop)
{
    uint32_t mode = 0;
    channel.getMode(&mode);
    mode &= ~uint32_t(AudioKit::kModeLoopOff | AudioKit::kModeLoopNormal);
    return mode | (loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// SoundChannel

SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
    if (instance != nullptr && instance->m_Shared != nullptr)
    {
        m_Shared = instance->m_Shared;
        m_Shared->Retain();
    }
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->Retain();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    if (other.m_Shared != nullptr)
        other.m_Shared->Retain();
    if (m_Shared != nullptr)
        m_Shared->Release();
    m_Shared = other.m_Shared;
    return *this;
}

SoundChannel::~SoundChannel()
{
    if (m_Shared != nullptr)
        m_Shared->Release();
}

SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    return SoundChannel(new SoundChannelInstance(handle, paused));
}

SoundChannelInstance* SoundChannel::operator->() const
{
    AssertAudioMainThread("SoundChannelInstance* SoundChannel::operator->() const");
    return Get();
}

// ---------------------------------------------------------------------------------------------------
// SoundChannelInstance

SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused) : m_Sound(handle)
{
    m_Paused = paused;
    m_UserData.tag = SoundUserDataGeneric::ChannelInstanceTag();
    m_UserData.object = this;
    m_Shared = new SoundSharedRecord<SoundChannelInstance>();
    m_Shared->object = this;
    if (SoundManager* manager = GetSoundManagerPtr())
        manager->m_Channels.push_back(this);
}

SoundChannelInstance::~SoundChannelInstance()
{
    AssertAudioMainThread("SoundChannelInstance::~SoundChannelInstance()");
    if (SoundHandle::Instance* sound = m_Sound.Get())
    {
        SoundListRemove(sound->m_Channels, this);
        SoundListRemove(sound->m_Pending, this);
    }
    if (SoundManager* manager = GetSoundManagerPtr())
        SoundListRemove(manager->m_Channels, this);
    if (m_KitChannel != nullptr)
        m_KitChannel->setUserData(nullptr);
    SoundSharedRecord<SoundChannelInstance>* record = m_Shared;
    m_Shared = nullptr;
    record->object = nullptr;
    record->Release();
    // Dropping the sound handle may dispose the sound (its last reference).
    m_Sound.Release();
}

AudioKit::Result SoundChannelInstance::Store(uint32_t bits)
{
    if (m_KitChannel == nullptr)
    {
        m_Buffer.dirty |= bits | kDirtyAny;
        return AudioKit::kOk;
    }
    m_Buffer.dirty &= ~bits;
    return AudioKit::kOk;
}

#define VELMO_CHANNEL_SET(bits, call)                                                                        \
    do                                                                                                       \
    {                                                                                                        \
        Store(bits);                                                                                         \
        if (m_KitChannel == nullptr)                                                                         \
            return AudioKit::kOk;                                                                            \
        const AudioKit::Result result_ = (call);                                                             \
        CheckAudioKitResult(result_, kChannelPath, __LINE__, #call);                                         \
        return result_;                                                                                      \
    } while (false)

AudioKit::Result SoundChannelInstance::set3DAttributes(const AudioKit::Vector* position,
                                                       const AudioKit::Vector* velocity)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::set3DAttributes(...)");
    uint32_t bits = 0;
    if (position != nullptr)
    {
        m_Buffer.position = *position;
        bits |= kDirtyPosition;
    }
    if (velocity != nullptr)
    {
        m_Buffer.velocity = *velocity;
        bits |= kDirtyVelocity;
    }
    VELMO_CHANNEL_SET(bits, m_KitChannel->set3DAttributes(position, velocity));
}

AudioKit::Result SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDistance = minDistance;
    m_Buffer.maxDistance = maxDistance;
    // The kit gets a minimum of at least 0 and a maximum of at least the minimum; the buffer keeps the
    // caller's values.
    const float kitMin = minDistance > 0.0f ? minDistance : 0.0f;
    const float kitMax = std::max(kitMin, maxDistance);
    VELMO_CHANNEL_SET(kDirtyMinMaxDistance, m_KitChannel->set3DMinMaxDistance(kitMin, kitMax));
}

AudioKit::Result SoundChannelInstance::set3DPanLevel(float level)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panLevel = level;
    VELMO_CHANNEL_SET(kDirtyPanLevel, m_KitChannel->set3DPanLevel(std::clamp(level, 0.0f, 1.0f)));
}

AudioKit::Result SoundChannelInstance::set3DSpread(float angle)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = angle;
    VELMO_CHANNEL_SET(kDirtySpread, m_KitChannel->set3DSpread(std::clamp(angle, 0.0f, 360.0f)));
}

AudioKit::Result SoundChannelInstance::setChannelGroup(AudioKit::ChannelGroup* group)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::setChannelGroup(AudioKit::ChannelGroup*)");
    m_Buffer.group = group;
    VELMO_CHANNEL_SET(kDirtyGroup, m_KitChannel->setChannelGroup(group));
}

AudioKit::Result SoundChannelInstance::setDelay(DelayType type, uint32_t high, uint32_t low)
{
    AssertAudioMainThread(
        "AudioKit::Result SoundChannelInstance::setDelay(DelayType, unsigned int, unsigned int)");
    if (type < kDelayEndMs || type > kDelayDSPClockPause)
        return AudioKit::kErrInvalidParam;
    m_Buffer.delayHigh[type] = high;
    m_Buffer.delayLow[type] = low;
    const uint32_t bits = (kDirtyDelayHigh << type) | (kDirtyDelayLow << type);
    if (type == kDelayEndMs)
    {
        Store(bits);
        return AudioKit::kOk;
    }
    uint64_t start = 0, end = 0;
    if (m_KitChannel != nullptr)
        m_KitChannel->getDelay(&start, &end);
    const uint64_t clock = Join(high, low);
    VELMO_CHANNEL_SET(bits, type == kDelayDSPClockStart
                                ? m_KitChannel->setDelay(clock, end, true)
                                : m_KitChannel->setDelay(start, clock, type == kDelayDSPClockEnd));
}

AudioKit::Result SoundChannelInstance::setMute(bool mute)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    VELMO_CHANNEL_SET(kDirtyMute, m_KitChannel->setMute(mute));
}

AudioKit::Result SoundChannelInstance::setPan(float pan)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    VELMO_CHANNEL_SET(kDirtyPan, m_KitChannel->setPan(pan));
}

AudioKit::Result SoundChannelInstance::setPriority(int priority)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    VELMO_CHANNEL_SET(kDirtyPriority, m_KitChannel->setPriority(priority));
}

AudioKit::Result SoundChannelInstance::setReverbMix(float mix)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::setReverbProperties(...)");
    m_Buffer.reverbMix = mix;
    VELMO_CHANNEL_SET(kDirtyReverb, m_KitChannel->setReverbMix(mix));
}

AudioKit::Result SoundChannelInstance::setCallback(AudioKit::ChannelCallback callback)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::setCallback(AudioKit::ChannelCallback)");
    m_Buffer.callback = std::move(callback);
    // The kit's end callback is the instance's own; an owner's callback runs after it (Apply and
    // OnChannelEnd).
    Store(kDirtyCallback);
    return AudioKit::kOk;
}

AudioKit::Result SoundChannelInstance::SetLoop(bool loop)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    VELMO_CHANNEL_SET(kDirtyLoop, m_KitChannel->setMode(LoopMode(*m_KitChannel, loop)));
}

AudioKit::Result SoundChannelInstance::SetPositionPCM(uint32_t samples)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Buffer.positionPCM = samples;
    Store(kDirtyPositionPCM);
    if (m_KitChannel == nullptr)
        return AudioKit::kOk;
    const AudioKit::Result r = m_KitChannel->setPosition(samples);
    if (r == AudioKit::kErrNotReady)
        m_Buffer.dirty |= kDirtyPositionPCM | kDirtyAny; // tried again by Update
    else
        CheckAudioKitResult(r, kChannelPath, __LINE__, "m_KitChannel->setPosition(samples)");
    return AudioKit::kOk;
}

AudioKit::Result SoundChannelInstance::getDelay(DelayType type, uint32_t* high, uint32_t* low) const
{
    if (type < kDelayEndMs || type > kDelayDSPClockPause || high == nullptr || low == nullptr)
        return AudioKit::kErrInvalidParam;
    *high = m_Buffer.delayHigh[type];
    *low = m_Buffer.delayLow[type];
    return AudioKit::kOk;
}

AudioKit::Result SoundChannelInstance::isPlaying(bool* playing) const
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::isPlaying(bool*)");
    if (playing == nullptr)
        return AudioKit::kErrInvalidParam;
    *playing = false;
    return m_KitChannel != nullptr ? m_KitChannel->isPlaying(playing) : AudioKit::kOk;
}

AudioKit::Result SoundChannelInstance::isVirtual(bool* isVirtual) const
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::isVirtual(bool*)");
    if (isVirtual == nullptr)
        return AudioKit::kErrInvalidParam;
    *isVirtual = true;
    return m_KitChannel != nullptr ? m_KitChannel->isVirtual(isVirtual) : AudioKit::kOk;
}

AudioKit::Result SoundChannelInstance::GetPositionPCM(uint32_t* samples) const
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::GetPositionPCM(unsigned int*)");
    if (samples == nullptr)
        return AudioKit::kErrInvalidParam;
    *samples = m_Buffer.positionPCM;
    return m_KitChannel != nullptr ? m_KitChannel->getPosition(samples) : AudioKit::kOk;
}

void SoundChannelInstance::ParameterBuffer::Apply(AudioKit::Channel& channel)
{
    if ((dirty & kDirtyAny) == 0)
        return;
    dirty &= ~kDirtyAny;
    auto step = [&](uint32_t bits, AudioKit::Result result, const char* text)
    {
        if ((dirty & bits) == 0)
            return;
        CheckAudioKitResult(result, kChannelPath, __LINE__, text);
        dirty &= ~bits;
    };
    // Each call is made only when its value was buffered.
#define VELMO_APPLY(bits, call)                                                                              \
    if ((dirty & (bits)) != 0)                                                                               \
    step((bits), (call), #call)
    VELMO_APPLY(kDirtyMute, channel.setMute(mute));
    if ((dirty & kDirtyCallback) != 0)
        dirty &= ~kDirtyCallback; // the owner's callback runs from the instance's own end callback
    if ((dirty & kDirtyLoop) != 0)
    {
        channel.setMode(LoopMode(channel, loop));
        dirty &= ~kDirtyLoop;
    }
    VELMO_APPLY(kDirtyPositionPCM, channel.setPosition(positionPCM));
    VELMO_APPLY(kDirtyGroup, channel.setChannelGroup(group));
    VELMO_APPLY(kDirtyPriority, channel.setPriority(priority));
    VELMO_APPLY(kDirtyReverb, channel.setReverbMix(reverbMix));
    {
        // The DSP-clock start, end and pause delays, each with its buffered words.
        uint64_t start = 0, end = 0;
        channel.getDelay(&start, &end);
        for (int type = kDelayDSPClockStart; type <= kDelayDSPClockPause; ++type)
        {
            const uint32_t bits = (kDirtyDelayHigh << type) | (kDirtyDelayLow << type);
            if ((dirty & (kDirtyDelayHigh << type)) == 0)
                continue;
            const uint64_t clock = Join(delayHigh[type], delayLow[type]);
            if (type == kDelayDSPClockStart)
                start = clock;
            else
                end = clock;
            step(bits, channel.setDelay(start, end, type != kDelayDSPClockPause), "channel.setDelay(...)");
        }
    }
    VELMO_APPLY(kDirtyPan, channel.setPan(pan));
    if ((dirty & kDirtyPosition) != 0)
        step(kDirtyPosition | kDirtyVelocity, channel.set3DAttributes(&position, &velocity),
             "channel.set3DAttributes(&position, &velocity)");
    // Distances, pan level and spread reach the kit as the setters send them: the buffered caller's values
    // (a negative minimum, say) would be refused.
    if ((dirty & kDirtyMinMaxDistance) != 0)
    {
        const float kitMin = minDistance > 0.0f ? minDistance : 0.0f;
        step(kDirtyMinMaxDistance, channel.set3DMinMaxDistance(kitMin, std::max(kitMin, maxDistance)),
             "channel.set3DMinMaxDistance(minDistance, maxDistance)");
    }
    VELMO_APPLY(kDirtyPanLevel, channel.set3DPanLevel(std::clamp(panLevel, 0.0f, 1.0f)));
    VELMO_APPLY(kDirtySpread, channel.set3DSpread(std::clamp(spread, 0.0f, 360.0f)));
#undef VELMO_APPLY
}

void SoundChannelInstance::SetKitChannel(AudioKit::Channel* channel)
{
    m_KitChannel = channel;
    if (channel == nullptr)
        return;
    channel->setUserData(&m_UserData);
    VELMO_AUDIO_KIT_CALL(kChannelPath, channel->setCallback(&SoundChannelInstance::OnChannelEnd));
    VELMO_AUDIO_KIT_CALL(kChannelPath, channel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (m_KitChannel == nullptr)
        return;
    m_Buffer.Apply(*m_KitChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::UpdateVolume()
{
    if (m_KitChannel != nullptr)
        VELMO_AUDIO_KIT_CALL(
            kChannelPath,
            m_KitChannel->setVolume((m_ChannelFlags & 1u) != 0 ? m_Volume * m_VolumeScale : m_Volume));
}

void SoundChannelInstance::UpdatePitch()
{
    if (m_KitChannel != nullptr)
        VELMO_AUDIO_KIT_CALL(kChannelPath,
                             m_KitChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    if (m_KitChannel != nullptr)
        VELMO_AUDIO_KIT_CALL(kChannelPath, m_KitChannel->setPaused(m_Paused));
}

void SoundChannelInstance::Update()
{
    if (m_KitChannel == nullptr || (m_Buffer.dirty & kDirtyPositionPCM) == 0)
        return;
    if (m_KitChannel->setPosition(m_Buffer.positionPCM) == AudioKit::kOk)
        m_Buffer.dirty &= ~kDirtyPositionPCM;
}

void SoundChannelInstance::Stop()
{
    AssertAudioMainThread("void SoundChannelInstance::Stop()");
    if (m_KitChannel != nullptr)
    {
        bool playing = false;
        if (m_KitChannel->isPlaying(&playing) == AudioKit::kOk && playing)
        {
            // The kit reports the end inside its next update; the end callback destroys the instance.
            VELMO_AUDIO_KIT_CALL(kChannelPath, m_KitChannel->stop());
            return;
        }
    }
    delete this;
}

void SoundChannelInstance::OnChannelEnd(AudioKit::Channel* channel)
{
    AssertAudioMainThread("AudioKit::Result SoundChannelInstance::OnChannelEnd(...)");
    auto* data = static_cast<SoundUserDataGeneric*>(channel->getUserData());
    if (data == nullptr || data->tag != SoundUserDataGeneric::ChannelInstanceTag() || data->object == nullptr)
        return;
    auto* instance = static_cast<SoundChannelInstance*>(data->object);
    channel->setUserData(nullptr);
    AudioKit::ChannelCallback owner = instance->m_Buffer.callback;
    delete instance;
    if (owner)
        owner(channel);
}
