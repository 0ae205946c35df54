#pragma once
// The records of the crowd: handles, member parameters and flags, the member and obstacle slots.
#include "Modules/AI/Crowd/MemberCorridor.h"
#include "Modules/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/Math/Vector3.h"

#include <cfloat>
#include <cstdint>

namespace Nav
{

// Bits 0-3 kind, 4-35 slot index, 36-51 slot version. 0 is never valid.
using CrowdHandle = uint64_t;
constexpr uint32_t kCrowdKindMember = 1;
constexpr uint32_t kCrowdKindObstacle = 2;

inline CrowdHandle MakeCrowdHandle(uint32_t kind, uint32_t index, uint16_t version)
{
    return (uint64_t)version << 36 | (uint64_t)index << 4 | kind;
}
inline uint32_t CrowdHandleKind(CrowdHandle h) { return (uint32_t)(h & 0xF); }
inline uint32_t CrowdHandleIndex(CrowdHandle h) { return (uint32_t)(h >> 4); }
inline uint16_t CrowdHandleVersion(CrowdHandle h) { return (uint16_t)(h >> 36); }
// A freed slot's next version: 65535 wraps to 1, never 0.
inline uint16_t NextSlotVersion(uint16_t v) { return v == 0xFFFF ? 1 : (uint16_t)(v + 1); }

enum CrowdUpdateFlags : uint8_t
{
    kCrowdAvoidance = 1,
    kCrowdAutoTraverseLinks = 2,
    kCrowdAutoBraking = 4,
    kCrowdAutoRepath = 8,
};

enum CrowdMemberFlags : uint8_t
{
    kMemberActive = 1,
    kMemberBraking = 2,
    kMemberPathPending = 4,
    kMemberStopped = 8,
    kMemberHasDestination = 16,
    kMemberRepath = 32,
};

enum CrowdMoveState : uint8_t
{
    kMoveIdle = 0,
    kMoveWalking = 1,
    kMoveOnLink = 2,
    kMoveWaitingAtLink = 3,
};

enum CrowdTargetState : uint8_t
{
    kTargetNone = 0,
    kTargetRequesting = 1,
    kTargetWaitingForPath = 2,
};

constexpr int kCrowdMaxNeighbours = 8;
constexpr int kCrowdMaxCorners = 4;
constexpr int kCrowdMaxWalls = 8;
constexpr int kCrowdAvoidanceTypes = 5;

struct CrowdMemberParams
{
    float radius = 0.5f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float stoppingDistance = 0.0f;
    uint8_t priority = 50; // higher is more important
    uint8_t updateFlags = 0;
    uint8_t avoidanceType = 4;
};

struct CrowdNeighbour
{
    CrowdHandle id;
    float time;
};

struct WallBoundary
{
    struct Segment
    {
        Vector3f start;
        Vector3f end;
        float distanceSqr;
    };
    Vector3f centre{FLT_MAX, FLT_MAX, FLT_MAX};
    NavMeshPolyRef polygon = 0;
    float range = 0.0f;
    Segment segments[kCrowdMaxWalls];
    int32_t count = 0;

    void Clear()
    {
        centre = Vector3f(FLT_MAX, FLT_MAX, FLT_MAX);
        polygon = 0;
        range = 0.0f;
        count = 0;
    }
};

struct CrowdMember
{
    MemberCorridor corridor;
    WallBoundary boundary;
    CrowdMemberParams params;
    CrowdNeighbour neighbours[kCrowdMaxNeighbours];
    int32_t neighbourCount = 0; // the next free slot while the slot is free
    NavMeshPolyRef cornerPolys[kCrowdMaxCorners] = {};
    Vector3f cornerPoints[kCrowdMaxCorners];
    uint8_t cornerFlags[kCrowdMaxCorners] = {};
    int32_t cornerCount = 0;
    Vector3f position;
    Vector3f displacement;
    Vector3f desiredVelocity;
    Vector3f velocity;
    Vector3f avoidanceVelocity;
    Vector3f displacementVelocity; // the position before integration, then the frame's velocity
    float remainingDistance = -1.0f;
    float topologyTimer = 0.0f;
    float desiredSpeed = 0.0f;
    Vector3f requestedDestination;
    Vector3f projectedDestination;
    NavMeshPolyRef targetPoly = 0;
    uint8_t targetState = kTargetNone;
    uint8_t moveState = kMoveIdle;
    uint8_t flags = 0;
    uint16_t version = 1;

    bool Active() const { return (flags & kMemberActive) != 0; }
    bool Avoids() const { return (params.updateFlags & kCrowdAvoidance) != 0; }
};

// The crossing of an off-mesh link.
struct LinkTraversal
{
    Vector3f startPosition;
    Vector3f startPoint;
    Vector3f endPoint;
    NavMeshPolyRef link = 0;
    float progress = 0.0f;
    float length = 0.0f;
};

enum CrowdObstacleShape : int32_t
{
    kCrowdObstacleFree = 0,
    kCrowdObstacleCapsule = 1,
    kCrowdObstacleBox = 2,
};

struct CrowdObstacle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f size;
    Vector3f worldExtents;
    Vector3f axisX{1, 0, 0};
    Vector3f axisY{0, 1, 0};
    Vector3f axisZ{0, 0, 1};
    int32_t shape = kCrowdObstacleFree;
    int32_t nextFree = 0;
    uint16_t version = 1;
};

// Avoidance sampling parameters of one avoidance type.
struct AvoidanceParams
{
    float velocityBias = 0.7f;
    float weightDesiredVelocity = 0.2f;
    float weightCurrentVelocity = 0.1f;
    float weightTimeOfImpact = 2.0f;
    uint8_t divisions = 7;
    uint8_t rings = 3;
    uint8_t depth = 3;
};

} // namespace Nav
