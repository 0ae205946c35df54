// Scene queries: candidates from the broadphase, then each query shape on its own (ray test, convex
// sweep or GJK overlap), one hit per shape.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <cmath>
#include "Platform/Kits/Physics/KitInternals.h"
#include "Platform/Kits/Physics/KitMeshes.h"

namespace PhysicsKit
{
namespace
{
struct QueryCandidates : btBroadphaseAabbCallback
{
    std::vector<const btCollisionObject*> objects;
    bool process(const btBroadphaseProxy* proxy) override
    {
        objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// The nearest hit on one shape (Bullet reports every triangle of a mesh; we keep the closest).
struct NearestRayResult : btCollisionWorld::RayResultCallback
{
    btVector3 normal;
    int part = -1;
    int triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        normal = normalInWorldSpace
                     ? result.m_hitNormalLocal
                     : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (result.m_localShapeInfo != nullptr)
        {
            part = result.m_localShapeInfo->m_shapePart;
            triangle = result.m_localShapeInfo->m_triangleIndex;
        }
        return m_closestHitFraction;
    }
};

struct NearestConvexResult : btCollisionWorld::ConvexResultCallback
{
    btVector3 normal;
    btVector3 point;
    bool hit = false;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        hit = true;
        m_closestHitFraction = result.m_hitFraction;
        normal = normalInWorldSpace
                     ? result.m_hitNormalLocal
                     : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        point = result.m_hitPointLocal;
        return m_closestHitFraction;
    }
};

struct QueryOverlapResult : btCollisionWorld::ContactResultCallback
{
    bool overlap = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        if (point.getDistance() <= 0)
            overlap = true;
        return 0;
    }
};

// A temporary Bullet shape of a query geometry, owned by the holder.
struct QueryShape
{
    explicit QueryShape(const Geometry& geometry)
        : shape(geometry.IsValid() ? CreateBulletShape(geometry, nullptr) : nullptr)
    {
        if (shape != nullptr)
            shape->setUserIndex(0); // not one of the scene's shapes
    }
    ~QueryShape() { delete shape; }
    btCollisionShape* shape;
};

bool OverlapsAt(btCollisionWorld& world, btCollisionShape* a, const btTransform& poseA, btCollisionShape* b,
                const btTransform& poseB)
{
    btCollisionObject objectA;
    objectA.setCollisionShape(a);
    objectA.setWorldTransform(poseA);
    btCollisionObject objectB;
    objectB.setCollisionShape(b);
    objectB.setWorldTransform(poseB);
    QueryOverlapResult result;
    world.contactPairTest(&objectA, &objectB, result);
    return result.overlap;
}

bool IsUsableDirection(const Vec3& direction)
{
    return IsFinite(direction) && std::fabs(direction.x * direction.x + direction.y * direction.y +
                                            direction.z * direction.z - 1.0f) < 1e-3f;
}
} // namespace

template <class Visit>
static void ForEachCandidate(const SceneInternals& in, const btVector3& lo, const btVector3& hi, Visit visit)
{
    QueryCandidates candidates;
    in.broadphase->aabbTest(lo, hi, candidates);
    for (const btCollisionObject* object : candidates.objects)
    {
        if (!IsKitObject(object))
            continue;
        Actor* actor = ActorOf(object);
        for (size_t i = 0; i < actor->GetShapeCount(); ++i)
            visit(*actor->GetShape(i));
    }
}

// The hit point's barycentric coordinate (u, v) on its triangle: point = (1 - u - v) p0 + u p1 + v p2.
static void TriangleBarycentric(const Geometry& geometry, const btTransform& pose, QueryHit& hit)
{
    const TriangleMesh* mesh = geometry.triangleMesh;
    const size_t first = static_cast<size_t>(hit.faceIndex) * 3;
    if (mesh == nullptr || first + 2 >= mesh->indices.size())
        return;
    btVector3 p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = pose * (ToBt(mesh->vertices[mesh->indices[first + i]]) * ToBt(geometry.meshScale));
    const btVector3 e1 = p[1] - p[0], e2 = p[2] - p[0], d = ToBt(hit.point) - p[0];
    const btScalar d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), d1 = d.dot(e1), d2 = d.dot(e2);
    const btScalar denominator = d11 * d22 - d12 * d12;
    if (denominator == 0)
        return;
    hit.u = (d22 * d1 - d12 * d2) / denominator;
    hit.v = (d11 * d2 - d12 * d1) / denominator;
}

void Scene::Raycast(const Vec3& origin, const Vec3& unitDirection, float maxDistance, bool hitBackfaces,
                    const QueryFilter& filter, std::vector<QueryHit>& hits) const
{
    hits.clear();
    if (!IsFinite(origin) || !IsUsableDirection(unitDirection) || std::isnan(maxDistance) ||
        maxDistance < 0.0f)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "Scene::Raycast: invalid ray");
        return;
    }
    // An endless ray is cut where single precision still holds the end point.
    float length = std::min(maxDistance, 1e18f);
    btVector3 from = ToBt(origin);
    btVector3 to = from + ToBt(unitDirection) * length;
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    btTransform fromPose(btQuaternion::getIdentity(), from);
    btTransform toPose(btQuaternion::getIdentity(), to);
    ForEachCandidate(
        *m_Internals, lo, hi,
        [&](Shape& shape)
        {
            if (!shape.IsQueryShape() || (filter && !filter(shape)))
                return;
            NearestRayResult result;
            result.m_flags =
                hitBackfaces ? 0u : static_cast<unsigned>(btTriangleRaycastCallback::kF_FilterBackfaces);
            btCollisionObject object;
            object.setCollisionShape(shape.m_BulletShape);
            btTransform pose = ToBt(shape.GetGlobalPose());
            object.setWorldTransform(pose);
            btCollisionWorld::rayTestSingle(fromPose, toPose, &object, shape.m_BulletShape, pose, result);
            if (!result.hasHit())
                return;
            QueryHit hit;
            hit.shape = &shape;
            hit.distance = result.m_closestHitFraction * length;
            hit.point = FromBt(from + ToBt(unitDirection) * hit.distance);
            hit.normal = FromBt(result.normal.normalized());
            hit.faceIndex = shape.GetGeometry().type == GeometryType::kTriangleMesh ? result.triangle : -1;
            if (hit.faceIndex >= 0)
                TriangleBarycentric(shape.GetGeometry(), pose, hit);
            hits.push_back(hit);
        });
}

void Scene::Sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDirection, float maxDistance,
                  bool initialOverlaps, const QueryFilter& filter, std::vector<QueryHit>& hits) const
{
    hits.clear();
    QueryShape cast(geometry);
    if (cast.shape == nullptr || !cast.shape->isConvex() || !IsFinite(pose) ||
        !IsUsableDirection(unitDirection) || std::isnan(maxDistance) || maxDistance < 0.0f)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "Scene::Sweep: invalid sweep");
        return;
    }
    float length = std::min(maxDistance, 1e18f);
    btTransform from = ToBt(pose);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(unitDirection) * length);
    btVector3 lo, hi, lo2, hi2;
    cast.shape->getAabb(from, lo, hi);
    cast.shape->getAabb(to, lo2, hi2);
    lo.setMin(lo2);
    hi.setMax(hi2);
    const btConvexShape* convex = static_cast<const btConvexShape*>(cast.shape);
    ForEachCandidate(
        *m_Internals, lo, hi,
        [&](Shape& shape)
        {
            if (!shape.IsQueryShape() || (filter && !filter(shape)))
                return;
            btTransform shapePose = ToBt(shape.GetGlobalPose());
            if (OverlapsAt(*m_Internals->world, cast.shape, from, shape.m_BulletShape, shapePose))
            {
                if (initialOverlaps)
                {
                    QueryHit hit;
                    hit.shape = &shape;
                    hit.normal = Vec3{-unitDirection.x, -unitDirection.y, -unitDirection.z};
                    hits.push_back(hit);
                }
                return;
            }
            NearestConvexResult result;
            btCollisionObject object;
            object.setCollisionShape(shape.m_BulletShape);
            object.setWorldTransform(shapePose);
            btCollisionWorld::objectQuerySingle(convex, from, to, &object, shape.m_BulletShape, shapePose,
                                                result, 0);
            if (!result.hit)
                return;
            QueryHit hit;
            hit.shape = &shape;
            hit.distance = result.m_closestHitFraction * length;
            hit.point = FromBt(result.point);
            hit.normal = FromBt(result.normal.normalized());
            hits.push_back(hit);
        });
}

void Scene::Overlap(const Geometry& geometry, const Pose& pose, const QueryFilter& filter,
                    std::vector<Shape*>& shapes) const
{
    shapes.clear();
    QueryShape query(geometry);
    if (query.shape == nullptr || !IsFinite(pose))
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "Scene::Overlap: invalid shape");
        return;
    }
    btTransform transform = ToBt(pose);
    btVector3 lo, hi;
    query.shape->getAabb(transform, lo, hi);
    ForEachCandidate(*m_Internals, lo, hi,
                     [&](Shape& shape)
                     {
                         if (!shape.IsQueryShape() || (filter && !filter(shape)))
                             return;
                         if (OverlapsAt(*m_Internals->world, query.shape, transform, shape.m_BulletShape,
                                        ToBt(shape.GetGlobalPose())))
                             shapes.push_back(&shape);
                     });
}
// GJK with EPA between two convex shapes: the collector's distance is negative while they overlap.
static bool GjkClosest(const btConvexShape* a, const btTransform& poseA, const btConvexShape* b,
                       const btTransform& poseB, btPointCollector& result)
{
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector detector(a, b, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = poseA;
    input.m_transformB = poseB;
    detector.getClosestPoints(input, result, nullptr);
    return result.m_hasResult;
}

bool ComputePenetration(const Geometry& a, const Pose& poseA, const Geometry& b, const Pose& poseB,
                        Vec3& direction, float& depth)
{
    direction = Vec3{};
    depth = 0.0f;
    QueryShape shapeA(a), shapeB(b);
    if (shapeA.shape == nullptr || shapeB.shape == nullptr || !shapeA.shape->isConvex() ||
        !shapeB.shape->isConvex() || !IsFinite(poseA) || !IsFinite(poseB))
        return false;
    btPointCollector result;
    if (!GjkClosest(static_cast<btConvexShape*>(shapeA.shape), ToBt(poseA),
                    static_cast<btConvexShape*>(shapeB.shape), ToBt(poseB), result) ||
        result.m_distance >= 0)
        return false;
    direction = FromBt(result.m_normalOnBInWorld.normalized());
    depth = -result.m_distance;
    return true;
}

bool ClosestPoint(const Geometry& geometry, const Pose& pose, const Vec3& point, Vec3& closest)
{
    closest = point;
    QueryShape shape(geometry);
    if (shape.shape == nullptr || !shape.shape->isConvex() || !IsFinite(pose) || !IsFinite(point))
        return false;
    btSphereShape probe(0);
    btPointCollector result;
    if (!GjkClosest(&probe, btTransform(btQuaternion::getIdentity(), ToBt(point)),
                    static_cast<btConvexShape*>(shape.shape), ToBt(pose), result) ||
        result.m_distance <= 0)
        return false;
    // From the point back along the normal by the distance: B's surface.
    closest = FromBt(ToBt(point) - result.m_normalOnBInWorld * result.m_distance);
    return true;
}
} // namespace PhysicsKit
