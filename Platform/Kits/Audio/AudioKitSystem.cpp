// The system: objects, the mixer thread, the block renderer, update and its callbacks.
#include "Platform/Kits/Audio/AudioKitDecode.h"
#include "Platform/Kits/Audio/AudioKitInternal.h"
#include "Platform/Kits/Audio/AudioKitCodecs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace AudioKit
{
namespace
{
constexpr int kHistoryFrames = 16384;

Vector Sub(const Vector& a, const Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector Cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vector& a)
{
    return std::sqrt(Dot(a, a));
}
bool FiniteVector(const Vector& v)
{
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t offset, uint64_t length)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long end = ok ? std::ftell(f) : -1;
    ok = ok && end >= 0 && offset <= uint64_t(end);
    if (ok)
    {
        const uint64_t left = uint64_t(end) - offset;
        const uint64_t take = length == 0 ? left : length;
        ok = take <= left && std::fseek(f, long(offset), SEEK_SET) == 0;
        if (ok)
        {
            bytes.resize(size_t(take));
            ok = take == 0 || std::fread(bytes.data(), 1, size_t(take), f) == size_t(take);
        }
    }
    std::fclose(f);
    return ok;
}
} // namespace

PanGains ConstantPowerPan(float pan)
{
    const double angle = (double(std::clamp(pan, -1.0f, 1.0f)) + 1.0) * kPi / 4.0;
    return {float(std::cos(angle)), float(std::sin(angle))};
}

PanGains StereoBalance(float pan)
{
    const PanGains p = ConstantPowerPan(pan);
    const float root2 = float(std::sqrt(2.0));
    return {std::min(1.0f, root2 * p.left), std::min(1.0f, root2 * p.right)};
}

float SystemState::GroupFaderGain(const ChannelGroup& group)
{
    return group.m_Mute ? 0.0f : group.m_Volume;
}

// ---------------------------------------------------------------------------------------------------
// Object creation and the graph

ChannelGroup* SystemState::NewGroup(const std::string& name)
{
    auto group = std::unique_ptr<ChannelGroup>(new ChannelGroup());
    group->m_System = this;
    group->m_Name = name;
    group->m_Sum = NewUnit(DSPType::Mixer);
    group->m_Fader = NewUnit(DSPType::Mixer);
    group->m_Sum->m_SumOfGroup = group.get();
    group->m_Fader->m_FaderOf = group.get();
    group->m_Fader->addInput(group->m_Sum);
    group->m_History.assign(size_t(kHistoryFrames) * kOutputChannels, 0.0f);
    groups.push_back(std::move(group));
    return groups.back().get();
}

DSP* SystemState::NewUnit(DSPType type)
{
    auto unit = std::unique_ptr<DSP>(new DSP());
    unit->m_System = this;
    unit->m_Type = type;
    switch (type)
    {
    case DSPType::LowPass:
        unit->m_Params[DSPParam::kCutoff] = 5000.0f;
        unit->m_Params[DSPParam::kResonance] = 1.0f;
        break;
    case DSPType::HighPass:
        unit->m_Params[DSPParam::kCutoff] = 5000.0f;
        unit->m_Params[DSPParam::kResonance] = 1.0f;
        break;
    case DSPType::Echo:
        unit->m_Params[DSPParam::kEchoDelay] = 500.0f;
        unit->m_Params[DSPParam::kEchoDecay] = 0.5f;
        unit->m_Params[DSPParam::kEchoDry] = 1.0f;
        unit->m_Params[DSPParam::kEchoWet] = 1.0f;
        break;
    case DSPType::Distortion:
        unit->m_Params[DSPParam::kDistortionLevel] = 0.5f;
        break;
    case DSPType::Chorus:
        unit->m_Params[DSPParam::kChorusDry] = 0.5f;
        unit->m_Params[DSPParam::kChorusWet1] = 0.5f;
        unit->m_Params[DSPParam::kChorusWet2] = 0.5f;
        unit->m_Params[DSPParam::kChorusWet3] = 0.5f;
        unit->m_Params[DSPParam::kChorusDelay] = 40.0f;
        unit->m_Params[DSPParam::kChorusRate] = 0.8f;
        unit->m_Params[DSPParam::kChorusDepth] = 0.03f;
        break;
    case DSPType::SfxReverb:
        unit->m_Params[DSPParam::kReverbDryLevel] = 0.0f;
        unit->m_Params[DSPParam::kReverbRoom] = 0.0f;
        unit->m_Params[DSPParam::kReverbDecayTime] = 1.0f;
        unit->m_Params[DSPParam::kReverbDecayHFRatio] = 0.5f;
        unit->m_Params[DSPParam::kReverbReflectionsLevel] = -10000.0f;
        unit->m_Params[DSPParam::kReverbDelay] = 0.04f;
        unit->m_Params[DSPParam::kReverbDiffusion] = 100.0f;
        unit->m_Params[DSPParam::kReverbDensity] = 100.0f;
        unit->m_Params[DSPParam::kReverbHFReference] = 5000.0f;
        unit->m_Params[DSPParam::kReverbLFReference] = 250.0f;
        break;
    default:
        break;
    }
    units.push_back(std::move(unit));
    return units.back().get();
}

bool SystemState::WouldCycle(const DSP& output, const DSP& input) const
{
    // Adding input under output makes a cycle when output is already reachable from input's inputs.
    if (&output == &input)
        return true;
    std::vector<const DSP*> stack{&input};
    while (!stack.empty())
    {
        const DSP* u = stack.back();
        stack.pop_back();
        for (const auto& c : u->m_Inputs)
        {
            if (c->m_Input == &output)
                return true;
            stack.push_back(c->m_Input);
        }
    }
    return false;
}

void SystemState::ReleaseUnit(DSP& unit)
{
    for (DSP* out : unit.m_Outputs)
        out->disconnectFrom(&unit);
    while (!unit.m_Inputs.empty())
        unit.disconnectFrom(unit.m_Inputs.back()->m_Input);
    unit.m_Released = true;
}

// ---------------------------------------------------------------------------------------------------
// Rendering

float SystemState::EffectivePitch(const ChannelGroup* group) const
{
    float pitch = 1.0f;
    for (; group != nullptr; group = group->m_Parent)
        pitch *= group->m_Pitch;
    return pitch;
}

PanGains SystemState::ChannelGains(const Channel& c, bool stereoSource) const
{
    const bool is3D = (c.m_Mode & kMode3D) != 0;
    const float level = is3D ? c.m_PanLevel : 0.0f;
    const float attenuation = 1.0f + level * (c.m_Attenuation - 1.0f);
    float pan3D = 0.0f;
    if (is3D)
    {
        const Vector relative = Sub(c.m_Position, listenerPosition);
        const float distance = Length(relative);
        Vector right = Cross(listenerUp, listenerForward);
        const float rightLength = Length(right);
        if (distance > 0.0f && rightLength > 0.0f)
            pan3D = std::clamp(Dot(relative, right) / (distance * rightLength), -1.0f, 1.0f) *
                    (1.0f - c.m_Spread / 360.0f);
    }
    const PanGains flat = stereoSource ? StereoBalance(c.m_Pan) : ConstantPowerPan(c.m_Pan);
    const PanGains spatial = stereoSource ? StereoBalance(pan3D) : ConstantPowerPan(pan3D);
    const float volume = c.m_Mute ? 0.0f : c.m_Volume * attenuation;
    return {volume * ((1.0f - level) * flat.left + level * spatial.left),
            volume * ((1.0f - level) * flat.right + level * spatial.right)};
}

float SystemState::Audibility(const Channel& c) const
{
    float a = std::max(c.m_BlockGainLeft, c.m_BlockGainRight);
    for (const ChannelGroup* group = c.m_Group; group != nullptr; group = group->m_Parent)
        a *= GroupFaderGain(*group) * group->m_Audibility;
    return a;
}

void SystemState::ChooseVirtualVoices()
{
    // Gains are fixed for the block; each channel is gathered into its group's list for the summing unit.
    for (const auto& g : groups)
        g->m_BlockChannels.clear();
    std::vector<Channel*> live;
    for (const auto& c : channels)
        if (!c->m_Finished && !c->m_Ended)
        {
            const PanGains gains = ChannelGains(*c, c->m_Sound->m_Channels >= 2);
            c->m_BlockGainLeft = gains.left;
            c->m_BlockGainRight = gains.right;
            c->m_Group->m_BlockChannels.push_back(c.get());
            live.push_back(c.get());
        }
    std::vector<std::pair<float, Channel*>> ranked;
    ranked.reserve(live.size());
    for (Channel* c : live)
        ranked.emplace_back(Audibility(*c), c);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b)
                     {
                         if (a.first != b.first)
                             return a.first > b.first;
                         if (a.second->m_Priority != b.second->m_Priority)
                             return a.second->m_Priority < b.second->m_Priority;
                         return a.second->m_Index < b.second->m_Index;
                     });
    for (size_t i = 0; i < ranked.size(); ++i)
        ranked[i].second->m_Virtual = int(i) >= realVoices;
}

void SystemState::MixChannelInto(Channel& c, float* block)
{
    if (c.m_Finished || c.m_Ended || c.m_Paused)
        return;
    for (const ChannelGroup* g = c.m_Group; g != nullptr; g = g->m_Parent)
        if (g->m_Paused)
            return;
    int first = 0;
    int last = kBlockFrames;
    if (c.m_StartClock > clock)
    {
        if (c.m_StartClock >= clock + kBlockFrames)
            return;
        first = int(c.m_StartClock - clock);
    }
    bool endsHere = false;
    if (c.m_EndClock != 0 && c.m_EndClock < clock + kBlockFrames)
    {
        last = c.m_EndClock > clock ? int(c.m_EndClock - clock) : 0;
        endsHere = true;
    }
    if (c.m_Sound->m_Stream)
    {
        MixStreamInto(c, block, first, last);
        if (endsHere && !c.m_Ended)
        {
            if (c.m_StopAtEnd)
                c.m_Ended = true;
            else
            {
                c.m_Paused = true;
                c.m_EndClock = 0;
            }
        }
        return;
    }
    const Sound& s = *c.m_Sound;
    const int sc = s.m_Channels;
    const bool stereo = sc >= 2;
    const double frequency = double(c.m_Frequency) * EffectivePitch(c.m_Group);
    const uint64_t step = uint64_t(std::llround(std::max(0.0, frequency) / kOutputRate * 4294967296.0));
    const uint32_t loopEnd = s.m_LoopEnd == 0 ? s.m_Frames : s.m_LoopEnd;
    const float* samples = s.m_Samples.data();
    const float gl = c.m_BlockGainLeft, gr = c.m_BlockGainRight;
    int f = first;
    while (f < last)
    {
        const bool looping =
            (c.m_Mode & kModeLoopNormal) != 0 && c.m_LoopCount != 0 && loopEnd > s.m_LoopStart;
        uint64_t index = c.m_Phase >> 32;
        if (looping && index >= loopEnd)
        {
            const uint64_t length = loopEnd - s.m_LoopStart;
            const uint64_t over = index - loopEnd;
            c.m_Phase = (uint64_t(s.m_LoopStart + over % length) << 32) | (c.m_Phase & 0xFFFFFFFFu);
            index = c.m_Phase >> 32;
            if (c.m_LoopCount > 0)
                --c.m_LoopCount;
        }
        if (index >= s.m_Frames)
        {
            c.m_Ended = true;
            return;
        }
        // Frames whose next sample lies inside the sound before the loop end (or the end): no wrap, no
        // silence, a plain interpolation loop.
        const uint64_t limit = looping ? loopEnd : s.m_Frames;
        int run = last - f;
        if (index + 1 >= limit)
            run = 0;
        else if (step != 0)
        {
            const uint64_t room = ((limit - 1) << 32) - c.m_Phase;
            run = int(std::min<uint64_t>(uint64_t(run), (room + step - 1) / step));
        }
        if (c.m_Virtual)
        {
            c.m_Phase += step * uint64_t(run);
            f += run;
        }
        else if (stereo)
        {
            for (const int end = f + run; f < end; ++f)
            {
                const float* a = samples + size_t(c.m_Phase >> 32) * sc;
                const float t = float(uint32_t(c.m_Phase)) * (1.0f / 4294967296.0f);
                block[2 * f] += (a[0] + (a[sc] - a[0]) * t) * gl;
                block[2 * f + 1] += (a[1] + (a[sc + 1] - a[1]) * t) * gr;
                c.m_Phase += step;
            }
        }
        else
        {
            for (const int end = f + run; f < end; ++f)
            {
                const float* a = samples + size_t(c.m_Phase >> 32);
                const float t = float(uint32_t(c.m_Phase)) * (1.0f / 4294967296.0f);
                const float m = a[0] + (a[1] - a[0]) * t;
                block[2 * f] += m * gl;
                block[2 * f + 1] += m * gr;
                c.m_Phase += step;
            }
        }
        if (run > 0 || f >= last)
            continue;
        // One frame at the edge: the next sample wraps to the loop start or is silence past the end.
        if (!c.m_Virtual)
        {
            const float* a = samples + size_t(index) * sc;
            const float* b = looping ? samples + size_t(s.m_LoopStart) * sc : nullptr;
            const float t = float(uint32_t(c.m_Phase)) * (1.0f / 4294967296.0f);
            if (stereo)
            {
                block[2 * f] += (a[0] + ((b != nullptr ? b[0] : 0.0f) - a[0]) * t) * gl;
                block[2 * f + 1] += (a[1] + ((b != nullptr ? b[1] : 0.0f) - a[1]) * t) * gr;
            }
            else
            {
                const float m = a[0] + ((b != nullptr ? b[0] : 0.0f) - a[0]) * t;
                block[2 * f] += m * gl;
                block[2 * f + 1] += m * gr;
            }
        }
        c.m_Phase += step;
        ++f;
    }
    if (endsHere)
    {
        if (c.m_StopAtEnd)
            c.m_Ended = true;
        else
        {
            c.m_Paused = true;
            c.m_EndClock = 0;
        }
    }
}

void SystemState::MixStreamInto(Channel& c, float* block, int first, int last)
{
    StreamState& st = *c.m_Sound->m_Stream;
    const int sc = st.channels;
    const bool stereo = sc >= 2;
    const double frequency = double(c.m_Frequency) * EffectivePitch(c.m_Group);
    const uint64_t step = uint64_t(std::llround(std::max(0.0, frequency) / kOutputRate * 4294967296.0));
    // The playback-order frames this block interpolates between: from the current one to one past the last
    // one reached, never more than the ring holds.
    const uint64_t index0 = c.m_Phase >> 32;
    uint64_t wanted = ((c.m_Phase + step * uint64_t(last - first)) >> 32) + 2;
    wanted = std::min<uint64_t>(wanted, index0 + StreamState::kCapacity);
    uint64_t available = 0, endAt = 0;
    {
        std::unique_lock<std::mutex> lock(streamMutex);
        // The frames before the current one are done with: the stream thread may write over them.
        st.readCount = std::max(st.readCount, index0);
        streamWake.notify_all();
        if (!output->HasDevice())
            streamWake.wait(lock,
                            [&] { return st.writeCount >= wanted || st.Ended() || st.failed || streamQuit; });
        available = std::min(st.writeCount, wanted);
        endAt = st.endAt;
        streamWindow.assign(size_t(wanted - index0) * size_t(sc), 0.0f);
        for (uint64_t i = index0; i < available; ++i)
        {
            const float* from = st.ring.data() + size_t(i % StreamState::kCapacity) * size_t(sc);
            std::copy(from, from + sc, streamWindow.data() + size_t(i - index0) * size_t(sc));
        }
    }
    const float gl = c.m_BlockGainLeft, gr = c.m_BlockGainRight;
    for (int f = first; f < last; ++f)
    {
        const uint64_t index = c.m_Phase >> 32;
        if (index >= endAt)
        {
            c.m_Ended = true;
            return;
        }
        // A stream that fell behind (a device's mix) waits where it is.
        if (index + 1 >= available && index + 1 < endAt)
            return;
        if (!c.m_Virtual)
        {
            const float* a = streamWindow.data() + size_t(index - index0) * size_t(sc);
            const bool haveNext = index + 1 < endAt;
            const float t = float(uint32_t(c.m_Phase)) * (1.0f / 4294967296.0f);
            const float l1 = haveNext ? a[sc] : 0.0f;
            if (stereo)
            {
                const float r1 = haveNext ? a[sc + 1] : 0.0f;
                block[2 * f] += (a[0] + (l1 - a[0]) * t) * gl;
                block[2 * f + 1] += (a[1] + (r1 - a[1]) * t) * gr;
            }
            else
            {
                const float m = a[0] + (l1 - a[0]) * t;
                block[2 * f] += m * gl;
                block[2 * f + 1] += m * gr;
            }
        }
        c.m_Phase += step;
    }
}

void SystemState::StreamLoop()
{
    std::vector<float> chunk;
    std::unique_lock<std::mutex> lock(streamMutex);
    for (;;)
    {
        std::shared_ptr<StreamState> work;
        streamWake.wait(lock,
                        [&]
                        {
                            if (streamQuit)
                                return true;
                            for (const auto& st : streams)
                                if (st->WantsWork())
                                {
                                    work = st;
                                    return true;
                                }
                            return false;
                        });
        if (streamQuit)
            return;
        StreamState& st = *work;
        st.busy = true;
        if (st.restart)
        {
            st.restart = false;
            st.decodePosition = std::min(st.restartFrame, st.frames);
            st.decoderSeek = true;
        }
        const bool seek = st.decoderSeek;
        st.decoderSeek = false;
        const uint32_t position = st.decodePosition;
        const bool looping = st.looping && st.loopEnd > st.loopStart;
        const uint32_t limit = looping && position < st.loopEnd ? st.loopEnd : st.frames;
        const uint32_t room = uint32_t(StreamState::kCapacity - (st.writeCount - st.readCount));
        const uint32_t want = std::min({room, StreamState::kChunk, limit - position});
        lock.unlock();
        bool ok = !seek || st.decoder->Seek(position);
        int64_t got = 0;
        if (ok && want > 0)
        {
            chunk.resize(size_t(want) * size_t(st.channels));
            got = st.decoder->Read(chunk.data(), want);
            ok = got >= 0;
        }
        lock.lock();
        st.busy = false;
        if (st.released)
        {
            st.decoder.reset();
            st.ring = {};
            st.sourceFrames = {};
        }
        else if (!st.restart) // a restart asked for meanwhile drops this piece
        {
            if (!ok)
            {
                st.failed = true;
                st.endAt = st.writeCount;
            }
            else
            {
                for (int64_t i = 0; i < got; ++i)
                {
                    const size_t slot = size_t(st.writeCount % StreamState::kCapacity);
                    std::copy(chunk.data() + size_t(i) * size_t(st.channels),
                              chunk.data() + size_t(i + 1) * size_t(st.channels),
                              st.ring.data() + slot * size_t(st.channels));
                    st.sourceFrames[slot] = position + uint32_t(i);
                    ++st.writeCount;
                }
                st.decodePosition = position + uint32_t(got);
                // At the loop end (or where the decoder stopped early) a looping stream goes on at the loop
                // start; any other stream has ended.
                // The mode as it is now: a channel may have asked for a loop while this piece was decoded.
                const bool atLimit = st.decodePosition >= limit || (got < int64_t(want) && want > 0);
                if (atLimit && st.looping && st.loopEnd > st.loopStart)
                {
                    st.decodePosition = st.loopStart;
                    st.decoderSeek = true;
                }
                else if (atLimit)
                    st.endAt = st.writeCount;
            }
        }
        streamWake.notify_all();
    }
}

void SystemState::MixChannel(Channel& c, float* block)
{
    if (!sendActive || !(c.m_ReverbMix > 0.0f))
    {
        MixChannelInto(c, block);
        return;
    }
    // The send is taken from the channel's own output, before any group fader.
    channelBuffer.assign(size_t(kBlockFrames) * kOutputChannels, 0.0f);
    MixChannelInto(c, channelBuffer.data());
    for (size_t i = 0; i < channelBuffer.size(); ++i)
    {
        block[i] += channelBuffer[i];
        sendBuffer[i] += channelBuffer[i] * c.m_ReverbMix;
    }
}

void SystemState::BlendReverbs()
{
    // Weights by the listener's distance: 1 inside the minimum distance, falling linearly to 0 at the
    // maximum. Decay is the weighted mean; the wet gain the weighted sum of room gains over max(1, Σw).
    double weights = 0.0, decay = 0.0, wet = 0.0;
    for (const auto& r : reverbs)
    {
        if (r->m_Released || !r->m_Active)
            continue;
        const float d = Length(Sub(r->m_Position, listenerPosition));
        double w = 0.0;
        if (d <= r->m_MinDistance)
            w = 1.0;
        else if (d < r->m_MaxDistance)
            w = double(r->m_MaxDistance - d) / double(r->m_MaxDistance - r->m_MinDistance);
        if (w <= 0.0)
            continue;
        weights += w;
        decay += w * r->m_Properties.decayTime;
        wet += w * (r->m_Properties.room <= -10000 ? 0.0 : std::pow(10.0, r->m_Properties.room / 2000.0));
    }
    sendActive = weights > 0.0;
    reverbUnit->m_Params[DSPParam::kReverbDryLevel] = -10000.0f;
    reverbUnit->m_Params[DSPParam::kReverbLevel] = 0.0f;
    if (!sendActive)
    {
        reverbUnit->m_Params[DSPParam::kReverbRoom] = -10000.0f;
        return;
    }
    wet /= std::max(1.0, weights);
    reverbUnit->m_Params[DSPParam::kReverbDecayTime] = std::clamp(float(decay / weights), 0.1f, 20.0f);
    reverbUnit->m_Params[DSPParam::kReverbRoom] =
        wet > 0.0 ? std::max(-10000.0f, float(2000.0 * std::log10(wet))) : -10000.0f;
}

const float* SystemState::ReadUnit(DSP& unit)
{
    if (&unit == reverbUnit)
    {
        // The send bus, gathered while the master group's sum was read, is this unit's input.
        if (unit.m_RenderedBlock == blocksRendered)
            return unit.m_Buffer.data();
        unit.m_RenderedBlock = blocksRendered;
        unit.m_Buffer = sendBuffer;
        if (unit.m_Active && !unit.m_Bypass)
            ProcessBuiltinUnit(unit, unit.m_Buffer.data(), kBlockFrames);
        return unit.m_Buffer.data();
    }
    if (unit.m_RenderedBlock == blocksRendered)
        return unit.m_Buffer.data();
    unit.m_RenderedBlock = blocksRendered;
    unit.m_Buffer.assign(size_t(kBlockFrames) * kOutputChannels, 0.0f);
    if (!unit.m_Active)
        return unit.m_Buffer.data();
    float* out = unit.m_Buffer.data();
    for (const auto& connection : unit.m_Inputs)
    {
        const float* in = ReadUnit(*connection->m_Input);
        const float mix = connection->m_Mix;
        for (size_t i = 0; i < unit.m_Buffer.size(); ++i)
            out[i] += mix * in[i];
    }
    if (unit.m_SumOfGroup != nullptr)
        for (Channel* c : unit.m_SumOfGroup->m_BlockChannels)
            MixChannel(*c, out);
    if (unit.m_Bypass)
        return out;
    if (unit.m_Type == DSPType::Custom)
    {
        if (unit.m_Read)
        {
            std::vector<float> in(unit.m_Buffer);
            unit.m_Read(in.data(), out, kBlockFrames, kOutputChannels);
        }
    }
    else
        ProcessBuiltinUnit(unit, out, kBlockFrames);
    return out;
}

void SystemState::Record()
{
    for (Recording& r : recorders)
    {
        if (r.sound == nullptr || r.sound->m_Released || !r.driver.produce || r.sound->m_Frames == 0)
            continue;
        r.owed += double(kBlockFrames) * double(r.sound->m_Frequency) / double(kOutputRate);
        const int frames = int(r.owed);
        r.owed -= frames;
        r.scratch.assign(size_t(frames), 0.0f);
        r.driver.produce(r.scratch.data(), frames);
        for (int i = 0; i < frames; ++i)
        {
            if (r.position >= r.sound->m_Frames)
            {
                if (!r.loop)
                {
                    r.sound = nullptr; // the sound is full
                    break;
                }
                r.position = 0;
            }
            const float v = r.scratch[size_t(i)];
            r.sound->m_Samples[size_t(r.position) * size_t(r.sound->m_Channels)] =
                std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
            ++r.position;
        }
    }
}

void SystemState::RenderBlock()
{
    Record();
    ChooseVirtualVoices();
    BlendReverbs();
    sendBuffer.assign(size_t(kBlockFrames) * kOutputChannels, 0.0f);
    // Faders are applied as each group's head is read; the history rings record the heads' outputs.
    const float* out = ReadUnit(*master->m_Fader);
    for (const auto& g : groups)
    {
        if (g->m_Released || g->m_Fader->m_RenderedBlock != blocksRendered)
            continue;
        const float* head = g->m_Fader->m_Buffer.data();
        for (int f = 0; f < kBlockFrames; ++f)
        {
            g->m_History[2 * g->m_HistoryPos] = head[2 * f];
            g->m_History[2 * g->m_HistoryPos + 1] = head[2 * f + 1];
            g->m_HistoryPos = (g->m_HistoryPos + 1) % kHistoryFrames;
        }
    }
    mixBuffer.assign(out, out + size_t(kBlockFrames) * kOutputChannels);
    if (captureTarget != nullptr)
    {
        std::copy(mixBuffer.begin(), mixBuffer.end(), captureTarget);
        captureTarget += mixBuffer.size();
    }
    else
        output->Write(mixBuffer.data(), kBlockFrames);
    clock += kBlockFrames;
    ++blocksRendered;
}

void SystemState::MixerLoop()
{
    Lock lock(mutex);
    for (;;)
    {
        wake.wait(lock, [&] { return quit || blocksOwed > 0; });
        if (quit)
            return;
        while (blocksOwed > 0)
        {
            RenderBlock();
            --blocksOwed;
        }
        wake.notify_all();
    }
}

void SystemState::RenderOwed(Lock& lock, int blocks)
{
    if (blocks <= 0)
        return;
    blocksOwed += blocks;
    wake.notify_all();
    wake.wait(lock, [&] { return blocksOwed == 0 || quit; });
}

// ---------------------------------------------------------------------------------------------------
// System

System::System() : m_State(std::make_unique<SystemState>())
{
}

System::~System()
{
    close();
}

Result System::setOutput(std::unique_ptr<Output> output)
{
    SystemState::Lock lock(m_State->mutex);
    if (m_State->initialised)
        return kErrInitialized;
    if (!output)
        return kErrInvalidParam;
    m_State->output = std::move(output);
    return kOk;
}

Output* System::getOutput() const
{
    return m_State->output.get();
}

Result System::setSoftwareChannels(int realVoices)
{
    SystemState::Lock lock(m_State->mutex);
    if (m_State->initialised)
        return kErrInitialized;
    if (realVoices < 0 || realVoices > 4095)
        return kErrInvalidParam;
    m_State->realVoices = realVoices;
    return kOk;
}

Result System::setFileHooks(FileHooks hooks)
{
    SystemState::Lock lock(m_State->mutex);
    m_State->fileHooks = std::move(hooks);
    return kOk;
}

Result System::setClockSource(std::function<double()> seconds)
{
    SystemState::Lock lock(m_State->mutex);
    m_State->clockSource = std::move(seconds);
    return kOk;
}

Result System::init(int maxChannels)
{
    SystemState::Lock lock(m_State->mutex);
    const bool device = m_State->output->HasDevice();
    if (m_State->initialised)
        return kErrInitialized;
    if (maxChannels <= 0 || maxChannels > 4095)
        return kErrInvalidParam;
    if (m_State->output->HasDevice())
        m_State->output->SetPull(
            [state = m_State.get()](float* out, int frames)
            {
                // The device's thread mixes one block under the lock, as the mixer thread would.
                SystemState::Lock lock(state->mutex);
                const size_t count = size_t(frames) * kOutputChannels;
                if (!state->initialised || state->quit || frames != kBlockFrames)
                {
                    std::fill(out, out + count, 0.0f);
                    return;
                }
                state->RenderBlock();
                std::copy(state->mixBuffer.begin(), state->mixBuffer.begin() + long(count), out);
            });
    if (!device && !m_State->output->Start())
        return kErrInitialization;
    m_State->maxChannels = maxChannels;
    m_State->master = m_State->NewGroup("master group");
    // The reverb unit's output joins the master group below its fader, after the master's own sum.
    m_State->reverbUnit = m_State->NewUnit(DSPType::SfxReverb);
    m_State->master->m_Fader->addInput(m_State->reverbUnit);
    m_State->quit = false;
    m_State->initialised = true;
    m_State->mixer = std::thread([state = m_State.get()] { state->MixerLoop(); });
    m_State->fileThread = std::thread([state = m_State.get()] { state->FileLoop(); });
    {
        std::lock_guard<std::mutex> streamLock(m_State->streamMutex);
        m_State->streamQuit = false;
    }
    m_State->streamThread = std::thread([state = m_State.get()] { state->StreamLoop(); });
    // A device starts outside the lock: its callback takes the lock while the device holds its own.
    lock.unlock();
    if (device && !m_State->output->Start())
    {
        close();
        return kErrInitialization;
    }
    return kOk;
}

Result System::update()
{
    SystemState& s = *m_State;
    std::vector<Channel*> spatial;
    {
        SystemState::Lock lock(s.mutex);
        if (!s.initialised)
            return kErrUninitialized;
        for (const auto& c : s.channels)
            if (!c->m_Finished && !c->m_Ended && (c->m_Mode & kMode3D) != 0)
                spatial.push_back(c.get());
    }
    // Distance attenuation: the engine's rolloff callback, else the built-in inverse curve.
    for (Channel* c : spatial)
    {
        float distance, minDistance, maxDistance;
        RolloffCallback rolloff;
        {
            SystemState::Lock lock(s.mutex);
            distance = Length(Sub(c->m_Position, s.listenerPosition));
            minDistance = c->m_MinDistance;
            maxDistance = c->m_MaxDistance;
            rolloff = s.rolloff;
        }
        float attenuation;
        if (rolloff)
            attenuation = rolloff(c, distance);
        else
        {
            const float d = std::clamp(distance, minDistance, maxDistance);
            attenuation =
                d <= minDistance ? 1.0f : minDistance / (minDistance + s.rolloffScale * (d - minDistance));
        }
        if (!Finite(attenuation))
            attenuation = 0.0f;
        SystemState::Lock lock(s.mutex);
        c->m_Attenuation = std::max(0.0f, attenuation);
    }
    {
        SystemState::Lock lock(s.mutex);
        if (!s.output->HasDevice() && s.clockSource && !s.capturing)
        {
            const double seconds = s.clockSource();
            if (std::isfinite(seconds) && seconds > 0.0)
            {
                const double due = std::floor(seconds * kOutputRate / kBlockFrames);
                const double owed = due - double(s.blocksRendered + uint64_t(s.blocksOwed));
                // More than ten minutes owed at once is a clock jump, not audio to render.
                const double cap = 600.0 * kOutputRate / kBlockFrames;
                s.RenderOwed(lock, int(std::clamp(owed, 0.0, cap)));
            }
        }
    }
    // Completed non-blocking opens, then end callbacks of channels that finished, in the order they were
    // played.
    std::vector<std::pair<Sound*, std::function<void(Sound*, Result)>>> opened;
    std::vector<std::pair<Channel*, ChannelCallback>> ended;
    {
        SystemState::Lock lock(s.mutex);
        opened.swap(s.openedCallbacks);
        for (const auto& c : s.channels)
            if (c->m_Ended && !c->m_Finished)
            {
                c->m_Finished = true;
                ended.emplace_back(c.get(), c->m_OnEnd);
            }
    }
    for (auto& [sound, callback] : opened)
    {
        OpenState state = kOpenStateReady;
        Result result = kOk;
        sound->getOpenState(&state, &result);
        callback(sound, result);
    }
    for (auto& [channel, callback] : ended)
        if (callback)
            callback(channel);
    return kOk;
}

Result System::setCapture(bool capture)
{
    SystemState::Lock lock(m_State->mutex);
    if (!m_State->initialised)
        return kErrUninitialized;
    m_State->capturing = capture;
    return kOk;
}

bool System::isCapturing() const
{
    SystemState::Lock lock(m_State->mutex);
    return m_State->capturing;
}

Result System::addRecordDriver(RecordDriver driver)
{
    SystemState::Lock lock(m_State->mutex);
    SystemState::Recording r;
    r.driver = std::move(driver);
    m_State->recorders.push_back(std::move(r));
    return kOk;
}

Result System::getRecordNumDrivers(int* count) const
{
    if (count == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_State->mutex);
    *count = int(m_State->recorders.size());
    return kOk;
}

Result System::getRecordDriverInfo(int index, std::string* name, uint8_t guid[16]) const
{
    SystemState::Lock lock(m_State->mutex);
    if (index < 0 || size_t(index) >= m_State->recorders.size())
        return kErrInvalidParam;
    const RecordDriver& d = m_State->recorders[size_t(index)].driver;
    if (name != nullptr)
        *name = d.name;
    if (guid != nullptr)
        std::copy(std::begin(d.guid), std::end(d.guid), guid);
    return kOk;
}

Result System::getRecordDriverCaps(int index, uint32_t* caps, int* minFrequency, int* maxFrequency) const
{
    SystemState::Lock lock(m_State->mutex);
    if (index < 0 || size_t(index) >= m_State->recorders.size())
        return kErrInvalidParam;
    const RecordDriver& d = m_State->recorders[size_t(index)].driver;
    if (caps != nullptr)
        *caps = d.caps;
    if (minFrequency != nullptr)
        *minFrequency = d.minFrequency;
    if (maxFrequency != nullptr)
        *maxFrequency = d.maxFrequency;
    return kOk;
}

Result System::recordStart(int index, Sound* sound, bool loop)
{
    SystemState::Lock lock(m_State->mutex);
    if (!m_State->initialised)
        return kErrUninitialized;
    if (index < 0 || size_t(index) >= m_State->recorders.size())
        return kErrInvalidParam;
    if (sound == nullptr || sound->m_Released || sound->m_Stream || sound->m_System != m_State.get() ||
        sound->m_Samples.size() < size_t(sound->m_Frames) * size_t(sound->m_Channels))
        return kErrInvalidHandle;
    SystemState::Recording& r = m_State->recorders[size_t(index)];
    r.sound = sound;
    r.loop = loop;
    r.position = 0;
    r.owed = 0.0;
    return kOk;
}

Result System::recordStop(int index)
{
    SystemState::Lock lock(m_State->mutex);
    if (index < 0 || size_t(index) >= m_State->recorders.size())
        return kErrInvalidParam;
    m_State->recorders[size_t(index)].sound = nullptr;
    return kOk;
}

Result System::isRecording(int index, bool* recording) const
{
    SystemState::Lock lock(m_State->mutex);
    if (recording == nullptr || index < 0 || size_t(index) >= m_State->recorders.size())
        return kErrInvalidParam;
    *recording = m_State->recorders[size_t(index)].sound != nullptr;
    return kOk;
}

Result System::getRecordPosition(int index, uint32_t* position) const
{
    SystemState::Lock lock(m_State->mutex);
    if (position == nullptr || index < 0 || size_t(index) >= m_State->recorders.size())
        return kErrInvalidParam;
    *position = m_State->recorders[size_t(index)].position;
    return kOk;
}

Result System::readFromMixer(float* interleaved, int blocks)
{
    SystemState::Lock lock(m_State->mutex);
    if (!m_State->initialised)
        return kErrUninitialized;
    if (!m_State->capturing)
        return kErrNotReady;
    if (interleaved == nullptr || blocks < 0)
        return kErrInvalidParam;
    m_State->captureTarget = interleaved;
    m_State->RenderOwed(lock, blocks);
    m_State->captureTarget = nullptr;
    return kOk;
}

Result System::renderBlocks(int blocks)
{
    SystemState::Lock lock(m_State->mutex);
    if (!m_State->initialised)
        return kErrUninitialized;
    if (blocks < 0)
        return kErrInvalidParam;
    m_State->RenderOwed(lock, blocks);
    return kOk;
}

Result System::close()
{
    SystemState& s = *m_State;
    {
        SystemState::Lock lock(s.mutex);
        if (!s.initialised)
            return kOk;
        s.quit = true;
        s.wake.notify_all();
        s.fileWake.notify_all();
    }
    {
        std::lock_guard<std::mutex> streamLock(s.streamMutex);
        s.streamQuit = true;
        s.streamWake.notify_all();
    }
    if (s.mixer.joinable())
        s.mixer.join();
    if (s.fileThread.joinable())
        s.fileThread.join();
    if (s.streamThread.joinable())
        s.streamThread.join();
    // A device's callback takes the lock: the device stops first, outside it.
    s.output->Stop();
    SystemState::Lock lock(s.mutex);
    s.initialised = false;
    return kOk;
}

Result SystemState::OpenBytes(const char* nameOrData, uint32_t mode, const CreateSoundInfo* info,
                              std::vector<DecodedSound>& decoded, std::vector<OpenedDecoder>& streams)
{
    // A stream keeps its (compressed) bytes and decoders; anything else is decoded whole now.
    const bool stream = (mode & kModeCreateStream) != 0;
    auto open = [&](const uint8_t* bytes, size_t size) -> Result
    {
        if (!stream)
            return DecodeAny(bytes, size, decoded, nullptr);
        auto shared = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
        return OpenDecoders(std::move(shared), streams, nullptr);
    };
    if ((mode & kModeOpenUser) != 0)
    {
        // User-supplied PCM: the read callback fills the whole sound at creation.
        if (info == nullptr || info->channels <= 0 || info->channels > 8 || info->defaultFrequency <= 0 ||
            !info->pcmRead || uint64_t(info->lengthFrames) * uint64_t(info->channels) > kMaxDecodedSamples)
            return kErrInvalidParam;
        decoded.resize(1);
        DecodedSound& d = decoded[0];
        d.channels = info->channels;
        d.rate = info->defaultFrequency;
        d.frames = info->lengthFrames;
        d.loopEnd = d.frames;
        d.samples.assign(size_t(d.frames) * d.channels, 0.0f);
        if (d.frames != 0)
            info->pcmRead(d.samples.data(), d.frames);
        return kOk;
    }
    if (nameOrData == nullptr)
        return kErrInvalidParam;
    if ((mode & kModeOpenMemory) != 0)
    {
        if (info == nullptr || info->length == 0)
            return kErrInvalidParam;
        return open(reinterpret_cast<const uint8_t*>(nameOrData) + info->fileOffset, size_t(info->length));
    }
    std::vector<uint8_t> bytes;
    const uint64_t offset = info != nullptr ? info->fileOffset : 0;
    const uint64_t length = info != nullptr ? info->length : 0;
    FileHooks hooks;
    {
        Lock lock(mutex);
        hooks = fileHooks;
    }
    const bool read = hooks.read ? hooks.read(nameOrData, bytes, offset, length)
                                 : ReadWholeFile(nameOrData, bytes, offset, length);
    if (!read)
        return kErrFileNotFound;
    return open(bytes.data(), bytes.size());
}

void SystemState::FillSound(Sound& sound, std::vector<DecodedSound>& decoded,
                            std::vector<OpenedDecoder>& openedStreams, uint32_t mode)
{
    // A sound opened on the file thread already names this system, and callers find the lock through that
    // pointer without holding it: it is written only when it changes.
    auto SetSystem = [this](Sound& target)
    {
        if (target.m_System != this)
            target.m_System = this;
    };
    auto fill = [&](Sound& target, DecodedSound& d)
    {
        SetSystem(target);
        target.m_Channels = d.channels;
        target.m_Frequency = d.rate;
        target.m_Frames = d.frames;
        target.m_LoopStart = d.loopStart;
        target.m_LoopEnd = d.loopEnd;
        target.m_Mode = mode;
        target.m_Samples = std::move(d.samples);
    };
    auto fillStream = [&](Sound& target, OpenedDecoder& opened)
    {
        auto st = std::make_shared<StreamState>();
        st->channels = opened.decoder->Channels();
        st->frames = opened.decoder->Frames();
        st->loopStart = opened.loopStart;
        st->loopEnd = opened.loopEnd;
        st->looping = (mode & kModeLoopNormal) != 0;
        st->ring.assign(size_t(StreamState::kCapacity) * size_t(st->channels), 0.0f);
        st->sourceFrames.assign(StreamState::kCapacity, 0);
        SetSystem(target);
        target.m_Channels = st->channels;
        target.m_Frequency = opened.decoder->Rate();
        target.m_Frames = st->frames;
        target.m_LoopStart = opened.loopStart;
        target.m_LoopEnd = opened.loopEnd;
        target.m_Mode = mode;
        st->decoder = std::move(opened.decoder);
        target.m_Stream = st;
        // The stream thread starts decoding at once, so the first play finds its data.
        std::lock_guard<std::mutex> lock(streamMutex);
        streams.push_back(std::move(st));
        streamWake.notify_all();
    };
    SetSystem(sound);
    if (sound.m_Mode != mode)
        sound.m_Mode = mode;
    const size_t count = decoded.size() + openedStreams.size();
    auto one = [&](Sound& target, size_t i)
    {
        if (i < decoded.size())
            fill(target, decoded[i]);
        else
            fillStream(target, openedStreams[i - decoded.size()]);
    };
    if (count == 1)
        one(sound, 0);
    else
        for (size_t i = 0; i < count; ++i)
        {
            // A container of several sub-sounds: a parent without samples of its own.
            auto sub = std::unique_ptr<Sound>(new Sound());
            one(*sub, i);
            sub->m_Parent = &sound;
            sound.m_SubSounds.push_back(std::move(sub));
        }
}

void SystemState::FileLoop()
{
    Lock lock(mutex);
    for (;;)
    {
        fileWake.wait(lock, [&] { return quit || !openJobs.empty(); });
        if (quit)
            return;
        OpenJob job = std::move(openJobs.front());
        openJobs.erase(openJobs.begin());
        ++opensRunning;
        lock.unlock();
        std::vector<DecodedSound> decoded;
        std::vector<OpenedDecoder> streams;
        const char* source =
            job.fromMemory ? reinterpret_cast<const char*>(job.memory.data()) : job.name.c_str();
        CreateSoundInfo info = job.info;
        if (job.fromMemory)
            info.fileOffset = 0;
        const Result result = OpenBytes(source, job.mode, &info, decoded, streams);
        lock.lock();
        if (!job.sound->m_Released)
        {
            if (result == kOk)
                FillSound(*job.sound, decoded, streams, job.mode);
            job.sound->m_OpenResult = result;
            job.sound->m_OpenState = result == kOk ? kOpenStateReady : kOpenStateError;
            if (job.info.onOpened)
                openedCallbacks.emplace_back(job.sound, job.info.onOpened);
        }
        --opensRunning;
        fileWake.notify_all();
    }
}

Result System::createSound(const char* nameOrData, uint32_t mode, const CreateSoundInfo* info, Sound** sound)
{
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = nullptr;
    SystemState& s = *m_State;
    {
        SystemState::Lock lock(s.mutex);
        if (!s.initialised)
            return kErrUninitialized;
    }
    if ((mode & kModeNonBlocking) != 0 && (mode & kModeOpenUser) == 0)
    {
        if (nameOrData == nullptr ||
            ((mode & kModeOpenMemory) != 0 && (info == nullptr || info->length == 0)))
            return kErrInvalidParam;
        SystemState::OpenJob job;
        job.mode = mode;
        if (info != nullptr)
            job.info = *info;
        if ((mode & kModeOpenMemory) != 0)
        {
            // The caller's memory may go away before the file thread reads it.
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(nameOrData) + info->fileOffset;
            job.memory.assign(bytes, bytes + info->length);
            job.fromMemory = true;
        }
        else
            job.name = nameOrData;
        SystemState::Lock lock(s.mutex);
        auto loading = std::unique_ptr<Sound>(new Sound());
        loading->m_System = &s;
        loading->m_Mode = mode;
        loading->m_OpenState = kOpenStateLoading;
        job.sound = loading.get();
        s.sounds.push_back(std::move(loading));
        s.openJobs.push_back(std::move(job));
        s.fileWake.notify_all();
        *sound = s.sounds.back().get();
        return kOk;
    }
    std::vector<DecodedSound> decoded;
    std::vector<OpenedDecoder> streams;
    const Result r = s.OpenBytes(nameOrData, mode, info, decoded, streams);
    if (r != kOk)
        return r;
    SystemState::Lock lock(s.mutex);
    auto result = std::unique_ptr<Sound>(new Sound());
    s.FillSound(*result, decoded, streams, mode);
    s.sounds.push_back(std::move(result));
    *sound = s.sounds.back().get();
    return kOk;
}

Result System::waitForOpens()
{
    SystemState::Lock lock(m_State->mutex);
    if (!m_State->initialised)
        return kErrUninitialized;
    m_State->fileWake.wait(
        lock, [&] { return m_State->quit || (m_State->openJobs.empty() && m_State->opensRunning == 0); });
    return kOk;
}

Result System::playSound(Sound* sound, ChannelGroup* group, bool paused, Channel** channel)
{
    SystemState& s = *m_State;
    SystemState::Lock lock(s.mutex);
    if (channel != nullptr)
        *channel = nullptr;
    if (!s.initialised)
        return kErrUninitialized;
    if (sound == nullptr || sound->m_Released || sound->m_System != &s)
        return kErrInvalidHandle;
    if (sound->m_OpenState == kOpenStateLoading)
        return kErrNotReady;
    if (sound->m_OpenState == kOpenStateError)
        return sound->m_OpenResult;
    if (!sound->m_SubSounds.empty())
        return kErrSubsounds;
    if (group != nullptr && (group->m_Released || group->m_System != &s))
        return kErrInvalidHandle;
    int playing = 0;
    for (const auto& c : s.channels)
        playing += !c->m_Finished && !c->m_Ended ? 1 : 0;
    if (playing >= s.maxChannels)
        return kErrChannelAlloc;
    auto c = std::unique_ptr<Channel>(new Channel());
    c->m_System = &s;
    c->m_Sound = sound;
    c->m_Group = group != nullptr ? group : s.master;
    c->m_Index = s.nextChannelIndex++;
    c->m_Frequency = float(sound->m_Frequency);
    c->m_Mode = sound->m_Mode;
    c->m_Paused = paused;
    if (sound->m_Stream)
    {
        // One channel plays a stream: a new play takes it over from the start.
        for (const auto& other : s.channels)
            if (other->m_Sound == sound && !other->m_Finished)
                other->m_Ended = true;
        std::lock_guard<std::mutex> streamLock(s.streamMutex);
        StreamState& st = *sound->m_Stream;
        st.looping = (c->m_Mode & kModeLoopNormal) != 0;
        if (st.played)
            st.Restart(0);
        st.played = true;
        s.streamWake.notify_all();
    }
    s.channels.push_back(std::move(c));
    if (channel != nullptr)
        *channel = s.channels.back().get();
    return kOk;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    SystemState::Lock lock(m_State->mutex);
    if (group == nullptr)
        return kErrInvalidParam;
    if (!m_State->initialised)
        return kErrUninitialized;
    *group = m_State->NewGroup(name != nullptr ? name : "");
    // A new group plays into the master group until it is added elsewhere.
    m_State->master->addGroup(*group);
    return kOk;
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    SystemState::Lock lock(m_State->mutex);
    if (group == nullptr)
        return kErrInvalidParam;
    if (!m_State->initialised)
        return kErrUninitialized;
    *group = m_State->master;
    return kOk;
}

Result System::createDSPByType(DSPType type, DSP** unit)
{
    SystemState::Lock lock(m_State->mutex);
    if (unit == nullptr)
        return kErrInvalidParam;
    *unit = nullptr;
    if (type == DSPType::Unknown || type == DSPType::Custom || int(type) > int(DSPType::Custom))
        return kErrInvalidParam;
    *unit = m_State->NewUnit(type);
    return kOk;
}

Result System::createDSP(DSPReadCallback read, DSP** unit)
{
    SystemState::Lock lock(m_State->mutex);
    if (unit == nullptr || !read)
        return kErrInvalidParam;
    *unit = m_State->NewUnit(DSPType::Custom);
    (*unit)->m_Read = std::move(read);
    return kOk;
}

Result System::getDSPClock(uint32_t* high, uint32_t* low) const
{
    if (high == nullptr || low == nullptr)
        return kErrInvalidParam;
    const uint64_t clock = getDSPClock64();
    *high = uint32_t(clock >> 32);
    *low = uint32_t(clock);
    return kOk;
}

uint64_t System::getDSPClock64() const
{
    SystemState::Lock lock(m_State->mutex);
    return m_State->clock;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    if (!Finite(dopplerScale) || !Finite(distanceFactor) || !Finite(rolloffScale) || dopplerScale < 0.0f ||
        distanceFactor <= 0.0f || rolloffScale < 0.0f)
        return kErrInvalidParam;
    SystemState::Lock lock(m_State->mutex);
    m_State->dopplerScale = dopplerScale;
    m_State->distanceFactor = distanceFactor;
    m_State->rolloffScale = rolloffScale;
    return kOk;
}

Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up)
{
    if (listener != 0)
        return kErrInvalidParam;
    for (const Vector* v : {position, velocity, forward, up})
        if (v != nullptr && !FiniteVector(*v))
            return kErrInvalidParam;
    SystemState::Lock lock(m_State->mutex);
    if (position != nullptr)
        m_State->listenerPosition = *position;
    if (velocity != nullptr)
        m_State->listenerVelocity = *velocity;
    if (forward != nullptr)
        m_State->listenerForward = *forward;
    if (up != nullptr)
        m_State->listenerUp = *up;
    return kOk;
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    SystemState::Lock lock(m_State->mutex);
    m_State->rolloff = std::move(callback);
    return kOk;
}

Result System::createReverb(Reverb** reverb)
{
    if (reverb == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_State->mutex);
    *reverb = nullptr;
    if (!m_State->initialised)
        return kErrUninitialized;
    auto r = std::unique_ptr<Reverb>(new Reverb());
    r->m_System = m_State.get();
    m_State->reverbs.push_back(std::move(r));
    *reverb = m_State->reverbs.back().get();
    return kOk;
}

Result System::getReverbUnit(DSP** unit) const
{
    if (unit == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_State->mutex);
    *unit = m_State->reverbUnit;
    return m_State->initialised ? kOk : kErrUninitialized;
}

Result System::getChannelsPlaying(int* playing) const
{
    if (playing == nullptr)
        return kErrInvalidParam;
    SystemState::Lock lock(m_State->mutex);
    *playing = 0;
    for (const auto& c : m_State->channels)
        *playing += !c->m_Finished && !c->m_Ended ? 1 : 0;
    return kOk;
}
} // namespace AudioKit
