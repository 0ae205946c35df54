#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Engine/EngineVersion.h"
#include "Runtime/Engine/NativePlugins.h"
#include "Runtime/Engine/PlayerState.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Testing/LogCapture.h"

namespace PlayerStateTestsInternals
{
std::vector<std::string> gCalls;

class PlayerStateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gCalls.clear();
        ResetPlayerStateForTests();
    }
    void TearDown() override { ResetPlayerStateForTests(); }
};

TEST_F(PlayerStateTest, PauseCallbacksRunOnlyWhenThePausedStateChanges)
{
    auto onPause = [](bool paused) { gCalls.push_back(paused ? "paused" : "resumed"); };
    GlobalCallbacks::Get().playerPaused.Register(onPause);
    struct Step
    {
        int level;
        const char* call; // null: no callback
    } steps[] = {{0, nullptr}, {2, "paused"}, {1, nullptr}, {2, nullptr}, {0, "resumed"}, {1, "paused"}, {0, "resumed"}};
    for (const Step& step : steps)
    {
        gCalls.clear();
        SetPlayerPause(step.level);
        EXPECT_EQ(step.level, GetPlayerPause());
        EXPECT_EQ(step.level != 0, IsPlayerPaused());
        EXPECT_EQ(step.call != nullptr ? std::vector<std::string>{step.call} : std::vector<std::string>(), gCalls)
            << "to level " << step.level;
    }
    GlobalCallbacks::Get().playerPaused.Unregister(onPause);
}

TEST_F(PlayerStateTest, TargetFrameRates)
{
    EXPECT_EQ(-1, GetTargetFrameRate());
    EXPECT_EQ(30, GetDisplayLinkTargetFrameRate());
    auto listener = [](int rate) { gCalls.push_back(std::to_string(rate)); };
    const FrameRateChangeFunction previous = SetFrameRateChangeListener(listener);
    SetTargetFrameRate(45);
    SetTargetFrameRate(0);
    SetFrameRateChangeListener(previous);
    EXPECT_EQ((std::vector<std::string>{"45", "0"}), gCalls);
    EXPECT_EQ(30, GetDisplayLinkTargetFrameRate()) << "a target below 1 runs the display link at 30";
    SetTargetFrameRate(60);
    EXPECT_EQ(60, GetDisplayLinkTargetFrameRate());

    struct Row
    {
        int target, vSync;
        float refresh, expected;
    } rows[] = {
        {60, 0, 60.0f, 60.0f},  {-1, 0, 60.0f, -1.0f},   {0, 0, 60.0f, -1.0f},     {5000, 0, 60.0f, 1000.0f},
        {30, 1, 60.0f, 60.0f},  {30, 2, 60.0f, 30.0f},   {30, 2, 0.0f, 30.0f},     {30, 1, 120.0f, 120.0f},
        {-1, 1, -5.0f, 60.0f},  {30, 1, 5000.0f, 1000.0f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(row.expected, ComputeEffectiveTargetFrameRate(row.target, row.vSync, row.refresh))
            << row.target << " " << row.vSync << " " << row.refresh;
}

TEST_F(PlayerStateTest, LowMemoryRunsTheEngineCallbacksBeforeTheManagedNotification)
{
    auto engine = [] { gCalls.push_back("engine"); };
    GlobalCallbacks::Get().lowMemory.Register(engine);
    NotifyLowMemory();
    EXPECT_EQ((std::vector<std::string>{"engine"}), gCalls) << "no managed runtime: engine callbacks only";
    gCalls.clear();
    const ManagedLowMemoryFunction previous = SetManagedLowMemoryFunction([] { gCalls.push_back("managed"); });
    NotifyLowMemory();
    SetManagedLowMemoryFunction(previous);
    GlobalCallbacks::Get().lowMemory.Unregister(engine);
    EXPECT_EQ((std::vector<std::string>{"engine", "managed"}), gCalls);
}

TEST(NativePluginsTest, RegistryAnswersCountsAndDefinitions)
{
    ClearNativePlugins();
    EXPECT_EQ(0, GetNativePluginCount());
    VelmoAudioEffectDefinition* dummy[1] = {};
    VelmoAudioEffectDefinition* const* out = dummy;
    EXPECT_EQ(0, GetNativePluginAudioEffectDefinitions(0, &out));
    EXPECT_EQ(nullptr, out);

    VelmoAudioEffectDefinition* definitions[2] = {};
    ASSERT_TRUE(RegisterStaticNativePlugin({"withEffects", definitions, 2}));
    ASSERT_TRUE(RegisterStaticNativePlugin({"withoutEffects", nullptr, 0}));
    EXPECT_EQ(2, GetNativePluginCount());
    struct Row
    {
        int index, count;
    } rows[] = {{-1, 0}, {0, 2}, {1, 0}, {2, 0}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.count, GetNativePluginAudioEffectDefinitions(row.index, &out)) << row.index;
        EXPECT_EQ(row.count != 0 ? definitions : nullptr, out) << row.index;
    }
    for (int i = 2; i < kMaxNativePlugins; ++i)
        ASSERT_TRUE(RegisterStaticNativePlugin({"filler", nullptr, 0}));
    LogCapture log;
    EXPECT_FALSE(RegisterStaticNativePlugin({"one too many", nullptr, 0}));
    EXPECT_EQ(1, log.Count(kNativePluginRegistryFull));
    ClearNativePlugins();
}

TEST(EngineVersionTest, TheEngineReadsTheDataItsOwnVersionWrites)
{
    EXPECT_GT(std::string(GetEngineVersionString()).size(), 0u);
    EXPECT_TRUE(IsDataVersionSupported(GetEngineVersionString()));
}
} // namespace PlayerStateTestsInternals
