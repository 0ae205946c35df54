// The kit's mix against the independent numpy/scipy reference of Tests/mix_reference.py: resampling,
// pans, 3D, pan level, groups, pitch, delays, loops and the built-in units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Kits/Audio/AudioKit.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"
#include "Runtime/Testing/CommandOutput.h"

using namespace AudioKit;

namespace
{
struct TestSound
{
    int channels = 1;
    int rate = 44100;
    uint32_t loopStart = 0, loopEnd = 0;
    std::vector<int16_t> samples;
};

TestSound Sine(int channels, int rate, int frames, double hz, double amplitude)
{
    TestSound s;
    s.channels = channels;
    s.rate = rate;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.samples.push_back(
                int16_t(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * (c + 1) * i / rate))));
    return s;
}

TestSound Noise(int frames, uint32_t seed)
{
    TestSound s;
    for (int i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        s.samples.push_back(int16_t(int32_t(seed >> 16) - 32768));
    }
    return s;
}

struct TestUnit
{
    std::string type;
    // The unit's parameters by index (DSPParam), and the same values by name for the reference.
    std::vector<std::pair<int, float>> params;
    std::vector<std::pair<std::string, float>> named;
};

TestUnit LowPass(float cutoff, float q)
{
    return {
        "lowpass", {{DSPParam::kCutoff, cutoff}, {DSPParam::kResonance, q}}, {{"cutoff", cutoff}, {"q", q}}};
}
TestUnit HighPass(float cutoff, float q)
{
    return {
        "highpass", {{DSPParam::kCutoff, cutoff}, {DSPParam::kResonance, q}}, {{"cutoff", cutoff}, {"q", q}}};
}
TestUnit Echo(float delay, float decay, float dry, float wet)
{
    return {"echo",
            {{DSPParam::kEchoDelay, delay},
             {DSPParam::kEchoDecay, decay},
             {DSPParam::kEchoDry, dry},
             {DSPParam::kEchoWet, wet}},
            {{"delay", delay}, {"decay", decay}, {"dry", dry}, {"wet", wet}}};
}
TestUnit Distortion(float level)
{
    return {"distortion", {{DSPParam::kDistortionLevel, level}}, {{"level", level}}};
}
TestUnit Chorus(float dry, float wet1, float wet2, float wet3, float delay, float rate, float depth)
{
    return {"chorus",
            {{DSPParam::kChorusDry, dry},
             {DSPParam::kChorusWet1, wet1},
             {DSPParam::kChorusWet2, wet2},
             {DSPParam::kChorusWet3, wet3},
             {DSPParam::kChorusDelay, delay},
             {DSPParam::kChorusRate, rate},
             {DSPParam::kChorusDepth, depth}},
            {{"dry", dry},
             {"wet1", wet1},
             {"wet2", wet2},
             {"wet3", wet3},
             {"delay", delay},
             {"rate", rate},
             {"depth", depth}}};
}
TestUnit SfxReverb(float decay, float room, float level, float dry)
{
    return {"sfxreverb",
            {{DSPParam::kReverbDecayTime, decay},
             {DSPParam::kReverbRoom, room},
             {DSPParam::kReverbLevel, level},
             {DSPParam::kReverbDryLevel, dry}},
            {{"decay", decay}, {"room", room}, {"level", level}, {"drymb", dry}}};
}

struct TestGroup
{
    std::string name, parent = "master";
    float volume = 1, pitch = 1;
    bool mute = false;
    std::vector<TestUnit> units = {};
};

struct TestChannel
{
    TestSound sound;
    std::string group = "master";
    float volume = 1, pan = 0;
    float frequency = -1;
    bool mode3D = false, loop = false, mute = false;
    Vector position;
    float panLevel = 1, spread = 0;
    float attenuation = -1; // < 0: the built-in curve
    float minDistance = 1, maxDistance = 10000;
    uint64_t start = 0, end = 0;
    float reverbMix = 1;
};

struct TestReverb
{
    Vector position;
    float minDistance = 1, maxDistance = 10;
    int room = -1000;
    float decay = 1.0f;
    bool active = true;
};

struct Scenario
{
    int blocks = 4;
    float masterVolume = 1;
    Vector listenerPosition, forward{0, 0, 1}, up{0, 1, 0};
    float rolloffScale = 1;
    std::vector<TestGroup> groups;
    std::vector<TestChannel> channels;
    std::vector<TestReverb> reverbs;
};

std::string Vec(const Vector& v)
{
    char b[128];
    std::snprintf(b, sizeof(b), "[%.9g,%.9g,%.9g]", v.x, v.y, v.z);
    return b;
}

std::string Json(const Scenario& s)
{
    std::string j =
        "{\"blocks\":" + std::to_string(s.blocks) + ",\"rolloffScale\":" + std::to_string(s.rolloffScale);
    j += ",\"listener\":{\"position\":" + Vec(s.listenerPosition) + ",\"forward\":" + Vec(s.forward) +
         ",\"up\":" + Vec(s.up) + "}";
    j += ",\"groups\":[{\"name\":\"master\",\"volume\":" + std::to_string(s.masterVolume) + "}";
    for (const TestGroup& g : s.groups)
    {
        j += ",{\"name\":\"" + g.name + "\",\"parent\":\"" + g.parent +
             "\",\"volume\":" + std::to_string(g.volume) + ",\"pitch\":" + std::to_string(g.pitch) +
             ",\"mute\":" + (g.mute ? "true" : "false") + ",\"units\":[";
        for (size_t i = 0; i < g.units.size(); ++i)
        {
            const TestUnit& u = g.units[i];
            std::string unit = "{\"type\":\"" + u.type + "\"";
            for (const auto& [name, value] : u.named)
            {
                char b[128];
                std::snprintf(b, sizeof(b), ",\"%s\":%.9g", name.c_str(), value);
                unit += b;
            }
            j += (i ? "," : "") + unit + "}";
        }
        j += "]}";
    }
    j += "],\"reverbs\":[";
    for (size_t i = 0; i < s.reverbs.size(); ++i)
    {
        const TestReverb& r = s.reverbs[i];
        char b[512];
        std::snprintf(
            b, sizeof(b),
            "%s{\"position\":%s,\"min\":%.9g,\"max\":%.9g,\"room\":%d,\"decay\":%.9g,\"active\":%s}",
            i ? "," : "", Vec(r.position).c_str(), r.minDistance, r.maxDistance, r.room, r.decay,
            r.active ? "true" : "false");
        j += b;
    }
    j += "],\"channels\":[";
    for (size_t i = 0; i < s.channels.size(); ++i)
    {
        const TestChannel& c = s.channels[i];
        char b[1024];
        std::snprintf(
            b, sizeof(b),
            "{\"group\":\"%s\",\"volume\":%.9g,\"pan\":%.9g,\"mode3d\":%s,\"loop\":%s,\"mute\":%s,"
            "\"position\":%s,\"panLevel\":%.9g,\"spread\":%.9g,\"minDistance\":%.9g,\"maxDistance\":%.9g,"
            "\"start\":%llu,\"end\":%llu",
            c.group.c_str(), c.volume, c.pan, c.mode3D ? "true" : "false", c.loop ? "true" : "false",
            c.mute ? "true" : "false", Vec(c.position).c_str(), c.panLevel, c.spread, c.minDistance,
            c.maxDistance, (unsigned long long)c.start, (unsigned long long)c.end);
        j += (i ? "," : "") + std::string(b);
        if (c.frequency > 0)
            j += ",\"frequency\":" + std::to_string(c.frequency);
        if (c.attenuation >= 0)
            j += ",\"attenuation\":" + std::to_string(c.attenuation);
        j += ",\"reverbMix\":" + std::to_string(c.reverbMix);
        j += ",\"sound\":{\"channels\":" + std::to_string(c.sound.channels) +
             ",\"rate\":" + std::to_string(c.sound.rate) +
             ",\"loopStart\":" + std::to_string(c.sound.loopStart) +
             ",\"loopEnd\":" + std::to_string(c.sound.loopEnd) + ",\"samples\":[";
        for (size_t k = 0; k < c.sound.samples.size(); ++k)
            j += (k ? "," : "") + std::to_string(c.sound.samples[k]);
        j += "]}}";
    }
    return j + "]}";
}

std::vector<double> Reference(const Scenario& s)
{
    char path[] = "/tmp/velmo_audio_scenario_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    const std::string json = Json(s);
    EXPECT_EQ(ssize_t(json.size()), write(fd, json.data(), json.size()));
    close(fd);
    bool ok = false;
    const std::string out = CommandOutput(
        std::string(VELMO_SYSTEM_PYTHON) + " " VELMO_AUDIO_KIT_TEST_DIR "/mix_reference.py " + path, &ok);
    unlink(path);
    EXPECT_TRUE(ok);
    std::vector<double> samples(out.size() / sizeof(double));
    std::memcpy(samples.data(), out.data(), samples.size() * sizeof(double));
    return samples;
}

std::vector<float> Render(const Scenario& s)
{
    System system;
    auto sinkOwner = std::make_unique<MemorySinkOutput>();
    MemorySinkOutput* sink = sinkOwner.get();
    EXPECT_EQ(kOk, system.setOutput(std::move(sinkOwner)));
    EXPECT_EQ(kOk, system.init(64));
    EXPECT_EQ(kOk, system.set3DSettings(1, 1, s.rolloffScale));
    EXPECT_EQ(kOk, system.set3DListenerAttributes(0, &s.listenerPosition, nullptr, &s.forward, &s.up));
    ChannelGroup* master = nullptr;
    system.getMasterChannelGroup(&master);
    master->setVolume(s.masterVolume);
    std::map<std::string, ChannelGroup*> groups{{"master", master}};
    for (const TestReverb& r : s.reverbs)
    {
        Reverb* reverb = nullptr;
        EXPECT_EQ(kOk, system.createReverb(&reverb));
        EXPECT_EQ(kOk, reverb->set3DAttributes(&r.position, r.minDistance, r.maxDistance));
        ReverbProperties properties;
        properties.room = r.room;
        properties.decayTime = r.decay;
        EXPECT_EQ(kOk, reverb->setProperties(properties));
        EXPECT_EQ(kOk, reverb->setActive(r.active));
    }
    for (const TestGroup& g : s.groups)
    {
        ChannelGroup* group = nullptr;
        EXPECT_EQ(kOk, system.createChannelGroup(g.name.c_str(), &group));
        groups[g.name] = group;
    }
    for (const TestGroup& g : s.groups)
    {
        ChannelGroup* group = groups[g.name];
        EXPECT_EQ(kOk, groups.at(g.parent)->addGroup(group));
        group->setVolume(g.volume);
        group->setPitch(g.pitch);
        group->setMute(g.mute);
        for (const TestUnit& u : g.units)
        {
            DSP* unit = nullptr;
            const DSPType type = u.type == "lowpass"     ? DSPType::LowPass
                                 : u.type == "highpass"  ? DSPType::HighPass
                                 : u.type == "echo"      ? DSPType::Echo
                                 : u.type == "chorus"    ? DSPType::Chorus
                                 : u.type == "sfxreverb" ? DSPType::SfxReverb
                                                         : DSPType::Distortion;
            EXPECT_EQ(kOk, system.createDSPByType(type, &unit));
            for (const auto& [index, value] : u.params)
                EXPECT_EQ(kOk, unit->setParameter(index, value));
            EXPECT_EQ(kOk, group->addDSP(unit));
        }
    }
    for (size_t index = 0; index < s.channels.size(); ++index)
    {
        const TestChannel& c = s.channels[index];
        SoundBank::Pcm16Sound pcm;
        pcm.channels = uint32_t(c.sound.channels);
        pcm.rate = uint32_t(c.sound.rate);
        pcm.loopStart = c.sound.loopStart;
        pcm.loopEnd = c.sound.loopEnd;
        pcm.samples = c.sound.samples;
        const std::vector<uint8_t> bank = SoundBank::WritePcm16({pcm});
        CreateSoundInfo info;
        info.length = bank.size();
        Sound* sound = nullptr;
        uint32_t mode =
            kModeOpenMemory | (c.mode3D ? kMode3D : kMode2D) | (c.loop ? kModeLoopNormal : kModeLoopOff);
        EXPECT_EQ(kOk, system.createSound(reinterpret_cast<const char*>(bank.data()), mode, &info, &sound));
        Channel* channel = nullptr;
        EXPECT_EQ(kOk, system.playSound(sound, groups.at(c.group), true, &channel));
        channel->setUserData(reinterpret_cast<void*>(index));
        channel->setVolume(c.volume);
        channel->setPan(c.pan);
        channel->setMute(c.mute);
        if (c.frequency > 0)
            channel->setFrequency(c.frequency);
        if (c.mode3D)
        {
            EXPECT_EQ(kOk, channel->set3DAttributes(&c.position, nullptr));
            channel->set3DPanLevel(c.panLevel);
            channel->set3DSpread(c.spread);
            channel->set3DMinMaxDistance(c.minDistance, c.maxDistance);
        }
        channel->setDelay(c.start, c.end, true);
        EXPECT_EQ(kOk, channel->setReverbMix(c.reverbMix));
        channel->setPaused(false);
    }
    std::vector<float> attenuations;
    for (const TestChannel& c : s.channels)
        attenuations.push_back(c.attenuation);
    bool anyCustom = false;
    for (float a : attenuations)
        anyCustom |= a >= 0;
    if (anyCustom)
    {
        // The engine's answers; channels are numbered by their user data.
        system.set3DRolloffCallback(
            [&](Channel* channel, float distance)
            {
                const size_t index = reinterpret_cast<size_t>(channel->getUserData());
                const TestChannel& c = s.channels[index];
                if (attenuations[index] >= 0)
                    return attenuations[index];
                const float d = std::clamp(distance, c.minDistance, c.maxDistance);
                return c.minDistance / (c.minDistance + s.rolloffScale * (d - c.minDistance));
            });
    }
    // update computes the attenuation; with no clock source it renders nothing.
    EXPECT_EQ(kOk, system.update());
    EXPECT_EQ(kOk, system.renderBlocks(s.blocks));
    EXPECT_EQ(uint64_t(s.blocks) * kBlockFrames, system.getDSPClock64());
    std::vector<float> result = sink->Samples();
    system.close();
    return result;
}

void ExpectMatches(const Scenario& s, double tolerance = 1e-4)
{
    const std::vector<float> got = Render(s);
    const std::vector<double> want = Reference(s);
    ASSERT_EQ(want.size(), got.size());
    double worst = 0;
    size_t at = 0;
    double energy = 0;
    for (size_t i = 0; i < got.size(); ++i)
    {
        energy += want[i] * want[i];
        if (std::abs(got[i] - want[i]) > worst)
        {
            worst = std::abs(got[i] - want[i]);
            at = i;
        }
    }
    EXPECT_LE(worst, tolerance) << "at sample " << at << " (frame " << at / 2 << ")";
    EXPECT_GT(energy, 1e-3) << "the scenario should not be silent";
}
} // namespace

TEST(AudioKitMix, ResamplesAndPansMonoAndStereoSoundsThroughGroups)
{
    Scenario s;
    s.blocks = 6;
    s.masterVolume = 0.9f;
    s.groups = {{"music", "master", 0.5f, 1.0f}, {"inner", "music", 0.8f, 1.25f}};
    TestChannel mono;
    mono.sound = Sine(1, 44100, 3000, 440, 0.6);
    mono.pan = 0.3f;
    mono.volume = 0.8f;
    mono.group = "inner";
    TestChannel stereo;
    stereo.sound = Sine(2, 22050, 2000, 300, 0.5);
    stereo.pan = -0.6f;
    stereo.frequency = 30000;
    stereo.group = "music";
    TestChannel looped;
    looped.sound = Noise(700, 7);
    looped.sound.loopStart = 100;
    looped.sound.loopEnd = 650;
    looped.loop = true;
    looped.frequency = 61234.5f;
    looped.volume = 0.3f;
    s.channels = {mono, stereo, looped};
    ExpectMatches(s);
}

TEST(AudioKitMix, ThreeDimensionalPanSpreadPanLevelAndRolloff)
{
    Scenario s;
    s.blocks = 3;
    s.listenerPosition = {1, 0, 2};
    s.forward = {1, 0, 0};
    s.up = {0, 1, 0};
    s.rolloffScale = 2;
    TestChannel builtin;
    builtin.sound = Sine(1, 48000, 4000, 500, 0.7);
    builtin.mode3D = true;
    builtin.position = {4, 1, -1};
    builtin.minDistance = 1.5f;
    builtin.maxDistance = 50;
    builtin.spread = 90;
    TestChannel blended;
    blended.sound = Noise(4000, 3);
    blended.mode3D = true;
    blended.position = {0, 0, 5};
    blended.panLevel = 0.4f;
    blended.pan = -0.2f;
    blended.volume = 0.5f;
    TestChannel stereo;
    stereo.sound = Sine(2, 32000, 3000, 200, 0.4);
    stereo.mode3D = true;
    stereo.position = {1, 0, 2}; // at the listener: no 3D pan
    stereo.panLevel = 0.7f;
    s.channels = {builtin, blended, stereo};
    ExpectMatches(s);
}

TEST(AudioKitMix, RolloffCallbackAnswersFadeByPanLevel)
{
    Scenario s;
    s.blocks = 2;
    TestChannel c;
    c.sound = Sine(1, 48000, 3000, 700, 0.9);
    c.mode3D = true;
    c.position = {-3, 0, 4};
    c.panLevel = 0.25f;
    c.attenuation = 0.2f;
    TestChannel d = c;
    d.position = {3, 0, 0};
    d.panLevel = 1;
    d.attenuation = 0.6f;
    s.channels = {c, d};
    ExpectMatches(s);
}

TEST(AudioKitMix, DelaysStartAndEndOnExactFramesAndMutesSilence)
{
    Scenario s;
    s.blocks = 5;
    s.groups = {{"muted", "master", 1.0f, 1.0f, true}};
    TestChannel late;
    late.sound = Noise(3000, 11);
    late.start = 1500; // inside the second block
    late.end = 3333;
    TestChannel ends;
    ends.sound = Sine(1, 48000, 2500, 900, 0.5); // ends mid-block
    TestChannel silent;
    silent.sound = Noise(6000, 5);
    silent.group = "muted";
    TestChannel mutedChannel;
    mutedChannel.sound = Noise(6000, 9);
    mutedChannel.mute = true;
    s.channels = {late, ends, silent, mutedChannel};
    ExpectMatches(s);
}

TEST(AudioKitMix, BuiltInUnitsMatchScipyFilters)
{
    Scenario s;
    s.blocks = 6;
    s.groups = {{"filtered",
                 "master",
                 0.7f,
                 1.0f,
                 false,
                 {LowPass(1200, 2.0f), HighPass(150, 0.7f), Echo(37, 0.4f, 0.8f, 0.5f)}},
                {"driven", "master", 1.0f, 1.0f, false, {Distortion(0.6f)}}};
    TestChannel a;
    a.sound = Noise(6000, 21);
    a.group = "filtered";
    TestChannel b;
    b.sound = Sine(1, 48000, 6000, 330, 0.9);
    b.group = "driven";
    s.channels = {a, b};
    ExpectMatches(s);
}

TEST(AudioKitMix, ChorusAndFeedbackDelayReverbMatchTheReference)
{
    Scenario s;
    s.blocks = 5;
    s.groups = {{"chorus", "master", 0.8f, 1.0f, false, {Chorus(0.6f, 0.7f, 0.2f, 0.35f, 12.5f, 3.0f, 0.4f)}},
                {"reverb", "master", 1.0f, 1.0f, false, {SfxReverb(0.4f, -600.0f, 150.0f, -200.0f)}}};
    TestChannel a;
    a.sound = Sine(1, 48000, 5000, 523, 0.8);
    a.group = "chorus";
    TestChannel b;
    b.sound = Noise(1500, 77); // ends early: the tail is the reverb's alone
    b.group = "reverb";
    b.pan = 0.5f;
    s.channels = {a, b};
    ExpectMatches(s);
}

TEST(AudioKitMix, ThreeDimensionalReverbsBlendByListenerDistance)
{
    struct Row
    {
        const char* what;
        Vector listener;
    };
    // Inside the first zone only; between both zones' edges; outside every zone (no reverb at all).
    for (const Row& row : {Row{"inside", {0, 0, 0}}, Row{"fading", {6, 0, 0}}, Row{"outside", {40, 0, 0}}})
    {
        SCOPED_TRACE(row.what);
        Scenario s;
        s.blocks = 4;
        s.listenerPosition = row.listener;
        s.groups = {{"quiet", "master", 0.25f, 1.0f}};
        s.reverbs = {
            {{0, 0, 0}, 2, 10, -600, 0.8f}, {{9, 0, 0}, 1, 4, -200, 2.5f}, {{0, 0, 0}, 50, 60, 0, 5, false}};
        TestChannel a;
        a.sound = Noise(1200, 5);
        a.group = "quiet"; // the send is taken before the group's fader
        a.reverbMix = 0.8f;
        TestChannel b;
        b.sound = Sine(1, 48000, 3000, 660, 0.6);
        b.reverbMix = 0.0f;
        b.pan = -0.3f;
        s.channels = {a, b};
        ExpectMatches(s);
    }
}
