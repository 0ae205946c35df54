// The time side of the physics manager: the player-loop slots and the step.
#include <cmath>
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsMessages.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

namespace
{
// The kit's step runs as one job of the engine's job system while the main thread helps.
void SubmitKitTask(void (*task)(void*), void* data, void*)
{
    JobFence fence;
    ScheduleJob(fence, task, data);
    // Nobody waits on the fence: the kit polls its own completion flag.
    fence = JobFence();
}

bool HelpWithOneJob(void*)
{
    return ExecuteOneQueuedJob();
}

const PhysicsKit::TaskRunner* StepRunner()
{
    static const PhysicsKit::TaskRunner runner{&SubmitKitTask, &HelpWithOneJob, nullptr};
    return GetJobQueue() != nullptr ? &runner : nullptr;
}

void PhysicsResetInterpolation()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    TimeManager* time = TimeManagerExists() ? &GetTimeManager() : nullptr;
    if (manager == nullptr || time == nullptr || !IsWorldPlayingThisFrame() || !time->NeedsFixedStep())
        return;
    ResetInterpolatedBodies();
}

void PhysicsFixedStep()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager == nullptr)
        return;
    if (!IsWorldPlayingThisFrame())
    {
        SyncPhysicsTransforms();
        return;
    }
    if (manager->GetAutoSimulation() && TimeManagerExists())
        manager->Simulate(GetTimeManager().GetFixedDeltaTime());
}

void PhysicsInterpolate()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager == nullptr || !IsWorldPlayingThisFrame() || !TimeManagerExists())
        return;
    InterpolateBodies(GetTimeManager().GetCurrentTime() - manager->GetLastStepTime(),
                      manager->GetLastStepLength());
}
} // namespace

void InstallPhysicsPlayerLoop()
{
    SetPlayerLoopSlot(PlayerLoopSlot::Physics3DResetInterpolation, &PhysicsResetInterpolation);
    SetPlayerLoopSlot(PlayerLoopSlot::Physics3DFixedStep, &PhysicsFixedStep);
    SetPlayerLoopSlot(PlayerLoopSlot::Physics3DInterpolate, &PhysicsInterpolate);
}

void RemovePhysicsPlayerLoop()
{
    ClearPlayerLoopSlot(PlayerLoopSlot::Physics3DResetInterpolation, &PhysicsResetInterpolation);
    ClearPlayerLoopSlot(PlayerLoopSlot::Physics3DFixedStep, &PhysicsFixedStep);
    ClearPlayerLoopSlot(PlayerLoopSlot::Physics3DInterpolate, &PhysicsInterpolate);
}

void PhysicsManager::Simulate(float step)
{
    if (std::isnan(step) || std::isinf(step))
    {
        WarningString(kMessageSimulateNonFinite);
        return;
    }
    if (step <= 0.0f)
    {
        WarningString(kMessageSimulateNegative);
        return;
    }
    if (m_InSimulation)
    {
        WarningString(kMessageSimulateFromCallback);
        return;
    }
    DrainDeferredColliderMessages();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    SyncPhysicsTransforms();
    if (scene->GetStaticActorCount() == 0 && scene->GetDynamicActorCount() == 0)
        return;
    SnapshotInterpolatedBodies();
    m_InSimulation = true;
    m_LastStepTime = TimeManagerExists() ? GetTimeManager().GetFixedTime() : 0.0;
    m_LastStepLength = step;
    scene->Simulate(step, StepRunner());
    ++m_StepCount;
    WriteBackBodies();
    DeliverPhysicsReports(*this, *scene);
    m_InSimulation = false;
}
