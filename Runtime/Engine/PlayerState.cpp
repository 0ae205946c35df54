#include "Runtime/Engine/PlayerState.h"
#include <algorithm>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

namespace
{
int gPauseLevel = 0;
bool gFocused = false;
PlayerRunState gRunState = kPlayerStopped;
bool gEngineInitialized = false;
int gTargetFrameRate = -1;
FrameRateChangeFunction gFrameRateListener = nullptr;
ManagedLowMemoryFunction gManagedLowMemory = nullptr;
} // namespace

int GetPlayerPause()
{
    return gPauseLevel;
}

bool IsPlayerPaused()
{
    return gPauseLevel != 0;
}

void SetPlayerPause(int level, bool allowVRChange)
{
    (void)allowVRChange; // no VR device on this platform
    const bool paused = level != 0;
    if (paused != IsPlayerPaused())
    {
        if (TimeManager* time = GetTimeManagerIfExists())
            time->SetPause(paused);
        GlobalCallbacks::Get().playerPaused.Invoke(paused);
    }
    gPauseLevel = level;
}

void SetPlayerFocus(bool focused)
{
    if (!GameManagerTable::HasManager(kManagerSlotBuildSettings))
        return;
    gFocused = focused;
    if (!focused)
        ResetInputState();
    MessageData data;
    data.SetBool(focused, kOnApplicationFocus.parameterType);
    SendMessageToActiveGameObjects(kOnApplicationFocus, data);
}

bool IsApplicationFocused()
{
    return gFocused;
}

PlayerRunState GetPlayerRunState()
{
    return gRunState;
}

void SetPlayerRunState(PlayerRunState state)
{
    gRunState = state;
}

bool IsEngineInitialized()
{
    return gEngineInitialized;
}

void SetEngineInitialized(bool initialized)
{
    gEngineInitialized = initialized;
}

int GetTargetFrameRate()
{
    return gTargetFrameRate;
}

void SetTargetFrameRate(int frameRate)
{
    gTargetFrameRate = frameRate;
    if (gFrameRateListener != nullptr)
        gFrameRateListener(frameRate);
}

FrameRateChangeFunction SetFrameRateChangeListener(FrameRateChangeFunction listener)
{
    const FrameRateChangeFunction previous = gFrameRateListener;
    gFrameRateListener = listener;
    return previous;
}

int GetDisplayLinkTargetFrameRate()
{
    return gTargetFrameRate < 1 ? 30 : gTargetFrameRate;
}

float ComputeEffectiveTargetFrameRate(int targetFrameRate, int vSyncCount, float refreshRate)
{
    float rate = static_cast<float>(targetFrameRate);
    if (vSyncCount >= 1)
        rate = (refreshRate > 0.0f ? refreshRate : 60.0f) / static_cast<float>(vSyncCount);
    rate = std::min(rate, 1000.0f);
    return rate > 0.0f ? rate : -1.0f;
}

void NotifyLowMemory()
{
    GlobalCallbacks::Get().lowMemory.Invoke();
    if (gManagedLowMemory != nullptr)
        gManagedLowMemory();
}

ManagedLowMemoryFunction SetManagedLowMemoryFunction(ManagedLowMemoryFunction function)
{
    const ManagedLowMemoryFunction previous = gManagedLowMemory;
    gManagedLowMemory = function;
    return previous;
}

void ResetPlayerStateForTests()
{
    gPauseLevel = 0;
    gFocused = false;
    gRunState = kPlayerStopped;
    gEngineInitialized = false;
    gTargetFrameRate = -1;
    ResetPlayerLoopFrameStateForTests();
}
