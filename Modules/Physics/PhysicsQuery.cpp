// Scene queries over the kit's ray casts, sweeps and overlaps with the engine's filter rules.
#include "Modules/Physics/PhysicsQuery.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/CapsuleCollider.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/SphereCollider.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsConversions.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Kits/Physics/PhysicsKit.h"

namespace
{
// The largest sphere radius a query passes on (the largest float below 2^63).
constexpr float kMaximumSphereRadius = 9.223371e18f;

bool HitsTriggers(QueryTriggerInteraction triggers)
{
    if (triggers == QueryTriggerInteraction::kIgnore)
        return false;
    if (triggers == QueryTriggerInteraction::kCollide)
        return true;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    return manager == nullptr || manager->GetQueriesHitTriggers();
}

bool HitsBackfaces()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    return manager != nullptr && manager->GetQueriesHitBackfaces();
}

// The engine's query filter: ignored actor, triggers, bodies without collisions, the layer mask.
PhysicsKit::QueryFilter CastFilter(int mask, QueryTriggerInteraction triggers,
                                   const PhysicsKit::Actor* ignored = nullptr)
{
    bool hitTriggers = HitsTriggers(triggers);
    return [=](const PhysicsKit::Shape& shape)
    {
        if (shape.GetActor() == ignored)
            return false;
        if (shape.IsTrigger() && !hitTriggers)
            return false;
        Rigidbody* body = GetRigidbodyOfActor(shape.GetActor());
        if (body != nullptr && !body->GetDetectCollisions())
            return false;
        uint32_t layer = shape.GetQueryFilterData().word0 & 31;
        return (static_cast<uint32_t>(mask) & (1u << layer)) != 0;
    };
}

RaycastHit ToRaycastHit(const PhysicsKit::QueryHit& source, bool sweep)
{
    RaycastHit hit;
    hit.point = source.distance <= 0.0f && sweep ? Vector3f(0.0f, 0.0f, 0.0f) : FromKit(source.point);
    hit.normal = FromKit(source.normal);
    hit.faceIndex = source.faceIndex;
    hit.distance = source.distance;
    hit.barycentricCoordinate = sweep ? Vector2f(0.0f, 0.0f) : Vector2f(source.u, source.v);
    hit.collider = static_cast<Collider*>(source.shape->userData);
    return hit;
}

// The nearest hit at a distance above 0.
const PhysicsKit::QueryHit* Nearest(const std::vector<PhysicsKit::QueryHit>& hits)
{
    const PhysicsKit::QueryHit* best = nullptr;
    for (const PhysicsKit::QueryHit& hit : hits)
        if (hit.distance > 0.0f && (best == nullptr || hit.distance < best->distance))
            best = &hit;
    return best;
}

float RayLength(float distance)
{
    return std::isinf(distance) ? std::numeric_limits<float>::max() : distance;
}

// A capsule between two points: half height |p1 - p0| / 2 along the rotation's x axis.
void CapsuleFromPoints(const Vector3f& p0, const Vector3f& p1, float radius, PhysicsKit::Geometry& geometry,
                       PhysicsKit::Pose& pose)
{
    Vector3f d = p1 - p0;
    float length = Magnitude(d);
    geometry = PhysicsKit::Geometry::Capsule(radius, length * 0.5f, 0);
    Quaternionf rotation(0.0f, 0.0f, 1.0f, 0.0f);
    if (length + d.x >= 1e-4f)
        rotation = NormalizeSafe(Quaternionf(0.0f, -d.z, d.y, length + d.x));
    pose = ToKit((p0 + p1) * 0.5f, rotation);
}

PhysicsKit::Scene* Scene()
{
    AutoSyncPhysicsTransforms();
    return GetPhysicsScene();
}
} // namespace

PhysicsQuery& GetPhysicsQuery()
{
    static PhysicsQuery query;
    return query;
}

bool PhysicsQuery::RaycastTest(const Vector3f& origin, const Vector3f& direction, float distance, int mask,
                               QueryTriggerInteraction triggers)
{
    RaycastHit hit;
    return Raycast(origin, direction, distance, mask, triggers, hit);
}

bool PhysicsQuery::Raycast(const Vector3f& origin, const Vector3f& direction, float distance, int mask,
                           QueryTriggerInteraction triggers, RaycastHit& hit)
{
    PhysicsKit::Scene* scene = Scene();
    if (scene == nullptr)
        return false;
    std::vector<PhysicsKit::QueryHit> hits;
    scene->Raycast(ToKit(origin), ToKit(direction), RayLength(distance), HitsBackfaces(),
                   CastFilter(mask, triggers), hits);
    const PhysicsKit::QueryHit* nearest = Nearest(hits);
    if (nearest == nullptr)
        return false;
    hit = ToRaycastHit(*nearest, false);
    return true;
}

const std::vector<RaycastHit>& PhysicsQuery::RaycastAll(const Vector3f& origin, const Vector3f& direction,
                                                        float distance, int mask,
                                                        QueryTriggerInteraction triggers)
{
    m_Hits.clear();
    PhysicsKit::Scene* scene = Scene();
    if (scene == nullptr)
        return m_Hits;
    std::vector<PhysicsKit::QueryHit> hits;
    scene->Raycast(ToKit(origin), ToKit(direction), RayLength(distance), HitsBackfaces(),
                   CastFilter(mask, triggers), hits);
    for (const PhysicsKit::QueryHit& hit : hits)
        if (hit.distance > 0.0f)
            m_Hits.push_back(ToRaycastHit(hit, false));
    return m_Hits;
}

int PhysicsQuery::RaycastNonAlloc(const Vector3f& origin, const Vector3f& direction, RaycastHit* hits,
                                  int capacity, float distance, int mask, QueryTriggerInteraction triggers)
{
    if (capacity <= 0 || hits == nullptr)
        return 0;
    const std::vector<RaycastHit>& all = RaycastAll(origin, direction, distance, mask, triggers);
    int count = std::min(capacity, static_cast<int>(all.size()));
    std::copy(all.begin(), all.begin() + count, hits);
    return count;
}

bool PhysicsQuery::CheckSphere(const Vector3f& center, float radius, int mask,
                               QueryTriggerInteraction triggers)
{
    return !OverlapSphere(center, radius, mask, triggers).empty();
}

bool PhysicsQuery::CheckCapsule(const Vector3f& point0, const Vector3f& point1, float radius, int mask,
                                QueryTriggerInteraction triggers)
{
    return !OverlapCapsule(point0, point1, radius, mask, triggers).empty();
}

bool PhysicsQuery::CheckBox(const Vector3f& center, const Vector3f& halfExtents,
                            const Quaternionf& orientation, int mask, QueryTriggerInteraction triggers)
{
    return !OverlapBox(center, halfExtents, orientation, mask, triggers).empty();
}

static void CollectOverlaps(const PhysicsKit::Geometry& geometry, const PhysicsKit::Pose& pose, int mask,
                            QueryTriggerInteraction triggers, std::vector<Collider*>& out)
{
    out.clear();
    PhysicsKit::Scene* scene = Scene();
    if (scene == nullptr)
        return;
    std::vector<PhysicsKit::Shape*> shapes;
    scene->Overlap(geometry, pose, CastFilter(mask, triggers), shapes);
    for (PhysicsKit::Shape* shape : shapes)
        out.push_back(static_cast<Collider*>(shape->userData));
}

const std::vector<Collider*>& PhysicsQuery::OverlapSphere(const Vector3f& center, float radius, int mask,
                                                          QueryTriggerInteraction triggers)
{
    float r = std::min(radius, kMaximumSphereRadius);
    CollectOverlaps(PhysicsKit::Geometry::Sphere(r), ToKit(center, Quaternionf::identity()), mask, triggers,
                    m_Colliders);
    return m_Colliders;
}

const std::vector<Collider*>& PhysicsQuery::OverlapCapsule(const Vector3f& point0, const Vector3f& point1,
                                                           float radius, int mask,
                                                           QueryTriggerInteraction triggers)
{
    PhysicsKit::Geometry geometry;
    PhysicsKit::Pose pose;
    CapsuleFromPoints(point0, point1, radius, geometry, pose);
    CollectOverlaps(geometry, pose, mask, triggers, m_Colliders);
    return m_Colliders;
}

const std::vector<Collider*>& PhysicsQuery::OverlapBox(const Vector3f& center, const Vector3f& halfExtents,
                                                       const Quaternionf& orientation, int mask,
                                                       QueryTriggerInteraction triggers)
{
    CollectOverlaps(PhysicsKit::Geometry::Box(ToKit(halfExtents)), ToKit(center, orientation), mask, triggers,
                    m_Colliders);
    return m_Colliders;
}

// Copies what fits of the colliders into the caller's array; the rest is dropped.
static int CopyColliders(const std::vector<Collider*>& all, Collider** results, int capacity)
{
    int count = results == nullptr ? 0 : std::clamp(static_cast<int>(all.size()), 0, std::max(capacity, 0));
    std::copy(all.begin(), all.begin() + count, results);
    return count;
}

int PhysicsQuery::OverlapSphereNonAlloc(const Vector3f& center, float radius, Collider** results,
                                        int capacity, int mask, QueryTriggerInteraction triggers)
{
    return CopyColliders(OverlapSphere(center, radius, mask, triggers), results, capacity);
}

int PhysicsQuery::OverlapCapsuleNonAlloc(const Vector3f& point0, const Vector3f& point1, float radius,
                                         Collider** results, int capacity, int mask,
                                         QueryTriggerInteraction triggers)
{
    return CopyColliders(OverlapCapsule(point0, point1, radius, mask, triggers), results, capacity);
}

int PhysicsQuery::OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents,
                                     const Quaternionf& orientation, Collider** results, int capacity,
                                     int mask, QueryTriggerInteraction triggers)
{
    return CopyColliders(OverlapBox(center, halfExtents, orientation, mask, triggers), results, capacity);
}

static void SweepHits(const PhysicsKit::Geometry& geometry, const PhysicsKit::Pose& pose,
                      const Vector3f& direction, float distance, const PhysicsKit::QueryFilter& filter,
                      std::vector<PhysicsKit::QueryHit>& hits)
{
    hits.clear();
    PhysicsKit::Scene* scene = Scene();
    if (scene != nullptr)
        scene->Sweep(geometry, pose, ToKit(direction), distance, true, filter, hits);
}

bool PhysicsQuery::CapsuleCast(const Vector3f& point0, const Vector3f& point1, float radius,
                               const Vector3f& direction, float distance, int mask,
                               QueryTriggerInteraction triggers, RaycastHit& hit)
{
    PhysicsKit::Geometry geometry;
    PhysicsKit::Pose pose;
    CapsuleFromPoints(point0, point1, radius, geometry, pose);
    std::vector<PhysicsKit::QueryHit> hits;
    SweepHits(geometry, pose, direction, distance, CastFilter(mask, triggers), hits);
    const PhysicsKit::QueryHit* nearest = Nearest(hits);
    if (nearest != nullptr)
        hit = ToRaycastHit(*nearest, true);
    return nearest != nullptr;
}

const std::vector<RaycastHit>& PhysicsQuery::CapsuleCastAll(const Vector3f& point0, const Vector3f& point1,
                                                            float radius, const Vector3f& direction,
                                                            float distance, int mask,
                                                            QueryTriggerInteraction triggers)
{
    PhysicsKit::Geometry geometry;
    PhysicsKit::Pose pose;
    CapsuleFromPoints(point0, point1, radius, geometry, pose);
    std::vector<PhysicsKit::QueryHit> hits;
    SweepHits(geometry, pose, direction, distance, CastFilter(mask, triggers), hits);
    m_Hits.clear();
    for (const PhysicsKit::QueryHit& hit : hits)
        m_Hits.push_back(ToRaycastHit(hit, true));
    return m_Hits;
}

bool PhysicsQuery::BoxCast(const Vector3f& center, const Vector3f& halfExtents,
                           const Quaternionf& orientation, const Vector3f& direction, float distance,
                           int mask, QueryTriggerInteraction triggers, RaycastHit& hit)
{
    std::vector<PhysicsKit::QueryHit> hits;
    SweepHits(PhysicsKit::Geometry::Box(ToKit(halfExtents)), ToKit(center, orientation), direction, distance,
              CastFilter(mask, triggers), hits);
    const PhysicsKit::QueryHit* nearest = Nearest(hits);
    if (nearest != nullptr)
        hit = ToRaycastHit(*nearest, true);
    return nearest != nullptr;
}

const std::vector<RaycastHit>& PhysicsQuery::BoxCastAll(const Vector3f& center, const Vector3f& halfExtents,
                                                        const Quaternionf& orientation,
                                                        const Vector3f& direction, float distance, int mask,
                                                        QueryTriggerInteraction triggers)
{
    std::vector<PhysicsKit::QueryHit> hits;
    SweepHits(PhysicsKit::Geometry::Box(ToKit(halfExtents)), ToKit(center, orientation), direction, distance,
              CastFilter(mask, triggers), hits);
    m_Hits.clear();
    for (const PhysicsKit::QueryHit& hit : hits)
        m_Hits.push_back(ToRaycastHit(hit, true));
    return m_Hits;
}

int PhysicsQuery::BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents,
                                  const Quaternionf& orientation, const Vector3f& direction, RaycastHit* hits,
                                  int capacity, float distance, int mask, QueryTriggerInteraction triggers)
{
    if (capacity <= 0 || hits == nullptr)
        return 0;
    const std::vector<RaycastHit>& all =
        BoxCastAll(center, halfExtents, orientation, direction, distance, mask, triggers);
    int count = std::min(capacity, static_cast<int>(all.size()));
    std::copy(all.begin(), all.begin() + count, hits);
    return count;
}

bool PhysicsQuery::SweepTest(Rigidbody& body, const Vector3f& direction, float distance, int mask,
                             QueryTriggerInteraction triggers, RaycastHit& hit)
{
    const std::vector<RaycastHit>& all = SweepTestAll(body, direction, distance, mask, triggers);
    const RaycastHit* best = nullptr;
    for (const RaycastHit& candidate : all)
        if (candidate.distance > 0.0f && (best == nullptr || candidate.distance < best->distance))
            best = &candidate;
    if (best != nullptr)
        hit = *best;
    return best != nullptr;
}

const std::vector<RaycastHit>& PhysicsQuery::SweepTestAll(Rigidbody& body, const Vector3f& direction,
                                                          float distance, int mask,
                                                          QueryTriggerInteraction triggers)
{
    m_Hits.clear();
    PhysicsKit::Actor* actor = body.GetActor();
    PhysicsKit::Scene* scene = Scene();
    if (actor == nullptr || scene == nullptr)
        return m_Hits;
    PhysicsKit::QueryFilter filter = CastFilter(mask, triggers, actor);
    std::vector<PhysicsKit::QueryHit> hits;
    for (size_t i = 0; i < actor->GetShapeCount(); ++i)
    {
        const PhysicsKit::Shape* shape = actor->GetShape(i);
        if (shape->IsTrigger() || shape->GetGeometry().type == PhysicsKit::GeometryType::kTriangleMesh)
            continue;
        scene->Sweep(shape->GetGeometry(), shape->GetGlobalPose(), ToKit(direction), distance, false, filter,
                     hits);
        for (const PhysicsKit::QueryHit& hit : hits)
            if (hit.distance > 0.0f)
                m_Hits.push_back(ToRaycastHit(hit, true));
    }
    return m_Hits;
}

// The pose of a collider's shape for a given placement: its centre offset scaled by the transform's
// world scale and turned by the rotation.
static PhysicsKit::Pose ColliderShapePose(const Collider& collider, const Vector3f& position,
                                          const Quaternionf& rotation)
{
    Vector3f center(0.0f, 0.0f, 0.0f);
    if (collider.Is<BoxCollider>())
        center = static_cast<const BoxCollider&>(collider).GetCenter();
    else if (collider.Is<SphereCollider>())
        center = static_cast<const SphereCollider&>(collider).GetCenter();
    else if (collider.Is<CapsuleCollider>())
        center = static_cast<const CapsuleCollider&>(collider).GetCenter();
    Vector3f offset = rotation * Scale(center, collider.GetTransform().GetLossyScale());
    return ToKit(position + offset, rotation);
}

bool PhysicsQuery::ComputePenetration(const Collider& a, const Vector3f& positionA,
                                      const Quaternionf& rotationA, const Collider& b,
                                      const Vector3f& positionB, const Quaternionf& rotationB,
                                      Vector3f& direction, float& distance)
{
    direction = Vector3f(0.0f, 0.0f, 0.0f);
    distance = 0.0f;
    if (a.GetShape() == nullptr || b.GetShape() == nullptr)
        return false;
    PhysicsKit::Vec3 kitDirection;
    bool overlap = PhysicsKit::ComputePenetration(
        a.GetShape()->GetGeometry(), ColliderShapePose(a, positionA, rotationA), b.GetShape()->GetGeometry(),
        ColliderShapePose(b, positionB, rotationB), kitDirection, distance);
    direction = FromKit(kitDirection);
    return overlap;
}

Vector3f PhysicsQuery::ClosestPoint(const Vector3f& point, const Collider& collider, const Vector3f& position,
                                    const Quaternionf& rotation)
{
    if (collider.GetShape() == nullptr)
        return point;
    if (collider.GetShape()->GetGeometry().type == PhysicsKit::GeometryType::kTriangleMesh)
    {
        LogEngineMessage("Physics.ClosestPoint can only be used with a BoxCollider, SphereCollider, "
                         "CapsuleCollider and a convex "
                         "MeshCollider.",
                         0, "", __LINE__, kLogModeWarning);
        return point;
    }
    AutoSyncPhysicsTransforms();
    PhysicsKit::Vec3 closest;
    if (!PhysicsKit::ClosestPoint(collider.GetShape()->GetGeometry(),
                                  ColliderShapePose(collider, position, rotation), ToKit(point), closest))
        return point;
    return FromKit(closest);
}

Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric, const Vector3f&,
                                  int faceIndex, int channel)
{
    const MeshCollider* meshCollider =
        collider != nullptr ? ObjectDynamicCast<MeshCollider>(collider) : nullptr;
    Mesh* mesh = meshCollider != nullptr ? meshCollider->GetSharedMesh().Get() : nullptr;
    PhysicsMeshSnapshot snapshot;
    if (mesh == nullptr || faceIndex < 0 || !GetPhysicsMeshSnapshot(*mesh, snapshot))
        return Vector2f(0.0f, 0.0f);
    const std::vector<Vector2f>& uv = channel == 1 && !snapshot.uv1.empty() ? snapshot.uv1 : snapshot.uv0;
    const size_t first = static_cast<size_t>(faceIndex) * 3;
    if (first + 2 >= snapshot.indices.size())
        return Vector2f(0.0f, 0.0f);
    const uint32_t i0 = snapshot.indices[first], i1 = snapshot.indices[first + 1],
                   i2 = snapshot.indices[first + 2];
    if (std::max({i0, i1, i2}) >= uv.size())
        return Vector2f(0.0f, 0.0f);
    const float u = barycentric.x, v = barycentric.y, w = 1.0f - u - v;
    return Vector2f(u * uv[i1].x + v * uv[i2].x + w * uv[i0].x, u * uv[i1].y + v * uv[i2].y + w * uv[i0].y);
}

PhysicsKit::QueryFilter MakeCastFilter(int mask, QueryTriggerInteraction triggers)
{
    return CastFilter(mask, triggers);
}
