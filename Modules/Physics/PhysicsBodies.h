#pragma once
// What the step does with the engine's bodies and colliders: pushing changed transforms into the scene,
// writing simulated poses back, interpolating between steps and turning the kit's reports into messages.
class PhysicsManager;
namespace PhysicsKit
{
class Scene;
}

// Pushes the transforms changed since the last push into the scene.
void SyncPhysicsTransforms();
// Logs the colliders' queued messages once each and empties the queue.
void DrainDeferredColliderMessages();
// Takes the previous poses of the interpolated bodies (before a step).
void SnapshotInterpolatedBodies();
// Sets the transforms of awake bodies to their simulated poses, parents first.
void WriteBackBodies();
// Puts interpolated bodies back on their simulated poses (before a frame's fixed steps).
void ResetInterpolatedBodies();
// Interpolates or extrapolates the bodies' transforms, elapsed seconds after the last step of the given
// length.
void InterpolateBodies(double elapsed, float stepLength);
// Trigger, collision and joint-break messages of the last step.
void DeliverPhysicsReports(PhysicsManager& manager, PhysicsKit::Scene& scene);
