#pragma once
// The 2D physics module's interface for the rest of the engine (published in ModuleInterfaces' slot when
// the module starts; null when 2D physics is not part of the build).
#include <cstdint>
#include <vector>
#include "Modules/Physics2D/PhysicsManager2D/PhysicsQuery2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class GameObject;
class PhysicsManager2D;
class Rigidbody2D;
class Collider2D;

// One particle force for ApplyParticleForces (the z components are ignored).
struct ParticleForce2D
{
    Vector3f force;
    Vector3f point;
    Rigidbody2D* rigidbody;
};

class IPhysics2D
{
  public:
    IPhysics2D() = default;
    IPhysics2D(const IPhysics2D&) = delete;
    IPhysics2D& operator=(const IPhysics2D&) = delete;
    virtual ~IPhysics2D() {}
    // Simulate with the time manager's fixed step when automatic simulation is on.
    virtual void FixedUpdate() = 0;
    // Interpolation and extrapolation of rigid-body transforms between steps.
    virtual void DynamicUpdate() = 0;
    // The nearest hit of the 3D ray in the 2D world.
    virtual bool GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance,
                                    int32_t layerMask, RaycastHit2D& hit) = 0;
    // The game object of the collider's attached rigid body, else the collider's own; null for none.
    virtual GameObject* GetHitGameObject(Collider2D* collider) = 0;
    virtual void FindParticleCollisions(float stepTime, const ParticleBlock2D* blocks, int blockCount,
                                        int particleCount, const ParticleCollisionParameters2D& parameters,
                                        std::vector<ParticleCollision2D>& collisions,
                                        std::vector<ParticleForce2D>& forces) = 0;
    virtual void FindParticleTriggerHits(ParticleTriggerBlock2D* blocks, int blockCount,
                                         const std::vector<Collider2D*>& colliders) = 0;
    virtual void ApplyParticleForces(const ParticleForce2D* forces, int count) = 0;
    virtual Vector2f GetRigidbodyVelocity(const Rigidbody2D* rigidbody) = 0;
    virtual bool IsRigidbodyKinematic(const Rigidbody2D* rigidbody) = 0;
    virtual void AutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool value) = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    virtual PhysicsManager2D* AsPhysicsManager2D() = 0;
};
