#include "Runtime/PlayerLoop/CorePlayerLoopPhases.h"
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/PlayerLoop/EndOfFrameCallbacks.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/RenderManager.h"

namespace CorePlayerLoopPhasesInternals
{
void RunDelayedCalls(uint32_t mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(mask);
}

void PreloadIntegration()
{
    GetPreloadManager().IntegratePerFrame();
}

// Scripts' Start: new behaviours get it before their first update.
void DelayedCallsStartup()
{
    RunDelayedCalls(kDelayedCallStartup);
}

void ScriptsFixedUpdate()
{
    if (IsWorldPlayingThisFrame())
        RunBehaviourFixedUpdatePass();
}

void DelayedCallsFixed()
{
    if (IsWorldPlayingThisFrame())
        RunDelayedCalls(kDelayedCallFixedStep);
}

void DelayedCallsMask16()
{
    RunDelayedCalls(kDelayedCallPass16);
}

// After the scripts' update, and again after their late update.
void DelayedCallsFrame()
{
    RunDelayedCalls(kDelayedCallFrame);
}

// The renderers' world matrices and bounds from their transforms, before the cameras cull them.
void UpdateAllRenderers()
{
    GetRenderManager().UpdateAllRenderers();
}

void BeforeRender()
{
    if (!IsFrameRenderingEnabled())
        return;
    GetBeforeRenderCallbacks().Invoke();
    // The managed before-render call joins here with the scripting bridge.
}

void RenderBookkeeping()
{
    // The renderers' per-frame lists (intermediate renderers of the scene and of every camera, the
    // frame's visibility, the cameras' render data) are released here once rendering exists.
}

void DelayedCallsEndOfFrame()
{
    RunDelayedCalls(kDelayedCallEndOfFrame);
}

void MemoryFrameMaintenance()
{
    GetMemoryManager().RunFrameMaintenance(false);
}

struct CorePhase
{
    PlayerLoopSlot slot;
    PlayerLoopSlotFunction function;
};

// Rows left to their owners: InputUpdate (InputManager::UpdateAxes with the unscaled delta) and
// InputEndFrame (InputManager::EndFrame) come with the input manager; SendMouseEvents and
// SyncContextTasks with the managed runtime; Present with the graphics device.
const CorePhase kCorePhases[] = {
    {PlayerLoopSlot::MainThreadJobs, RunBackgroundWorkerMainThreadCallbacks},
    {PlayerLoopSlot::PreloadIntegration, PreloadIntegration},
    {PlayerLoopSlot::DelayedCallsStartup, DelayedCallsStartup},
    {PlayerLoopSlot::ScriptsFixedUpdate, ScriptsFixedUpdate},
    {PlayerLoopSlot::DelayedCallsFixed, DelayedCallsFixed},
    {PlayerLoopSlot::DelayedCallsMask16, DelayedCallsMask16},
    {PlayerLoopSlot::ScriptsUpdate, RunBehaviourUpdatePass},
    {PlayerLoopSlot::DelayedCallsUpdate, DelayedCallsFrame},
    {PlayerLoopSlot::ScriptsLateUpdate, RunBehaviourLateUpdatePass},
    {PlayerLoopSlot::DelayedCallsLate, DelayedCallsFrame},
    {PlayerLoopSlot::UpdateAllRenderers, UpdateAllRenderers},
    {PlayerLoopSlot::BeforeRender, BeforeRender},
    {PlayerLoopSlot::Render, RunPlayerLoopRenderPhase},
    {PlayerLoopSlot::RenderBookkeeping, RenderBookkeeping},
    {PlayerLoopSlot::DelayedCallsEndOfFrame, DelayedCallsEndOfFrame},
    {PlayerLoopSlot::EndOfFrameCallbacks, DrainEndOfFrameCallbacks},
    {PlayerLoopSlot::MemoryFrameMaintenance, MemoryFrameMaintenance},
};
} // namespace CorePlayerLoopPhasesInternals

using namespace CorePlayerLoopPhasesInternals;

void RegisterCorePlayerLoopPhases()
{
    for (const CorePhase& phase : kCorePhases)
        SetPlayerLoopSlot(phase.slot, phase.function);
}

void UnregisterCorePlayerLoopPhases()
{
    for (const CorePhase& phase : kCorePhases)
        ClearPlayerLoopSlot(phase.slot, phase.function);
}
