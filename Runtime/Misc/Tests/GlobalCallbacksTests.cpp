#include <gtest/gtest.h>
#include <cstddef>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"

namespace GlobalCallbacksTestsLocal
{
constexpr size_t kArraySize = sizeof(GlobalCallbacks::Plain);

TEST(GlobalCallbacksTest, HoldsSixtyTwoArraysAtTheirIndices)
{
    EXPECT_EQ(62u * kArraySize, sizeof(GlobalCallbacks));
    // Spot checks of the fixed order.
    EXPECT_EQ(0u, offsetof(GlobalCallbacks, legacyParticlesReset));
    EXPECT_EQ(5u * kArraySize, offsetof(GlobalCallbacks, beforeSceneAwake));
    EXPECT_EQ(8u * kArraySize, offsetof(GlobalCallbacks, unusedAssetRoots));
    EXPECT_EQ(14u * kArraySize, offsetof(GlobalCallbacks, graphicsInitialised));
    EXPECT_EQ(33u * kArraySize, offsetof(GlobalCallbacks, playerShutdown));
    EXPECT_EQ(39u * kArraySize, offsetof(GlobalCallbacks, beforeFirstSceneLoad));
    EXPECT_EQ(43u * kArraySize, offsetof(GlobalCallbacks, visibleRenderers));
    EXPECT_EQ(55u * kArraySize, offsetof(GlobalCallbacks, logMessage));
    EXPECT_EQ(61u * kArraySize, offsetof(GlobalCallbacks, graphicsCapsReady));
}

TEST(GlobalCallbacksTest, IsOneZeroedRecord)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_EQ(&callbacks, &GlobalCallbacks::Get());
    // Nothing in this test binary registers into these.
    EXPECT_TRUE(callbacks.lowMemory.IsEmpty());
    EXPECT_TRUE(callbacks.playerShutdown.IsEmpty());
    for (int type = 0; type < kGlobalCallbacksRendererTypeCount; ++type)
        EXPECT_TRUE(callbacks.visibleRenderers[type].IsEmpty());
}

int gPausedCalls = 0;
void OnPaused(bool paused)
{
    gPausedCalls += paused ? 1 : 10;
}

TEST(GlobalCallbacksTest, MembersInvokeWithTheirArguments)
{
    gPausedCalls = 0;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerPaused.Register(OnPaused);
    callbacks.playerPaused.Invoke(true);
    callbacks.playerPaused.Invoke(false);
    callbacks.playerPaused.Unregister(OnPaused);
    EXPECT_EQ(11, gPausedCalls);
}
} // namespace GlobalCallbacksTestsLocal
