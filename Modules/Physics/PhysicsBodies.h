#pragma once
// What the step does with the engine's bodies and colliders: pushing changed transforms into the scene,
// writing simulated poses back, interpolating between steps and turning the kit's reports into messages.
#include <cstdint>
class Collider;
class PhysicsManager;
class Rigidbody;
namespace PhysicsKit
{
class Scene;
}

// Pushes the transforms changed since the last push into the scene.
void SyncPhysicsTransforms();
// The same when the physics manager's auto-sync setting is on.
void AutoSyncPhysicsTransforms();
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

// The transform-change systems of physics: registered with the scene, unregistered with it.
void RegisterPhysicsChangeSystems();
void UnregisterPhysicsChangeSystems();
// A body's interest in its transform's position, rotation and physics-animation changes.
void SetBodyTransformInterest(Rigidbody& body, bool on);
// A collider's interest in its transform's changes, counted per game object.
void SetColliderTransformInterest(Collider& collider, bool on);
// The bodies with actors, written back parents first.
void AddSimulatedBody(Rigidbody& body);
void RemoveSimulatedBody(Rigidbody& body);
// Trigger pairs of a collider or of a body's colliders are forgotten without an exit message.
void RemoveColliderTriggerPairs(const Collider& collider);
void RemoveBodyTriggerPairs(const Rigidbody& body);
// Forgets every trigger pair (scene re-creation).
void ClearTriggerPairs();

// Collider messages that would repeat every frame are queued (once per collider and text) and logged once
// each at the next step, followed by the collider's scene path.
void QueueColliderMessage(const Collider& collider, const char* text, bool warning);
void UnqueueColliderMessages(const Collider& collider);
