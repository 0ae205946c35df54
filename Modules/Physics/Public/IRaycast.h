#pragma once
// How modules outside 3D physics cast rays into its scene without linking it (registered with
// SetIRaycast while the physics kit runs; GetIRaycast answers null otherwise).
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Modules/Physics/Public/RaycastHit.h"

class Collider;
class GameObject;
class Rigidbody;

// Four particle movement segments side by side (start, end and radius per lane).
struct ParticleSegmentGroup
{
    int32_t index[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
};

// The same with one answer per lane (1 hit, 0 no hit).
struct ParticleSegmentGroupWithResult : ParticleSegmentGroup
{
    int32_t result[4];
};

struct ParticleCollisionParameters
{
    int32_t layerMask = ~0;
    int32_t maxCandidates = 0;
    float colliderForce = 0.0f;
    bool dynamicColliders = true;
    bool multiplyForceBySize = false;
    bool multiplyForceBySpeed = false;
    bool multiplyForceByAngle = false;
};

struct ParticleCollision
{
    int32_t particleIndex = 0;
    Vector3f start;
    Vector3f direction;
    Vector3f normal;
    Vector3f contact;
    int32_t colliderInstanceID = 0;
    // The body the collider is attached to, else the collider's own.
    int32_t bodyInstanceID = 0;
};

struct ParticleColliderForce
{
    Vector3f force;
    Vector3f point;
    Rigidbody* body = nullptr;
};

struct PhysicsRay
{
    Vector3f origin;
    Vector3f direction;
};

class IRaycast
{
  public:
    virtual ~IRaycast() = default;
    // The nearest hit within the distance; false when nothing is hit.
    virtual bool Raycast(const PhysicsRay& ray, int layerMask, QueryTriggerInteraction triggers,
                         RaycastHit& hit, float distance) = 0;
    // Every hit, appended to the caller's list.
    virtual void RaycastAll(const PhysicsRay& ray, int layerMask, QueryTriggerInteraction triggers,
                            std::vector<RaycastHit>& hits, float distance) = 0;
    // The game object of the hit collider's body, or of the collider itself; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) = 0;
    // The first collision of each particle's segment (a slightly smaller sphere swept along it) with the
    // scene's colliders under the parameters, and the forces the particles push bodies with (appended).
    virtual void CollideParticleSegments(float timeStep, const ParticleSegmentGroup* groups,
                                         size_t groupCount, int particleCount,
                                         const ParticleCollisionParameters& parameters,
                                         std::vector<ParticleCollision>& collisions,
                                         std::vector<ParticleColliderForce>& forces) = 0;
    virtual void ApplyCollisionForces(const std::vector<ParticleColliderForce>& forces) = 0;
    // Whether each lane's sphere, swept along its segment, meets one of the colliders (active, with a shape).
    virtual void IntersectSegmentsWithColliders(ParticleSegmentGroupWithResult* groups, size_t groupCount,
                                                const std::vector<Collider*>& colliders) = 0;
};
