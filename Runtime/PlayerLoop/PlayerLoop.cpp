#include "Runtime/PlayerLoop/PlayerLoop.h"
#include <array>
#include <cstdint>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PlayerLoop/PlayerFrameTimings.h"
#include "Runtime/PlayerLoop/PlayerLoopMessages.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/ShaderTimeValues.h"
#include "Runtime/Utilities/Clock.h"

namespace PlayerLoopInternals
{
bool gEnabled = false;
bool gRunning = false;
bool gWorldPlayingThisFrame = false;
bool gFrameRenderingEnabled = false;
bool gRenderingEnabled = true;
void (*gNoRenderFrameEnd)() = &GfxDeviceNoRenderFrameEnd;
PlayerLoopDisplayHookFunction gDisplayHooks[static_cast<int>(PlayerLoopDisplayHook::Count)] = {};
void (*gPreRenderHooks[2])() = {};
constinit CallbackArray<void()> gBeforeRenderCallbacks;

constexpr std::array<PlayerFrameTimingWord, kPlayerLoopSlotCount> MakeTimingWords()
{
    std::array<PlayerFrameTimingWord, kPlayerLoopSlotCount> words{};
    for (int index = 0; index < kPlayerLoopSlotCount; ++index)
        words[index] = GetPlayerLoopSlotTimingWord(static_cast<PlayerLoopSlot>(index));
    return words;
}
constexpr std::array<PlayerFrameTimingWord, kPlayerLoopSlotCount> kTimingWords = MakeTimingWords();

// Calls the slots first..last (indices, inclusive) in order, timing those with a timing word. The clock
// is read once before a run of timed slots and once after each of them: the reading that ends one timed
// slot starts the next, unless an untimed slot ran in between (null slots take no time and keep it).
void RunSlots(int first, int last, PlayerFrameTimings& timings)
{
    const PlayerLoopSlotFunction* slots = GetPlayerLoopSlotTable().slots;
    bool haveStart = false;
    uint64_t start = 0;
    for (int index = first; index <= last; ++index)
    {
        const PlayerLoopSlotFunction function = slots[index];
        if (function == nullptr)
            continue;
        const PlayerFrameTimingWord word = kTimingWords[index];
        if (word == kFrameTimingNone)
        {
            function();
            haveStart = false;
            continue;
        }
        if (!haveStart)
            start = GetClock().GetTicks();
        function();
        const uint64_t end = GetClock().GetTicks();
        timings.words[word] += static_cast<int64_t>(end - start);
        start = end;
        haveStart = true;
    }
}

constexpr int kFirstSlot = 0;
constexpr int kFirstFixedSlot = PlayerLoopSlotIndex(kFirstFixedStepSlot);
constexpr int kLastFixedSlot = PlayerLoopSlotIndex(kLastFixedStepSlot);
constexpr int kLastSlot = kPlayerLoopSlotCount - 1;
} // namespace PlayerLoopInternals

using namespace PlayerLoopInternals;

void PlayerLoop()
{
    if (gRunning)
    {
        ErrorString(kPlayerLoopRecursiveCall);
        return;
    }
    if (!gEnabled)
        return;
    gRunning = true;
    gWorldPlayingThisFrame = IsInPlayMode();
    gFrameRenderingEnabled = gRenderingEnabled;

    PlayerFrameTimings& timings = BeginPlayerFrameTimings();
    if (TimeManager* time = GetTimeManagerIfExists())
        time->Update();

    RunSlots(kFirstSlot, kFirstFixedSlot - 1, timings);

    // The fixed steps: the slots of one step, once per step the time manager owes. The manager is looked
    // up again for every step, so a step that removes it ends the block.
    int32_t fixedSteps = 0;
    for (;;)
    {
        TimeManager* time = GetTimeManagerIfExists();
        if (time == nullptr || !time->StepFixedTime())
            break;
        RunSlots(kFirstFixedSlot, kLastFixedSlot, timings);
        ++fixedSteps;
    }
    if (TimeManager* time = GetTimeManagerIfExists())
        time->EndFixedSteps();
    timings.SetFixedUpdateCount(fixedSteps);

    RunSlots(kLastFixedSlot + 1, kLastSlot, timings);
    CompletePlayerFrameTimings();
    gRunning = false;
}

void SetPlayerLoopEnabled(bool enabled)
{
    gEnabled = enabled;
}

bool IsPlayerLoopEnabled()
{
    return gEnabled;
}

bool IsPlayerLoopRunning()
{
    return gRunning;
}

void ResetPlayerLoopFrameStateForTests()
{
    gWorldPlayingThisFrame = false;
    gFrameRenderingEnabled = false;
    gRenderingEnabled = true;
}

bool IsWorldPlayingThisFrame()
{
    return gWorldPlayingThisFrame;
}

bool IsFrameRenderingEnabled()
{
    return gFrameRenderingEnabled;
}

void SetRenderingEnabled(bool enabled)
{
    gRenderingEnabled = enabled;
}

bool IsRenderingEnabled()
{
    return gRenderingEnabled;
}

void SetNoRenderFrameEnd(void (*frameEnd)())
{
    gNoRenderFrameEnd = frameEnd != nullptr ? frameEnd : &GfxDeviceNoRenderFrameEnd;
}

void RunPlayerLoopRenderPhase()
{
    // The device path joins here with the graphics device: when the frame renders and a device exists
    // that is in a valid state (or recovers from an invalid one, else "Skipped rendering frame because
    // GfxDevice is in invalid state (device lost)") and is ready for a frame: begin the frame, store the
    // previous matrices when a camera wants them, render the off-screen cameras, then per active display
    // its cameras and RunPlayerLoopDisplayHooks, process the GPU fences, end the frame and the geometry
    // jobs, and count the rendered frame (TimeManager::DidRenderFrame). Every other frame ends here.
    // The cameras of the render manager render here (off-screen ones first) when the frame renders.
    if (gFrameRenderingEnabled)
    {
        // Shaders see the frame's clock in their built-in time vectors.
        TimeManager* time = GetTimeManagerIfExists();
        if (time != nullptr && IsGfxDevice())
            SetShaderTimeValues(GetGfxDevice(), -1.0f,
                                ShaderFrameTimes{time->GetTimeSinceLevelLoad(), time->GetDeltaTime(),
                                                 time->GetSmoothDeltaTime()});
        // Cameras select their LODs with the frame's clock (animated fades advance by its delta time).
        if (time != nullptr)
            GetLODGroupManager().SetFrameTime(time->GetDeltaTime(), TimeManager::GetRealtime());
        RenderManagerRenderFrame();
    }
    gNoRenderFrameEnd();
}

void SetPlayerLoopDisplayHook(PlayerLoopDisplayHook kind, PlayerLoopDisplayHookFunction function)
{
    gDisplayHooks[static_cast<int>(kind)] = function;
}

PlayerLoopDisplayHookFunction GetPlayerLoopDisplayHook(PlayerLoopDisplayHook kind)
{
    return gDisplayHooks[static_cast<int>(kind)];
}

void RunPlayerLoopDisplayHooks(int displayIndex, bool stereo)
{
    if (PlayerLoopDisplayHookFunction overlays = GetPlayerLoopDisplayHook(PlayerLoopDisplayHook::CanvasOverlays))
        overlays(displayIndex);
    if (PlayerLoopDisplayHookFunction repaint = GetPlayerLoopDisplayHook(PlayerLoopDisplayHook::GUIRepaint))
    {
        repaint(displayIndex);
        if (stereo)
            repaint(displayIndex);
    }
}

void SetPreRenderHooks(void (*first)(), void (*second)())
{
    gPreRenderHooks[0] = first;
    gPreRenderHooks[1] = second;
}

void RunPreRenderHooks()
{
    for (void (*hook)() : gPreRenderHooks)
        if (hook != nullptr)
            hook();
}

CallbackArray<void()>& GetBeforeRenderCallbacks()
{
    return gBeforeRenderCallbacks;
}
