#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/PlayerLoop/PlayerFrameTimings.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoopMessages.h"
#include "Runtime/PlayerLoop/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
typedef PlayerLoopSlot S;

// Every call of a recording slot, in order; the hook runs inside each.
std::vector<PlayerLoopSlot> gCalls;
std::function<void(PlayerLoopSlot)> gOnCall;

template <size_t Index> void RecordingSlot()
{
    gCalls.push_back(static_cast<PlayerLoopSlot>(Index));
    if (gOnCall)
        gOnCall(static_cast<PlayerLoopSlot>(Index));
}

template <size_t... Indices>
constexpr std::array<PlayerLoopSlotFunction, sizeof...(Indices)> MakeRecordingSlots(std::index_sequence<Indices...>)
{
    return {&RecordingSlot<Indices>...};
}
constexpr auto kRecordingSlots = MakeRecordingSlots(std::make_index_sequence<kPlayerLoopSlotCount>());

constexpr int kFixedSlots = PlayerLoopSlotIndex(kLastFixedStepSlot) - PlayerLoopSlotIndex(kFirstFixedStepSlot) + 1;

bool IsFixedStepSlot(PlayerLoopSlot slot)
{
    return slot >= kFirstFixedStepSlot && slot <= kLastFixedStepSlot;
}

class PlayerLoopOrderTest : public PlayerLoopTest
{
  protected:
    void SetUp() override
    {
        PlayerLoopTest::SetUp();
        gCalls.clear();
        gOnCall = nullptr;
    }
    void TearDown() override
    {
        gOnCall = nullptr;
        PlayerLoopTest::TearDown();
    }

    static void FillEverySlot()
    {
        for (int index = 0; index < kPlayerLoopSlotCount; ++index)
            ASSERT_TRUE(SetPlayerLoopSlot(static_cast<PlayerLoopSlot>(index), kRecordingSlots[index]));
    }

    // One frame at the real time; the calls it made.
    std::vector<PlayerLoopSlot> FrameAt(double seconds)
    {
        clock.SetSeconds(seconds);
        gCalls.clear();
        PlayerLoop();
        return gCalls;
    }
};

// Where each call of the slot happened.
std::vector<size_t> Positions(const std::vector<PlayerLoopSlot>& calls, PlayerLoopSlot slot)
{
    std::vector<size_t> positions;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == slot)
            positions.push_back(i);
    return positions;
}

// The placement rules of the slots, each from where the owning module says its work must run.
enum Relation
{
    kBefore,
    kRightAfter,
    kTwoAfter,
    kThreeAfter,
};
struct Placement
{
    PlayerLoopSlot first;
    Relation relation;
    PlayerLoopSlot second;
};

// Slots outside the fixed step.
const Placement kFramePlacements[] = {
    // Numbered calls: 4 < 7 < 10 < 26 < 35 < fixed block < 74 < 98 < 102.
    {S::VRModuleUpdate, kBefore, S::ConnectHeartbeat},
    {S::ConnectHeartbeat, kThreeAfter, S::MainThreadJobs},
    {S::MainThreadJobs, kBefore, S::VRUpdateEarly},
    {S::VRUpdateEarly, kBefore, S::PerformanceSampler},
    {S::ScriptsLateUpdate, kBefore, S::FrameBeginHooks},
    {S::FrameBeginHooks, kBefore, S::VREndFrame},
    {S::VREndFrame, kBefore, S::VRPostPresent},
    // Scenes activated by the integration get their Start before the first Update.
    {S::PreloadIntegration, kBefore, S::DelayedCallsStartup},
    {S::InputUpdate, kBefore, S::ScriptsUpdate},
    {S::CanvasRectTransformsEarly, kBefore, S::CanvasRectTransformsLate},
    // After the fixed steps.
    {S::Physics3DInterpolate, kRightAfter, S::Physics2DFrame},
    {S::GUIInput, kBefore, S::ScriptsUpdate},
    {S::NavigationPreUpdate, kBefore, S::ScriptsUpdate},
    {S::VideoUpdate, kRightAfter, S::ScriptsUpdate},
    {S::ScriptsUpdate, kRightAfter, S::DirectorPhase2},
    {S::ScriptsUpdate, kBefore, S::DelayedCallsUpdate},
    {S::DirectorPhase2, kTwoAfter, S::DirectorPhase3To4},
    {S::ScriptsUpdate, kBefore, S::NavigationPostUpdate},
    {S::NavigationPostUpdate, kBefore, S::ScriptsLateUpdate},
    {S::ScriptsUpdate, kBefore, S::LegacyAnimationFrame},
    {S::NetworkUpdate, kRightAfter, S::MasterServerUpdate},
    {S::ScriptsUpdate, kBefore, S::ParticlesBegin},
    {S::ParticlesBegin, kRightAfter, S::ScriptsLateUpdate},
    // After the late update.
    {S::ScriptsLateUpdate, kBefore, S::DirectorPhase5},
    {S::ScriptsLateUpdate, kBefore, S::DelayedCallsLate},
    {S::ScriptsLateUpdate, kBefore, S::ClothStart},
    {S::ClothStart, kBefore, S::Skinning},
    {S::CanvasRectTransformsLate, kRightAfter, S::CanvasPlaceAndUpdate},
    {S::ScriptsLateUpdate, kBefore, S::LegacyParticles},
    {S::ScriptsLateUpdate, kBefore, S::ParticlesEnd},
    {S::ScriptsLateUpdate, kBefore, S::CustomRenderTextures},
    {S::UpdateAllRenderers, kBefore, S::Skinning},
    {S::GIUpdate, kBefore, S::Skinning},
    {S::Skinning, kBefore, S::NativeMessages},
    {S::ScriptsLateUpdate, kBefore, S::NativeMessages},
    {S::NativeMessages, kBefore, S::SortingGroups},
    {S::ScriptsLateUpdate, kBefore, S::VideoRenderTextures},
    {S::Skinning, kBefore, S::ClothFinish},
    {S::DirectorPhase6, kBefore, S::Render},
    {S::CanvasEmitGeometry, kBefore, S::Render},
    {S::BeforeRender, kBefore, S::Render},
    // After rendering.
    {S::Render, kBefore, S::VREndFrame},
    {S::VREndFrame, kBefore, S::Present},
    {S::Render, kBefore, S::RenderBookkeeping},
    {S::Render, kBefore, S::DelayedCallsEndOfFrame},
    {S::DelayedCallsEndOfFrame, kBefore, S::Present},
    {S::Render, kBefore, S::ScreenCapture},
    {S::Present, kBefore, S::VRPostPresent},
    {S::Render, kBefore, S::EndOfFrameCallbacks},
};

// Slots of one fixed step.
const Placement kFixedStepPlacements[] = {
    {S::ScriptsFixedUpdate, kRightAfter, S::DirectorPhase0},
    {S::ScriptsFixedUpdate, kBefore, S::LegacyAnimationFixed},
    {S::ScriptsFixedUpdate, kBefore, S::Physics3DFixedStep},
    {S::Physics3DFixedStep, kRightAfter, S::Physics2DFixedStep},
    {S::Physics2DFixedStep, kBefore, S::DirectorPhase1},
    {S::ScriptsFixedUpdate, kBefore, S::DelayedCallsFixed},
    {S::ScriptsFixedUpdate, kBefore, S::VRUpdateFixed},
};

bool Holds(const Placement& rule, size_t first, size_t second)
{
    switch (rule.relation)
    {
    case kBefore:
        return first < second;
    case kRightAfter:
        return second == first + 1;
    case kTwoAfter:
        return second == first + 2;
    case kThreeAfter:
        return second == first + 3;
    }
    return false;
}

TEST_F(PlayerLoopOrderTest, SlotsRunInTheirPlacesWithTheFixedStepRepeatedPerOwedStep)
{
    FillEverySlot();
    // The first frame owes one step, a frame 1 ms later none, a frame 61 ms after the first three.
    const std::pair<double, int> frames[] = {{0.0, 1}, {0.001, 0}, {0.061, 3}};
    for (const auto& [seconds, steps] : frames)
    {
        SCOPED_TRACE(steps);
        const std::vector<PlayerLoopSlot> calls = FrameAt(seconds);
        ASSERT_EQ(static_cast<size_t>(kPlayerLoopSlotCount - kFixedSlots + steps * kFixedSlots), calls.size());
        for (int index = 0; index < kPlayerLoopSlotCount; ++index)
        {
            const PlayerLoopSlot slot = static_cast<PlayerLoopSlot>(index);
            EXPECT_EQ(static_cast<size_t>(IsFixedStepSlot(slot) ? steps : 1), Positions(calls, slot).size())
                << GetPlayerLoopSlotName(slot);
        }

        // The first slot, the last two, and the fixed block: contiguous, between the last frame-start
        // slot and the first slot after it, each step starting at its first slot.
        EXPECT_EQ(S::MotionFrame, calls.front());
        EXPECT_EQ(S::MemoryFrameMaintenance, calls.back());
        EXPECT_EQ(S::GameCenterCallback, calls[calls.size() - 2]);
        const size_t sampler = Positions(calls, S::PerformanceSampler)[0];
        const size_t interpolate = Positions(calls, S::Physics3DInterpolate)[0];
        EXPECT_EQ(sampler + 1 + steps * kFixedSlots, interpolate);
        for (size_t i = sampler + 1; i < interpolate; ++i)
            EXPECT_TRUE(IsFixedStepSlot(calls[i])) << i;
        for (int step = 0; step < steps; ++step)
            EXPECT_EQ(kFirstFixedStepSlot, calls[sampler + 1 + step * kFixedSlots]);
        // Frame-start slots come before every other slot.
        for (size_t i = 0; i <= sampler; ++i)
            EXPECT_LT(calls[i], kFirstFixedStepSlot) << i;

        for (const Placement& rule : kFramePlacements)
        {
            EXPECT_TRUE(Holds(rule, Positions(calls, rule.first)[0], Positions(calls, rule.second)[0]))
                << GetPlayerLoopSlotName(rule.first) << " / " << GetPlayerLoopSlotName(rule.second);
        }
        for (const Placement& rule : kFixedStepPlacements)
        {
            const std::vector<size_t> first = Positions(calls, rule.first);
            const std::vector<size_t> second = Positions(calls, rule.second);
            for (int step = 0; step < steps; ++step)
                EXPECT_TRUE(Holds(rule, first[step], second[step]))
                    << GetPlayerLoopSlotName(rule.first) << " / " << GetPlayerLoopSlotName(rule.second) << " step "
                    << step;
        }
    }
}

TEST_F(PlayerLoopOrderTest, NullSlotsAreSkipped)
{
    std::vector<PlayerLoopSlot> expected;
    for (int index = 0; index < kPlayerLoopSlotCount; index += 3)
    {
        ASSERT_TRUE(SetPlayerLoopSlot(static_cast<PlayerLoopSlot>(index), kRecordingSlots[index]));
        expected.push_back(static_cast<PlayerLoopSlot>(index));
    }
    // The first frame runs one fixed step: every filled slot once.
    EXPECT_EQ(expected, FrameAt(0.0));
    EXPECT_EQ(1, GetPlayerFrameTimings().GetFixedUpdateCount());
}

TEST_F(PlayerLoopOrderTest, ARecursiveCallIsRefusedAndRunsNothing)
{
    FillEverySlot();
    std::vector<bool> runningSeen;
    gOnCall = [&runningSeen](PlayerLoopSlot slot) {
        if (slot != S::ScriptsUpdate)
            return;
        runningSeen.push_back(IsPlayerLoopRunning());
        PlayerLoop();
    };
    LogCapture capture;
    const std::vector<PlayerLoopSlot> calls = FrameAt(0.0);
    EXPECT_EQ(static_cast<size_t>(kPlayerLoopSlotCount), calls.size());
    EXPECT_EQ(1, time->GetFrameCount());
    ASSERT_EQ(1u, capture.Size());
    EXPECT_EQ(kPlayerLoopRecursiveCall, capture.Records()[0].message);
    EXPECT_EQ(kLogModeError, capture.Records()[0].mode);
    EXPECT_EQ(std::vector<bool>{true}, runningSeen);
    EXPECT_FALSE(IsPlayerLoopRunning());

    // The loop is usable again afterwards.
    gOnCall = nullptr;
    EXPECT_EQ(static_cast<size_t>(kPlayerLoopSlotCount - kFixedSlots), FrameAt(0.001).size());
}

TEST_F(PlayerLoopOrderTest, TheDisabledLoopRunsNothing)
{
    FillEverySlot();
    SetPlayerLoopEnabled(false);
    LogCapture capture;
    EXPECT_TRUE(FrameAt(0.0).empty());
    EXPECT_EQ(0, time->GetFrameCount());
    EXPECT_EQ(0u, capture.Size());
    SetPlayerLoopEnabled(true);
    EXPECT_FALSE(FrameAt(0.0).empty());
}

TEST_F(PlayerLoopOrderTest, FrameFlagsAreCapturedAtTheFrameStart)
{
    ASSERT_TRUE(SetPlayerLoopSlot(S::ScriptsUpdate, kRecordingSlots[PlayerLoopSlotIndex(S::ScriptsUpdate)]));
    std::vector<bool> rendering;
    gOnCall = [&rendering](PlayerLoopSlot) {
        rendering.push_back(IsFrameRenderingEnabled());
        EXPECT_TRUE(IsWorldPlayingThisFrame());
        // A change during the frame applies from the next frame.
        SetRenderingEnabled(!IsRenderingEnabled());
    };
    FrameAt(0.0);
    FrameAt(0.01);
    FrameAt(0.02);
    EXPECT_EQ((std::vector<bool>{true, false, true}), rendering);
}

// Ticks each timed slot spends (the settable clock moves by them inside the slot).
TEST_F(PlayerLoopOrderTest, TimedSlotsFillTheirWordsAndTheCountOfFixedSteps)
{
    FillEverySlot();
    const std::pair<PlayerLoopSlot, uint64_t> costs[] = {
        {S::ScriptsFixedUpdate, 1},      {S::Physics3DFixedStep, 10},    {S::Physics2DFixedStep, 20},
        {S::Physics3DInterpolate, 40},   {S::Physics2DFrame, 80},        {S::ScriptsUpdate, 100},
        {S::ScriptsLateUpdate, 200},     {S::DelayedCallsFixed, 1000},   {S::DelayedCallsUpdate, 2000},
        {S::DelayedCallsLate, 4000},     {S::DelayedCallsEndOfFrame, 8000}, {S::Skinning, 3},
        {S::LegacyAnimationFixed, 5},    {S::LegacyAnimationFrame, 7},   {S::Render, 11},
        // Not timed: counted nowhere.
        {S::PreloadIntegration, 100000}, {S::DirectorPhase0, 300000},    {S::Present, 500000},
    };
    PlayerFrameTimings seenDuringFrame{};
    gOnCall = [&](PlayerLoopSlot slot) {
        for (const auto& [timed, ticks] : costs)
            if (timed == slot)
                clock.AdvanceTicks(ticks);
        if (slot == S::ScriptsUpdate)
            seenDuringFrame = GetPlayerFrameTimings();
    };
    FrameAt(0.0);
    const PlayerFrameTimings first = GetPlayerFrameTimings();
    const int64_t expectedFirst[8] = {1, 10 + 20 + 40 + 80, 300, 1000 + 2000 + 4000 + 8000, 3, 5 + 7, 11, 1};
    for (int word = 0; word < 8; ++word)
        EXPECT_EQ(expectedFirst[word], first.words[word]) << word;

    FrameAt(0.061);
    const PlayerFrameTimings third = GetPlayerFrameTimings();
    const int64_t expectedThree[8] = {3, 3 * 30 + 40 + 80, 300, 3 * 1000 + 14000, 3, 3 * 5 + 7, 11, 3};
    for (int word = 0; word < 8; ++word)
        EXPECT_EQ(expectedThree[word], third.words[word]) << word;
    EXPECT_EQ(3, third.GetFixedUpdateCount());
    // During a frame the getter answers the last completed frame.
    for (int word = 0; word < 8; ++word)
        EXPECT_EQ(first.words[word], seenDuringFrame.words[word]) << word;
}

TEST_F(PlayerLoopOrderTest, TheFixedUpdateCountKeepsTheUpperHalfZero)
{
    PlayerFrameTimings timings{};
    timings.SetFixedUpdateCount(-1);
    EXPECT_EQ(int64_t{0xFFFFFFFF}, timings.words[kFrameTimingFixedUpdateCount]);
    EXPECT_EQ(-1, timings.GetFixedUpdateCount());
}

// Without a time manager nothing owes fixed steps, and the other slots still run.
TEST_F(PlayerLoopOrderTest, WithoutATimeManagerNoFixedStepRuns)
{
    FillEverySlot();
    GameManager* manager = GameManagerTable::GetManager(kManagerSlotTimeManager);
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotTimeManager, nullptr));
    const std::vector<PlayerLoopSlot> calls = FrameAt(0.0);
    GameManagerTable::SetManager(kManagerSlotTimeManager, manager);
    EXPECT_EQ(static_cast<size_t>(kPlayerLoopSlotCount - kFixedSlots), calls.size());
    EXPECT_EQ(0, GetPlayerFrameTimings().GetFixedUpdateCount());
}

std::vector<std::pair<char, int>> gHookCalls;
void OverlayHook(int display)
{
    gHookCalls.emplace_back('o', display);
}
void RepaintHook(int display)
{
    gHookCalls.emplace_back('g', display);
}
void PreRenderA()
{
    gHookCalls.emplace_back('a', -1);
}
void PreRenderB()
{
    gHookCalls.emplace_back('b', -1);
}

TEST(PlayerLoopHooksTest, DisplayHooksRunOverlaysThenTheRepaintTwiceInStereoAndPreRenderHooksWhenSet)
{
    typedef std::vector<std::pair<char, int>> Calls;
    gHookCalls.clear();
    RunPlayerLoopDisplayHooks(0, false);
    RunPreRenderHooks();
    EXPECT_TRUE(gHookCalls.empty());

    SetPlayerLoopDisplayHook(PlayerLoopDisplayHook::CanvasOverlays, OverlayHook);
    SetPlayerLoopDisplayHook(PlayerLoopDisplayHook::GUIRepaint, RepaintHook);
    RunPlayerLoopDisplayHooks(1, false);
    RunPlayerLoopDisplayHooks(0, true);
    EXPECT_EQ((Calls{{'o', 1}, {'g', 1}, {'o', 0}, {'g', 0}, {'g', 0}}), gHookCalls);

    gHookCalls.clear();
    SetPlayerLoopDisplayHook(PlayerLoopDisplayHook::CanvasOverlays, nullptr);
    RunPlayerLoopDisplayHooks(2, false);
    SetPreRenderHooks(nullptr, PreRenderB);
    RunPreRenderHooks();
    SetPreRenderHooks(PreRenderA, PreRenderB);
    RunPreRenderHooks();
    EXPECT_EQ((Calls{{'g', 2}, {'b', -1}, {'a', -1}, {'b', -1}}), gHookCalls);

    SetPlayerLoopDisplayHook(PlayerLoopDisplayHook::GUIRepaint, nullptr);
    SetPreRenderHooks(nullptr, nullptr);
}
} // namespace
