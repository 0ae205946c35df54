#pragma once
// The queries on the 2D world: the filtered ray cast, the intersection of a 3D ray with the 2D world,
// the point overlap, and the two particle services (moving particles against colliders; the particle
// trigger module's inside test). Every ray and point query first pushes changed transforms into the
// world; arguments that are not finite answer nothing.
#include <cstdint>
#include <vector>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Collider2D;
class Rigidbody2D;
struct ParticleForce2D;

struct ContactFilter2D
{
    bool m_UseTriggers = false;
    bool m_UseLayerMask = false;
    bool m_UseDepth = false;
    bool m_UseOutsideDepth = false;
    bool m_UseNormalAngle = false;
    bool m_UseOutsideNormalAngle = false;
    int32_t m_LayerMask = -1;
    float m_MinDepth = 0.0f;
    float m_MaxDepth = 0.0f;
    float m_MinNormalAngle = 0.0f;
    float m_MaxNormalAngle = 0.0f;

    // Infinite depths to the largest floats, angles into [0, 359.9999], each pair in order.
    void Normalize();
    // A filter that takes everything the settings let queries see.
    static ContactFilter2D NoFilter();
};

struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};

// Four particles per block (one lane each); a lane whose index is negative or not below the particle
// count is empty.
struct ParticleBlock2D
{
    int32_t index[4];
    float oldX[4];
    float oldY[4];
    float oldZ[4];
    float newX[4];
    float newY[4];
    float radius[4];
};

struct ParticleCollisionParameters2D
{
    int32_t layerMask = -1;
    int32_t maxCandidates = 0;
    float colliderForce = 0.0f;
    bool collideWithDynamic = false;
    bool multiplyBySize = false;
    bool multiplyBySpeed = false;
    bool multiplyByAngle = false;
};

// One particle's collision: the 15 values the particle system reads.
struct ParticleCollision2D
{
    float particleIndex;
    Vector3f oldPosition;
    Vector3f direction;
    Vector3f normal;
    Vector3f position;
    int32_t colliderInstanceID;
    int32_t rigidbodyInstanceID;
};
static_assert(sizeof(ParticleCollision2D) == 15 * 4, "15 values per collision");

// Four particles of the trigger module per block: previous and new positions and the inside flag.
struct ParticleTriggerBlock2D
{
    int32_t index[4];
    float previousX[4];
    float previousY[4];
    float newX[4];
    float newY[4];
    uint8_t inside[4];
};

class PhysicsQuery2D
{
  public:
    virtual ~PhysicsQuery2D() {}

    int Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                const ContactFilter2D& filter, Collider2D* ignored, bool forceStartInColliders,
                RaycastHit2D* results, int capacity);
    int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance,
                              int32_t layerMask, std::vector<RaycastHit2D>& results);
    bool GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance,
                            int32_t layerMask, RaycastHit2D& hit);
    int OverlapPoint(const Vector2f& point, const ContactFilter2D& filter, Collider2D* ignored,
                     std::vector<Collider2D*>& results);
    void FindParticleCollisions(float stepTime, const ParticleBlock2D* blocks, int blockCount,
                                int particleCount, const ParticleCollisionParameters2D& parameters,
                                std::vector<ParticleCollision2D>& collisions,
                                std::vector<ParticleForce2D>& forces);
    void FindParticleTriggerHits(ParticleTriggerBlock2D* blocks, int blockCount,
                                 const std::vector<Collider2D*>& colliders);
};
