// The step's work on bodies and colliders.
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Platform/Kits/Physics/PhysicsKit.h"

void SyncPhysicsTransforms() {}
void DrainDeferredColliderMessages() {}
void SnapshotInterpolatedBodies() {}
void WriteBackBodies() {}
void ResetInterpolatedBodies() {}
void InterpolateBodies(double, float) {}
void DeliverPhysicsReports(PhysicsManager&, PhysicsKit::Scene&) {}
