// The calls of sounds, channels, channel groups, units and connections. Each takes the system's lock, so
// it reaches the mixer between two blocks.
#include "Platform/Kits/Audio/AudioKitInternal.h"
#include "Platform/Kits/Audio/AudioKitCodecs.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace AudioKit
{
namespace
{

} // namespace

// ---------------------------------------------------------------------------------------------------
// Sound

Result Sound::release()
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released || m_Parent != nullptr)
        return kErrInvalidHandle;
    // Channels still playing the sound (or one of its sub-sounds) stop first.
    for (const auto& c : m_System->channels)
        if (c->m_Sound == this || c->m_Sound->m_Parent == this)
            c->m_Ended = true;
    // Recordings into the sound end with it.
    for (auto& r : m_System->recorders)
        if (r.sound == this || (r.sound != nullptr && r.sound->m_Parent == this))
            r.sound = nullptr;
    m_Released = true;
    for (auto& sub : m_SubSounds)
        sub->m_Released = true;
    // Streams leave the stream thread; their decoders and rings go now, or when a piece being decoded is
    // done.
    std::lock_guard<std::mutex> streamLock(m_System->streamMutex);
    auto& streams = m_System->streams;
    std::vector<StreamState*> mine;
    if (m_Stream)
        mine.push_back(m_Stream.get());
    for (auto& sub : m_SubSounds)
        if (sub->m_Stream)
            mine.push_back(sub->m_Stream.get());
    for (StreamState* st : mine)
    {
        st->released = true;
        if (!st->busy)
        {
            st->decoder.reset();
            st->ring = {};
            st->sourceFrames = {};
        }
        streams.erase(std::remove_if(streams.begin(), streams.end(),
                                     [st](const std::shared_ptr<StreamState>& x) { return x.get() == st; }),
                      streams.end());
    }
    return kOk;
}

Result Sound::getOpenState(OpenState* state, Result* openResult) const
{
    if (state == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *state = m_OpenState;
    if (openResult != nullptr)
        *openResult = m_OpenResult;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result Sound::getLength(uint32_t* frames) const
{
    if (frames == nullptr)
        return kErrInvalidParam;
    *frames = m_Frames;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result Sound::getFormat(int* channels, int* frequency) const
{
    if (m_Released)
        return kErrInvalidHandle;
    if (channels != nullptr)
        *channels = m_Channels;
    if (frequency != nullptr)
        *frequency = m_Frequency;
    return kOk;
}

Result Sound::getDefaults(float* frequency) const
{
    if (frequency == nullptr)
        return kErrInvalidParam;
    *frequency = float(m_Frequency);
    return m_Released ? kErrInvalidHandle : kOk;
}

Result Sound::getNumSubSounds(int* count) const
{
    if (count == nullptr)
        return kErrInvalidParam;
    *count = int(m_SubSounds.size());
    return m_Released ? kErrInvalidHandle : kOk;
}

Result Sound::getSubSound(int index, Sound** sub)
{
    if (sub == nullptr)
        return kErrInvalidParam;
    *sub = nullptr;
    if (m_Released)
        return kErrInvalidHandle;
    if (index < 0 || size_t(index) >= m_SubSounds.size())
        return kErrInvalidParam;
    *sub = m_SubSounds[size_t(index)].get();
    return kOk;
}

Result Sound::setLoopPoints(uint32_t startFrame, uint32_t endFrame)
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    if (endFrame > m_Frames || startFrame >= endFrame)
        return kErrInvalidParam;
    m_LoopStart = startFrame;
    m_LoopEnd = endFrame;
    return kOk;
}

Result Sound::getLoopPoints(uint32_t* startFrame, uint32_t* endFrame) const
{
    if (startFrame == nullptr || endFrame == nullptr)
        return kErrInvalidParam;
    *startFrame = m_LoopStart;
    *endFrame = m_LoopEnd;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result Sound::getMode(uint32_t* mode) const
{
    if (mode == nullptr)
        return kErrInvalidParam;
    *mode = m_Mode;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result Sound::setMode(uint32_t mode)
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    m_Mode = mode;
    return kOk;
}

Result Sound::lock(uint32_t offsetFrames, uint32_t frames, float** data, uint32_t* lockedFrames)
{
    if (data == nullptr || lockedFrames == nullptr)
        return kErrInvalidParam;
    *data = nullptr;
    *lockedFrames = 0;
    m_System->mutex.lock();
    if (m_Released || offsetFrames > m_Frames || m_Stream)
    {
        m_System->mutex.unlock();
        return m_Released ? kErrInvalidHandle : m_Stream ? kErrUnsupported : kErrInvalidPosition;
    }
    // The lock is held until unlock, so the mixer never reads samples being written.
    *data = m_Samples.data() + size_t(offsetFrames) * m_Channels;
    *lockedFrames = std::min(frames, m_Frames - offsetFrames);
    return kOk;
}

Result Sound::unlock()
{
    m_System->mutex.unlock();
    return kOk;
}

// ---------------------------------------------------------------------------------------------------
// Channel

#define VELMO_CHANNEL_CALL()                                                                                 \
    SystemState::Lock lock(m_System->mutex);                                                                 \
    if (m_Finished || m_Ended)                                                                               \
    return kErrInvalidHandle

Result Channel::stop()
{
    VELMO_CHANNEL_CALL();
    m_Ended = true;
    return kOk;
}

Result Channel::isPlaying(bool* playing) const
{
    if (playing == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *playing = !m_Finished && !m_Ended;
    return m_Finished ? kErrInvalidHandle : kOk;
}

Result Channel::isVirtual(bool* isVirtual) const
{
    if (isVirtual == nullptr)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    *isVirtual = m_Virtual;
    return kOk;
}

Result Channel::setPaused(bool paused)
{
    VELMO_CHANNEL_CALL();
    m_Paused = paused;
    return kOk;
}

Result Channel::getPaused(bool* paused) const
{
    if (paused == nullptr)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    *paused = m_Paused;
    return kOk;
}

Result Channel::setVolume(float volume)
{
    if (!Finite(volume))
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    return kOk;
}

Result Channel::getVolume(float* volume) const
{
    if (volume == nullptr)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    *volume = m_Volume;
    return kOk;
}

Result Channel::setFrequency(float frequency)
{
    if (!Finite(frequency))
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    m_Frequency = std::clamp(frequency, 0.0f, float(kOutputRate) * 256.0f);
    return kOk;
}

Result Channel::getFrequency(float* frequency) const
{
    if (frequency == nullptr)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    *frequency = m_Frequency;
    return kOk;
}

Result Channel::setMute(bool mute)
{
    VELMO_CHANNEL_CALL();
    m_Mute = mute;
    return kOk;
}

Result Channel::setPan(float pan)
{
    if (!Finite(pan))
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    m_Pan = std::clamp(pan, -1.0f, 1.0f);
    return kOk;
}

Result Channel::setPriority(int priority)
{
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    m_Priority = priority;
    return kOk;
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    VELMO_CHANNEL_CALL();
    if (group != nullptr && (group->m_Released || group->m_System != m_System))
        return kErrInvalidHandle;
    m_Group = group != nullptr ? group : m_System->master;
    return kOk;
}

Result Channel::getChannelGroup(ChannelGroup** group) const
{
    if (group == nullptr)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    *group = m_Group;
    return kOk;
}

Result Channel::setDelay(uint64_t startClock, uint64_t endClock, bool stopChannels)
{
    VELMO_CHANNEL_CALL();
    m_StartClock = startClock;
    m_EndClock = endClock;
    m_StopAtEnd = stopChannels;
    return kOk;
}

Result Channel::getDelay(uint64_t* startClock, uint64_t* endClock) const
{
    if (startClock == nullptr || endClock == nullptr)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    *startClock = m_StartClock;
    *endClock = m_EndClock;
    return kOk;
}

Result Channel::setPosition(uint32_t frame)
{
    VELMO_CHANNEL_CALL();
    if (frame >= m_Sound->m_Frames && m_Sound->m_Frames != 0)
        return kErrInvalidPosition;
    if (m_Sound->m_Stream)
    {
        // A stream starts again from the frame; its phase counts frames in playback order.
        std::lock_guard<std::mutex> streamLock(m_System->streamMutex);
        m_Sound->m_Stream->Restart(frame);
        m_System->streamWake.notify_all();
        m_Phase = 0;
        return kOk;
    }
    m_Phase = uint64_t(frame) << 32;
    return kOk;
}

Result Channel::getPosition(uint32_t* frame) const
{
    if (frame == nullptr)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    if (m_Sound->m_Stream)
    {
        // The sound's frame that the ring frame being played came from.
        std::lock_guard<std::mutex> streamLock(m_System->streamMutex);
        const StreamState& st = *m_Sound->m_Stream;
        const uint64_t index = m_Phase >> 32;
        if (st.restart)
            *frame = st.restartFrame;
        else if (index < st.writeCount && index + StreamState::kCapacity >= st.writeCount &&
                 !st.sourceFrames.empty())
            *frame = st.sourceFrames[size_t(index % StreamState::kCapacity)];
        else
            *frame = std::min(st.decodePosition, st.frames);
        return kOk;
    }
    *frame = uint32_t(std::min<uint64_t>(m_Phase >> 32, m_Sound->m_Frames));
    return kOk;
}

Result Channel::getMode(uint32_t* mode) const
{
    if (mode == nullptr)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    *mode = m_Mode;
    return kOk;
}

Result Channel::setMode(uint32_t mode)
{
    VELMO_CHANNEL_CALL();
    m_Mode = mode;
    if (m_Sound->m_Stream)
    {
        // Frames already decoded past the loop end stay; the stream thread follows the mode from here on.
        std::lock_guard<std::mutex> streamLock(m_System->streamMutex);
        StreamState& st = *m_Sound->m_Stream;
        st.looping = (mode & kModeLoopNormal) != 0;
        // A stream already decoded to its end goes on at the loop start after its last frame.
        if (st.looping && st.Ended() && !st.failed && st.loopEnd > st.loopStart &&
            st.decodePosition >= st.loopEnd)
        {
            st.endAt = UINT64_MAX;
            st.decodePosition = st.loopStart;
            st.decoderSeek = true;
        }
        m_System->streamWake.notify_all();
    }
    return kOk;
}

Result Channel::setLoopCount(int count)
{
    if (count < -1)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    m_LoopCount = count;
    return kOk;
}

Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    for (const Vector* v : {position, velocity})
        if (v != nullptr && !(Finite(v->x) && Finite(v->y) && Finite(v->z)))
            return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    if ((m_Mode & kMode3D) == 0)
        return kErrNeeds3D;
    if (position != nullptr)
        m_Position = *position;
    if (velocity != nullptr)
        m_Velocity = *velocity;
    return kOk;
}

Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    // A minimum of 0 is a sound with no full-volume sphere.
    if (!Finite(minDistance) || !Finite(maxDistance) || minDistance < 0.0f || maxDistance < minDistance)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kOk;
}

Result Channel::set3DPanLevel(float level)
{
    if (!Finite(level))
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    m_PanLevel = std::clamp(level, 0.0f, 1.0f);
    return kOk;
}

Result Channel::set3DSpread(float degrees)
{
    if (!Finite(degrees))
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    m_Spread = std::clamp(degrees, 0.0f, 360.0f);
    return kOk;
}

Result Channel::setReverbMix(float mix)
{
    if (!Finite(mix))
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    m_ReverbMix = std::clamp(mix, 0.0f, 1.1f);
    return kOk;
}

Result Channel::setCallback(ChannelCallback onEnd)
{
    VELMO_CHANNEL_CALL();
    m_OnEnd = std::move(onEnd);
    return kOk;
}

Result Channel::getSound(Sound** sound) const
{
    if (sound == nullptr)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    *sound = m_Sound;
    return kOk;
}

Result Channel::getAttenuation(float* attenuation) const
{
    if (attenuation == nullptr)
        return kErrInvalidParam;
    VELMO_CHANNEL_CALL();
    *attenuation = m_Attenuation;
    return kOk;
}

#undef VELMO_CHANNEL_CALL

// ---------------------------------------------------------------------------------------------------
// ChannelGroup

Result ChannelGroup::release()
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released || this == m_System->master)
        return kErrInvalidHandle;
    // Children and channels move up to the parent (or the master group).
    ChannelGroup* up = m_Parent != nullptr ? m_Parent : m_System->master;
    for (ChannelGroup* child : std::vector<ChannelGroup*>(m_Children))
        up->addGroup(child);
    for (const auto& c : m_System->channels)
        if (c->m_Group == this)
            c->m_Group = up;
    if (m_Parent != nullptr)
    {
        m_Parent->m_Sum->disconnectFrom(m_Fader);
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_Parent = nullptr;
    m_System->ReleaseUnit(*m_Fader);
    m_System->ReleaseUnit(*m_Sum);
    m_Released = true;
    return kOk;
}

Result ChannelGroup::addGroup(ChannelGroup* child)
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released || child == nullptr || child->m_Released || child->m_System != m_System)
        return kErrInvalidHandle;
    if (child == m_System->master)
        return kErrInvalidParam;
    for (const ChannelGroup* g = this; g != nullptr; g = g->m_Parent)
        if (g == child)
            return kErrCircularRouting;
    if (child->m_Parent == this)
        return kOk;
    if (child->m_Parent != nullptr)
    {
        child->m_Parent->m_Sum->disconnectFrom(child->m_Fader);
        auto& siblings = child->m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->m_Parent = this;
    m_Children.push_back(child);
    return m_Sum->addInput(child->m_Fader);
}

Result ChannelGroup::getParentGroup(ChannelGroup** parent) const
{
    if (parent == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *parent = m_Parent;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result ChannelGroup::getName(std::string* name) const
{
    if (name == nullptr)
        return kErrInvalidParam;
    *name = m_Name;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result ChannelGroup::addDSP(DSP* unit)
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released || unit == nullptr || unit->m_Released || unit->m_System != m_System)
        return kErrInvalidHandle;
    if (!unit->m_Inputs.empty() || !unit->m_Outputs.empty())
        return kErrDspConnection;
    // fader <- unit <- (what the fader read before)
    std::vector<std::pair<DSP*, float>> below;
    for (const auto& c : m_Fader->m_Inputs)
        below.emplace_back(c->m_Input, c->m_Mix);
    for (const auto& [input, mix] : below)
    {
        m_Fader->disconnectFrom(input);
        DSPConnection* connection = nullptr;
        unit->addInput(input, &connection);
        connection->m_Mix = mix;
    }
    return m_Fader->addInput(unit);
}

Result ChannelGroup::getDSPHead(DSP** head) const
{
    if (head == nullptr)
        return kErrInvalidParam;
    *head = m_Fader;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result ChannelGroup::setVolume(float volume)
{
    if (!Finite(volume))
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    m_Volume = std::max(0.0f, volume);
    return kOk;
}

Result ChannelGroup::getVolume(float* volume) const
{
    if (volume == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *volume = m_Volume;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result ChannelGroup::setPitch(float pitch)
{
    if (!Finite(pitch) || pitch < 0.0f)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    m_Pitch = pitch;
    return kOk;
}

Result ChannelGroup::getPitch(float* pitch) const
{
    if (pitch == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *pitch = m_Pitch;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result ChannelGroup::setMute(bool mute)
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    m_Mute = mute;
    return kOk;
}

Result ChannelGroup::getMute(bool* mute) const
{
    if (mute == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *mute = m_Mute;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result ChannelGroup::setAudibilityFactor(float factor)
{
    if (!Finite(factor) || factor < 0.0f)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    m_Audibility = factor;
    return kOk;
}

Result ChannelGroup::setPaused(bool paused)
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    m_Paused = paused;
    return kOk;
}

Result ChannelGroup::getPaused(bool* paused) const
{
    if (paused == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *paused = m_Paused;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result ChannelGroup::stop()
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    for (const auto& c : m_System->channels)
        for (const ChannelGroup* g = c->m_Group; g != nullptr; g = g->m_Parent)
            if (g == this && !c->m_Finished)
            {
                c->m_Ended = true;
                break;
            }
    return kOk;
}

Result ChannelGroup::isAnyChannelPlaying(bool* playing) const
{
    if (playing == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    *playing = false;
    for (const auto& c : m_System->channels)
    {
        if (c->m_Finished || c->m_Ended)
            continue;
        for (const ChannelGroup* g = c->m_Group; g != nullptr; g = g->m_Parent)
            if (g == this)
            {
                *playing = true;
                return kOk;
            }
    }
    return kOk;
}

Result ChannelGroup::getWaveData(float* out, int count, int channelOffset) const
{
    const int kHistoryFrames = int(m_History.size() / kOutputChannels);
    if (out == nullptr || count <= 0 || count > kHistoryFrames || channelOffset < 0 ||
        channelOffset >= kOutputChannels)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    size_t pos = (m_HistoryPos + size_t(kHistoryFrames) - size_t(count)) % size_t(kHistoryFrames);
    for (int i = 0; i < count; ++i)
    {
        out[i] = m_History[2 * pos + size_t(channelOffset)];
        pos = (pos + 1) % size_t(kHistoryFrames);
    }
    return kOk;
}

Result ChannelGroup::getSpectrum(float* out, int count, int channelOffset, int window) const
{
    if (out == nullptr || count < 64 || count > 8192 || (count & (count - 1)) != 0 || window < 0 ||
        window > 5)
        return kErrInvalidParam;
    const int n = 2 * count;
    std::vector<float> wave(size_t(n), 0.0f);
    const Result r = getWaveData(wave.data(), n, channelOffset);
    if (r != kOk)
        return r;
    std::vector<std::complex<double>> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const double t = double(i) / double(n - 1);
        double w = 1.0;
        switch (window)
        {
        case 1:
            w = 1.0 - std::abs(2.0 * t - 1.0);
            break;
        case 2:
            w = 0.54 - 0.46 * std::cos(2 * kPi * t);
            break;
        case 3:
            w = 0.5 - 0.5 * std::cos(2 * kPi * t);
            break;
        case 4:
            w = 0.42 - 0.5 * std::cos(2 * kPi * t) + 0.08 * std::cos(4 * kPi * t);
            break;
        case 5:
            w = 0.35875 - 0.48829 * std::cos(2 * kPi * t) + 0.14128 * std::cos(4 * kPi * t) -
                0.01168 * std::cos(6 * kPi * t);
            break;
        default:
            break;
        }
        x[size_t(i)] = wave[size_t(i)] * w;
    }
    // Iterative radix-2 FFT.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[size_t(i)], x[size_t(j)]);
    }
    for (int len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> root = std::polar(1.0, -2 * kPi / len);
        for (int i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0);
            for (int k = 0; k < len / 2; ++k)
            {
                const std::complex<double> a = x[size_t(i + k)], b = x[size_t(i + k + len / 2)] * w;
                x[size_t(i + k)] = a + b;
                x[size_t(i + k + len / 2)] = a - b;
                w *= root;
            }
        }
    }
    for (int k = 0; k < count; ++k)
        out[k] = float(std::abs(x[size_t(k)]) * 2.0 / n);
    return kOk;
}

// ---------------------------------------------------------------------------------------------------
// Reverb

Result Reverb::release()
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    m_Released = true;
    return kOk;
}

Result Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    if (!Finite(minDistance) || !Finite(maxDistance) || minDistance < 0.0f || maxDistance < minDistance ||
        (position != nullptr && !(Finite(position->x) && Finite(position->y) && Finite(position->z))))
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    if (position != nullptr)
        m_Position = *position;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kOk;
}

Result Reverb::setProperties(const ReverbProperties& properties)
{
    if (!Finite(properties.decayTime))
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    m_Properties = properties;
    return kOk;
}

Result Reverb::getProperties(ReverbProperties* properties) const
{
    if (properties == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *properties = m_Properties;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result Reverb::setActive(bool active)
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    m_Active = active;
    return kOk;
}

Result Reverb::getActive(bool* active) const
{
    if (active == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *active = m_Active;
    return m_Released ? kErrInvalidHandle : kOk;
}

// ---------------------------------------------------------------------------------------------------
// DSP and connections

Result DSP::release()
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released || m_SumOfGroup != nullptr || m_FaderOf != nullptr)
        return kErrInvalidHandle;
    m_System->ReleaseUnit(*this);
    return kOk;
}

Result DSP::addInput(DSP* input, DSPConnection** connection)
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released || input == nullptr || input->m_Released || input->m_System != m_System)
        return kErrInvalidHandle;
    if (m_System->WouldCycle(*this, *input))
        return kErrCircularRouting;
    auto c = std::unique_ptr<DSPConnection>(new DSPConnection());
    c->m_Input = input;
    c->m_Output = this;
    input->m_Outputs.push_back(this);
    m_Inputs.push_back(std::move(c));
    if (connection != nullptr)
        *connection = m_Inputs.back().get();
    return kOk;
}

Result DSP::disconnectFrom(DSP* input)
{
    SystemState::Lock lock(m_System->mutex);
    auto it =
        std::find_if(m_Inputs.begin(), m_Inputs.end(), [&](const auto& c) { return c->m_Input == input; });
    if (it == m_Inputs.end())
        return kErrDspNotFound;
    m_Inputs.erase(it);
    auto& outs = input->m_Outputs;
    outs.erase(std::find(outs.begin(), outs.end(), this));
    return kOk;
}

Result DSP::remove()
{
    SystemState::Lock lock(m_System->mutex);
    if (m_Released || m_SumOfGroup != nullptr || m_FaderOf != nullptr)
        return kErrInvalidHandle;
    std::vector<DSP*> outputs(m_Outputs);
    std::vector<std::pair<DSP*, float>> inputs;
    for (const auto& c : m_Inputs)
        inputs.emplace_back(c->m_Input, c->m_Mix);
    for (DSP* out : outputs)
        out->disconnectFrom(this);
    for (const auto& in : inputs)
        disconnectFrom(in.first);
    for (DSP* out : outputs)
        for (const auto& [in, mix] : inputs)
        {
            DSPConnection* c = nullptr;
            if (out->addInput(in, &c) == kOk)
                c->m_Mix = mix;
        }
    return kOk;
}

Result DSP::getNumInputs(int* count) const
{
    if (count == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *count = int(m_Inputs.size());
    return kOk;
}

Result DSP::getInput(int index, DSP** input, DSPConnection** connection) const
{
    SystemState::Lock lock(m_System->mutex);
    if (index < 0 || size_t(index) >= m_Inputs.size())
        return kErrInvalidParam;
    if (input != nullptr)
        *input = m_Inputs[size_t(index)]->m_Input;
    if (connection != nullptr)
        *connection = m_Inputs[size_t(index)].get();
    return kOk;
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** connection) const
{
    SystemState::Lock lock(m_System->mutex);
    if (index < 0 || size_t(index) >= m_Outputs.size())
        return kErrInvalidParam;
    DSP* out = m_Outputs[size_t(index)];
    DSPConnection* found = nullptr;
    for (const auto& c : out->m_Inputs)
        if (c->m_Input == this)
        {
            found = c.get();
            break;
        }
    if (output != nullptr)
        *output = out;
    if (connection != nullptr)
        *connection = found;
    return kOk;
}

Result DSP::setBypass(bool bypass)
{
    SystemState::Lock lock(m_System->mutex);
    m_Bypass = bypass;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result DSP::getBypass(bool* bypass) const
{
    if (bypass == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *bypass = m_Bypass;
    return kOk;
}

Result DSP::setActive(bool active)
{
    SystemState::Lock lock(m_System->mutex);
    m_Active = active;
    return m_Released ? kErrInvalidHandle : kOk;
}

Result DSP::getActive(bool* active) const
{
    if (active == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *active = m_Active;
    return kOk;
}

Result DSP::setParameter(int index, float value)
{
    if (index < 0 || index >= int(std::size(m_Params)) || !Finite(value))
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    if (m_Released)
        return kErrInvalidHandle;
    switch (m_Type)
    {
    case DSPType::LowPass:
    case DSPType::HighPass:
        if (index == DSPParam::kCutoff)
            value = std::clamp(value, 10.0f, 22000.0f);
        else if (index == DSPParam::kResonance)
            value = std::clamp(value, 0.1f, 10.0f);
        break;
    case DSPType::Echo:
        if (index == DSPParam::kEchoDelay)
            value = std::clamp(value, 1.0f, 5000.0f);
        else
            value = std::clamp(value, 0.0f, 1.0f);
        break;
    case DSPType::Distortion:
        value = std::clamp(value, 0.0f, 1.0f);
        break;
    case DSPType::Chorus:
        value = index == DSPParam::kChorusDelay  ? std::clamp(value, 0.1f, 100.0f)
                : index == DSPParam::kChorusRate ? std::clamp(value, 0.0f, 20.0f)
                                                 : std::clamp(value, 0.0f, 1.0f);
        break;
    case DSPType::SfxReverb:
        switch (index)
        {
        case DSPParam::kReverbDecayTime:
            value = std::clamp(value, 0.1f, 20.0f);
            break;
        case DSPParam::kReverbReflectionsLevel:
            value = std::clamp(value, -10000.0f, 1000.0f);
            break;
        case DSPParam::kReverbLevel:
            value = std::clamp(value, -10000.0f, 2000.0f);
            break;
        case DSPParam::kReverbDryLevel:
        case DSPParam::kReverbRoom:
        case DSPParam::kReverbRoomHF:
        case DSPParam::kReverbRoomLF:
            value = std::clamp(value, -10000.0f, 0.0f);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    m_Params[index] = value;
    return kOk;
}

Result DSP::getParameter(int index, float* value) const
{
    if (value == nullptr || index < 0 || index >= int(std::size(m_Params)))
        return kErrInvalidParam;
    SystemState::Lock lock(m_System->mutex);
    *value = m_Params[index];
    return kOk;
}

Result DSPConnection::setMix(float mix)
{
    if (!Finite(mix))
        return kErrInvalidParam;
    SystemState::Lock lock(m_Output->m_System->mutex);
    m_Mix = mix;
    return kOk;
}

Result DSPConnection::getMix(float* mix) const
{
    if (mix == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_Output->m_System->mutex);
    *mix = m_Mix;
    return kOk;
}
} // namespace AudioKit
