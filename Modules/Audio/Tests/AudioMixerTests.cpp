// Audio mixers: the fast gain arithmetic against the plain formulas, the units on hand-made blocks, the
// runtime's snapshot transitions, overrides and constant checks on a kit system of its own, and a source
// playing through a mixer group of a running audio manager.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Modules/Audio/Tests/RunningAudioManagerTest.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
StoredGUID Guid(uint32_t n)
{
    StoredGUID g;
    g.data[0] = n;
    g.data[3] = 0xABCD0000u + n;
    return g;
}

void AppendName(std::vector<char>& buffer, const char* name)
{
    buffer.insert(buffer.end(), name, name + std::strlen(name) + 1);
}

// Parameters: 0 master volume, 1 master pitch, 2 music volume, 3 music pitch, 4 effects volume, 5 effects
// pitch, then 6..12 seven values moved by curves 0, 1, 2, 3, 4, 5 and an unknown curve 9. Snapshot "Quiet"
// has all curve values 0, "Loud" all 1 (with the curves); music is -6 dB in "Quiet" and -20 dB in "Loud".
AudioMixerConstant MakeConstant()
{
    AudioMixerConstant c;
    c.groups.resize(3);
    c.groups[0].parentConstantIndex = -1;
    c.groups[0].volumeIndex = 0;
    c.groups[0].pitchIndex = 1;
    for (int i = 1; i < 3; ++i)
    {
        c.groups[size_t(i)].parentConstantIndex = 0;
        c.groups[size_t(i)].volumeIndex = uint32_t(2 * i);
        c.groups[size_t(i)].pitchIndex = uint32_t(2 * i + 1);
    }
    c.groupGUIDs = {Guid(1), Guid(2), Guid(3)};
    for (const char* name : {"Master", "Music", "Effects"})
        AppendName(c.groupNameBuffer, name);
    SnapshotConstant quiet, loud;
    quiet.nameHash = MixerNameHash("Quiet");
    quiet.values = {0, 1, -6, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    loud.nameHash = MixerNameHash("Loud");
    loud.values = {0, 1, -20, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    loud.transitionTypes = {0, 1, 2, 3, 4, 5, 9};
    loud.transitionIndices = {6, 7, 8, 9, 10, 11, 12};
    c.snapshots = {quiet, loud};
    c.snapshotGUIDs = {Guid(10), Guid(11)};
    AppendName(c.snapshotNameBuffer, "Quiet");
    AppendName(c.snapshotNameBuffer, "Loud");
    c.exposedParameterNames = {MixerNameHash("MusicVolume")};
    c.exposedParameterIndices = {2};
    return c;
}
} // namespace

TEST(AudioMixerUnits, FastConversionsFollowThePlainFormulas)
{
    EXPECT_EQ(0.0f, MixerDbToGain(-80.0f));
    EXPECT_EQ(0.0f, MixerDbToGain(-120.0f));
    EXPECT_EQ(1.0f, MixerDbToGain(0.0f));
    // The quadratic on the fraction of the exponent, in double precision, and the true power within 1%.
    auto quadratic = [](double x)
    {
        const double i = std::floor(x), f = x - i;
        return (0.31772992 * f * f + 0.6822701 * f + 1.0) * std::ldexp(1.0, int(i));
    };
    for (float db : {-60.0f, -20.0f, -6.0f, -0.5f, 6.0f, 12.0f})
    {
        const double exact = std::pow(10.0, db / 20.0);
        EXPECT_NEAR(quadratic(double(db) * 0.05 * 3.3229959), MixerDbToGain(db), 1e-5 * exact) << db;
        EXPECT_NEAR(exact, MixerDbToGain(db), 0.01 * exact) << db;
    }
    for (float db : {-80.0f, -10.0f, 0.0f, 3.0f})
    {
        const double exact = std::pow(10.0, db / 10.0);
        EXPECT_NEAR(quadratic(double(db) * 0.1 * 3.3229959), MixerDbToPower(db), 1e-5 * exact) << db;
        EXPECT_NEAR(exact, MixerDbToPower(db), 0.01 * exact) << db;
    }
    for (float x : {0.001f, 0.5f, 1.0f, 3.0f, 1000.0f})
        EXPECT_NEAR(std::log2(x), FastLog2(x), 0.01) << x;
    EXPECT_EQ(3.0f, FastLog2(8.0f));
    EXPECT_EQ(1.0f, SmoothingCoefficient(0.99f, 0.0f));
    EXPECT_EQ(1.0f, SmoothingCoefficient(0.99f, -5.0f));
    EXPECT_NEAR(1.0 - std::pow(0.01, 1.0 / 14400.0), SmoothingCoefficient(0.99f, 14400.0f), 2e-5);
}

TEST(AudioMixerUnits, FaderRampsWithinABlockAndRecordsTheGainItPassedAt)
{
    constexpr int kFrames = 8, kChannels = 2;
    std::vector<float> in(kFrames * kChannels, 0.5f), out(in.size());
    AudioMixerFaderState state;
    state.flags = AudioMixerFaderState::kApplyGain;
    state.targetGain = 1.0f;
    state.currentGain = 0.0f;
    FaderRead(state, in.data(), out.data(), kFrames, kChannels);
    EXPECT_EQ(in, out) << "gain 1 passes the block untouched";
    EXPECT_EQ(1.0f, state.currentGain.load()) << "and records 1, so no later ramp starts from silence";
    state.targetGain = 0.5f;
    FaderRead(state, in.data(), out.data(), kFrames, kChannels);
    for (int k = 0; k < kFrames; ++k)
        EXPECT_FLOAT_EQ(0.5f * (1.0f - 0.5f * float(k) / kFrames), out[size_t(k) * kChannels + 1]) << k;
    EXPECT_FLOAT_EQ(0.5f, state.currentGain.load());
    FaderRead(state, in.data(), out.data(), kFrames, kChannels);
    EXPECT_FLOAT_EQ(0.25f, out.back()) << "then holds";
    // The countdown runs down to 0 with the level tracked; -1 stays.
    state.flags = AudioMixerFaderState::kApplyGain | AudioMixerFaderState::kTrackLevel;
    state.countdown = 12;
    FaderRead(state, in.data(), out.data(), kFrames, kChannels);
    EXPECT_EQ(4, state.countdown.load());
    FaderRead(state, in.data(), out.data(), kFrames, kChannels);
    EXPECT_EQ(0, state.countdown.load());
    state.countdown = -1;
    FaderRead(state, in.data(), out.data(), kFrames, kChannels);
    EXPECT_EQ(-1, state.countdown.load());
    EXPECT_GT(state.level.load(), 0.0f);
}

TEST(AudioMixerUnits, SendsAddIntoTheSideChainThatTheReceiveEmpties)
{
    constexpr int kFrames = 4, kChannels = 2;
    std::vector<float> sideChain(kFrames * kChannels, 0.0f);
    AudioMixerEffectRecord send, receive;
    send.sideChain = receive.sideChain = sideChain.data();
    send.sideChainSamples = receive.sideChainSamples = sideChain.size();
    send.wetLevel = 0.5f;
    send.sendLevel = 0.5f;
    std::vector<float> in(sideChain.size(), 0.8f), out(in.size());
    SendRead(send, in.data(), out.data(), kFrames, kChannels);
    EXPECT_EQ(in, out);
    for (float v : sideChain)
        EXPECT_FLOAT_EQ(0.4f, v) << "a steady level adds level × input";
    std::vector<float> dry(in.size(), 0.1f);
    ReceiveRead(receive, dry.data(), out.data(), kFrames, kChannels);
    EXPECT_FLOAT_EQ(0.5f, out[3]);
    EXPECT_EQ(std::vector<float>(sideChain.size(), 0.0f), sideChain) << "emptied for the next block";
    // A new level ramps within one block from the old one.
    send.wetLevel = 1.0f;
    SendRead(send, in.data(), out.data(), kFrames, kChannels);
    EXPECT_FLOAT_EQ(0.8f * 0.5f, sideChain[0]);
    EXPECT_FLOAT_EQ(0.8f * (0.5f + 0.5f * 7.0f / 8.0f), sideChain[7]);
    EXPECT_EQ(1.0f, send.sendLevel);
}

struct AudioMixerRuntimeTest : ::testing::Test
{
    AudioKit::System system;
    void SetUp() override { ASSERT_EQ(AudioKit::kOk, system.init(32)); }
};

TEST_F(AudioMixerRuntimeTest, TransitionsFollowTheirCurvesWeightsAndOverrides)
{
    const AudioMixerConstant constant = MakeConstant();
    std::unique_ptr<AudioMixerRuntime> runtime = AudioMixerRuntime::Create(constant, system, 0, false);
    ASSERT_NE(nullptr, runtime);
    EXPECT_EQ(-6.0f, runtime->GetCurrentValue(2)) << "starts in the start snapshot";
    EXPECT_NEAR(std::pow(10.0, -6.0 / 20.0), runtime->GetVUState(1).targetGain.load(), 2e-3);

    runtime->TransitionTo(runtime->FindSnapshot("Loud"), 2.0f);
    runtime->Update(1.0f, 0.0f);
    const float c = 0.5f;
    const float expected[] = {c, 3 * c * c - 2 * c * c * c, c * c, std::sqrt(c), 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(expected[i], runtime->GetCurrentValue(size_t(6 + i))) << "curve row " << i;
    EXPECT_FLOAT_EQ(-13.0f, runtime->GetCurrentValue(2));
    // The same target again keeps the progress and takes the new time for the rest.
    runtime->TransitionTo(runtime->FindSnapshot("Loud"), 4.0f);
    runtime->Update(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.75f, runtime->GetProgress());
    runtime->Update(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(1.0f, runtime->GetCurrentValue(11)) << "curve 5 switches at the end";

    // Weights 1 and 3 end at a quarter of the first and three quarters of the second.
    const int snapshots[] = {0, 1};
    const float weights[] = {1.0f, 3.0f};
    runtime->TransitionToWeighted(snapshots, weights, 2, 0.0f);
    runtime->Update(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.25f * -6.0f + 0.75f * -20.0f, runtime->GetCurrentValue(2));
    const float none[] = {0.0f, -1.0f};
    runtime->TransitionToWeighted(snapshots, none, 2, 0.0f);
    runtime->Update(0.0f, 0.0f);
    EXPECT_EQ(0.0f, runtime->GetCurrentValue(1)) << "no positive weight moves everything to 0";

    // An exposed override holds its parameter until it is cleared.
    runtime->TransitionTo(0, 0.0f);
    const int exposed = runtime->FindExposedParameter("MusicVolume");
    ASSERT_EQ(0, exposed);
    EXPECT_EQ(-1, runtime->FindExposedParameter("Nothing"));
    runtime->SetExposedValue(exposed, -3.0f);
    runtime->Update(0.1f, 0.0f);
    EXPECT_EQ(-3.0f, runtime->GetCurrentValue(2));
    EXPECT_EQ(-3.0f, runtime->GetExposedValue(exposed));
    runtime->ClearExposedValue(exposed);
    runtime->Update(0.1f, 0.0f);
    EXPECT_EQ(-6.0f, runtime->GetExposedValue(exposed));

    std::vector<StoredGUID> found;
    runtime->FindGroupsByPath("", found);
    EXPECT_EQ(3u, found.size());
    found.clear();
    runtime->FindGroupsByPath("/Master/Mu", found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(Guid(2), found[0]);
}

TEST_F(AudioMixerRuntimeTest, ConstantsThatCannotBuildARuntimeAreRefused)
{
    struct Row
    {
        const char* what;
        void (*breakIt)(AudioMixerConstant&);
    };
    const Row rows[] = {
        {"valid", [](AudioMixerConstant&) {}},
        {"no snapshots", [](AudioMixerConstant& c) { c.snapshots.clear(), c.snapshotGUIDs.clear(); }},
        {"values of different lengths", [](AudioMixerConstant& c) { c.snapshots[1].values.pop_back(); }},
        {"parent outside", [](AudioMixerConstant& c) { c.groups[2].parentConstantIndex = 7; }},
        {"parent cycle", [](AudioMixerConstant& c)
         { c.groups[1].parentConstantIndex = 2, c.groups[2].parentConstantIndex = 1; }},
        {"volume index outside", [](AudioMixerConstant& c) { c.groups[1].volumeIndex = 99; }},
        {"group GUIDs short", [](AudioMixerConstant& c) { c.groupGUIDs.pop_back(); }},
        {"names missing", [](AudioMixerConstant& c) { c.groupNameBuffer.resize(7); }},
        {"transition index outside", [](AudioMixerConstant& c) { c.snapshots[1].transitionIndices[0] = 13; }},
        {"exposed index outside", [](AudioMixerConstant& c) { c.exposedParameterIndices[0] = 13; }},
        {"side chain without buffer",
         [](AudioMixerConstant& c)
         {
             EffectConstant receive;
             receive.type = kMixerEffectReceive;
             receive.groupConstantIndex = 1;
             c.effects.push_back(receive);
             c.effectGUIDs.push_back(Guid(20));
         }},
        {"effect on no group",
         [](AudioMixerConstant& c)
         {
             EffectConstant e;
             e.groupConstantIndex = 3;
             c.effects.push_back(e);
             c.effectGUIDs.push_back(Guid(20));
         }},
    };
    for (const Row& row : rows)
    {
        AudioMixerConstant constant = MakeConstant();
        row.breakIt(constant);
        LogCapture capture;
        const bool valid = std::string(row.what) == "valid";
        EXPECT_EQ(valid, AudioMixerRuntime::Create(constant, system, 0, false) != nullptr) << row.what;
        EXPECT_EQ(valid ? 0 : 1, capture.Count("Audio mixer data is invalid")) << row.what;
    }
}

TEST_F(AudioMixerRuntimeTest, EffectsGetUnitsWetAndDryPathsAndBypasses)
{
    AudioMixerConstant constant = MakeConstant();
    // A low-pass on the music group with its wet level at parameter 13, a send to a receive on the effects
    // group with its level at 14, an effect of type 0 and a plug-in that is not there.
    for (auto& s : constant.snapshots)
        s.values.insert(s.values.end(), {0.0f, -80.0f});
    EffectConstant lowPass, send, receive, zero, plugin;
    lowPass.type = int(AudioKit::DSPType::LowPass);
    lowPass.groupConstantIndex = 1;
    lowPass.wetMixLevelIndex = 13;
    receive.type = kMixerEffectReceive;
    receive.groupConstantIndex = 2;
    send.type = kMixerEffectSend;
    send.groupConstantIndex = 1;
    send.sendTargetEffectIndex = 1;
    send.wetMixLevelIndex = 14;
    zero.type = 0;
    zero.groupConstantIndex = 2;
    plugin.type = 1000;
    plugin.groupConstantIndex = 2;
    AppendName(constant.pluginEffectNameBuffer, "Far Away");
    constant.effects = {lowPass, receive, send, zero, plugin};
    constant.effectGUIDs = {Guid(20), Guid(21), Guid(22), Guid(23), Guid(24)};
    constant.numSideChainBuffers = 1;
    LogCapture capture;
    std::unique_ptr<AudioMixerRuntime> runtime = AudioMixerRuntime::Create(constant, system, 0, false);
    ASSERT_NE(nullptr, runtime);
    EXPECT_TRUE(capture.Has("Instantiation of DSP effect of type 0 failed", kLogModeError));
    EXPECT_TRUE(capture.Has("Audio effect Far Away could not be found", kLogModeError));
    EXPECT_EQ(nullptr, runtime->GetEffect(3).unit);
    EXPECT_EQ(nullptr, runtime->GetEffect(4).unit);

    const AudioMixerEffectRecord& lp = runtime->GetEffect(0);
    ASSERT_NE(nullptr, lp.unit);
    ASSERT_NE(nullptr, lp.wet);
    ASSERT_NE(nullptr, lp.dry);
    float mix = 0.0f;
    lp.wet->getMix(&mix);
    EXPECT_EQ(1.0f, mix);
    lp.dry->getMix(&mix);
    EXPECT_EQ(0.0f, mix);
    bool bypass = true;
    lp.unit->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    // A send at -80 dB is bypassed; raised above, it is not.
    const AudioMixerEffectRecord& s = runtime->GetEffect(2);
    ASSERT_NE(nullptr, s.unit);
    EXPECT_EQ(runtime->GetEffect(1).sideChain, s.sideChain);
    s.unit->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    EXPECT_EQ(1, runtime->FindSnapshot("Loud"));
    constant.snapshots[1].values[14] = -10.0f;
    constant.snapshots[1].values[13] = -80.0f;
    runtime->TransitionTo(1, 0.0f);
    runtime->Update(0.0f, 0.0f);
    s.unit->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    lp.unit->getBypass(&bypass);
    EXPECT_TRUE(bypass) << "a built-in effect at no wet level is bypassed";
    lp.dry->getMix(&mix);
    EXPECT_EQ(1.0f, mix);
}

// A source routed into a mixer group of a running audio manager, on the virtual clock.
class AudioMixerPlaybackTest : public RunningAudioManagerTest
{
  protected:
    AudioMixerPlaybackTest() : RunningAudioManagerTest("audio-mixer") {}

    AudioMixer* MakeMixer(const AudioMixerConstant& constant, std::vector<AudioMixerGroup*>& groups)
    {
        AudioMixer* mixer = NewObject<AudioMixer>();
        mixer->Reset();
        mixer->SetName("Mix");
        const char* names[] = {"Master", "Music", "Effects"};
        for (int i = 0; i < 3; ++i)
        {
            AudioMixerGroup* group = NewObject<AudioMixerGroup>();
            group->SetName(names[i]);
            group->SetAudioMixer(mixer);
            group->SetGroupID(Guid(uint32_t(i + 1)));
            groups.push_back(group);
        }
        groups[0]->SetChildren({PPtr<AudioMixerGroup>(groups[1]), PPtr<AudioMixerGroup>(groups[2])});
        std::vector<AudioMixerSnapshot*> snapshots;
        for (const char* name : {"Quiet", "Loud"})
        {
            AudioMixerSnapshot* snapshot = NewObject<AudioMixerSnapshot>();
            snapshot->SetName(name);
            snapshot->SetAudioMixer(mixer);
            snapshots.push_back(snapshot);
        }
        mixer->SetContents(groups[0], snapshots, snapshots[0], constant);
        m_Manager->AddMixer(*mixer);
        return mixer;
    }
};

TEST_F(AudioMixerPlaybackTest, ASourcePlaysThroughItsGroupsFaderAndMuteSilencesIt)
{
    std::vector<AudioMixerGroup*> groups;
    AudioMixer* mixer = MakeMixer(MakeConstant(), groups);
    AudioSource* source = NewObject<AudioSource>();
    source->Reset();
    source->SetClip(ConstantClip(8192, 480000));
    source->SetOutputAudioMixerGroup(groups[1]);
    source->Play();
    Frame(100);
    Frame(100);
    const float pan = float(std::cos(M_PI / 4));
    const double gain = std::pow(10.0, -6.0 / 20.0);
    EXPECT_NEAR(0.25 * pan * gain, Left(m_Manager->GetDSPClock() - 1), 0.25 * 0.01 * gain)
        << "music at -6 dB";

    // An exposed override moves the fader to -20 dB.
    EXPECT_TRUE(mixer->SetFloat("MusicVolume", -20.0f));
    float value = 0.0f;
    EXPECT_TRUE(mixer->GetFloat("MusicVolume", &value));
    EXPECT_EQ(-20.0f, value);
    {
        LogCapture capture;
        EXPECT_FALSE(mixer->SetFloat("Nothing", 1.0f));
        EXPECT_TRUE(capture.Has("Exposed name does not exist: Nothing", kLogModeWarning));
    }
    Frame(100);
    Frame(100);
    EXPECT_NEAR(0.25 * pan * 0.1, Left(m_Manager->GetDSPClock() - 1), 0.25 * 0.01 * 0.1);

    // A transition to a snapshot that the mixer does not know goes to snapshot 0 with an error.
    {
        LogCapture capture;
        AudioMixerSnapshot* stranger = NewObject<AudioMixerSnapshot>();
        stranger->SetName("Renamed");
        mixer->TransitionToSnapshot(stranger, 0.0f);
        EXPECT_TRUE(capture.Has("Snapshot name does not exist: Renamed", kLogModeError));
    }
    EXPECT_EQ(std::vector<AudioMixerGroup*>({groups[0], groups[1], groups[2]}),
              mixer->FindMatchingGroups(""));

    // Soloing the effects group mutes the music group: its source is moved to the mute group.
    AudioMixerConstant solo = MakeConstant();
    solo.groups[2].solo = true;
    std::vector<AudioMixerGroup*> soloGroups;
    AudioMixer* soloMixer = MakeMixer(solo, soloGroups);
    source->SetOutputAudioMixerGroup(soloGroups[1]);
    Frame(100);
    const uint64_t muted = m_Manager->GetDSPClock();
    Frame(100);
    EXPECT_EQ(0.0f, Left(muted));
    EXPECT_TRUE(soloMixer->GetRuntime()->IsGroupMuted(0));
    EXPECT_TRUE(soloMixer->GetRuntime()->IsGroupMuted(1));
    EXPECT_FALSE(soloMixer->GetRuntime()->IsGroupMuted(2));
    source->Stop(true);
}

TEST_F(AudioMixerPlaybackTest, BadConstantsAndCircularOutputsAreRefused)
{
    AudioMixerConstant broken = MakeConstant();
    broken.groups[1].parentConstantIndex = 5;
    std::vector<AudioMixerGroup*> brokenGroups;
    AudioMixer* bad = MakeMixer(broken, brokenGroups);
    {
        LogCapture capture;
        EXPECT_FALSE(bad->SetFloat("MusicVolume", 0.0f));
        EXPECT_TRUE(capture.Has("Mixer is not initialized", kLogModeError));
    }
    // A source routed into the broken mixer plays into the manager's groups instead.
    AudioSource* source = NewObject<AudioSource>();
    source->Reset();
    source->SetClip(ConstantClip(8192, 48000));
    source->SetOutputAudioMixerGroup(brokenGroups[1]);
    source->Play();
    Frame(100);
    EXPECT_NEAR(0.25f * float(std::cos(M_PI / 4)), Left(m_Manager->GetDSPClock() - 1), 1e-6);
    source->Stop(true);

    std::vector<AudioMixerGroup*> a, b;
    AudioMixer* first = MakeMixer(MakeConstant(), a);
    AudioMixer* second = MakeMixer(MakeConstant(), b);
    first->SetOutputGroup(b[1]);
    EXPECT_EQ(b[1], first->GetOutputGroup());
    LogCapture capture;
    second->SetOutputGroup(a[2]);
    EXPECT_TRUE(capture.Has("creates curcular routing", kLogModeError));
    EXPECT_EQ(nullptr, second->GetOutputGroup());
    Frame(100);
}
