// Particle segments: candidates gathered once per call by one overlap of the segments' bounds, then a
// sphere swept along each segment against the candidates only.
#include "Modules/Physics/ParticleCollisions.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsConversions.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQuery.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
// The swept sphere is smaller than the particle by this share of its radius and runs that much farther.
constexpr float kRadiusShrink = 0.151f;

Vector3f Start(const ParticleSegmentGroup& g, int i)
{
    return Vector3f(g.startX[i], g.startY[i], g.startZ[i]);
}
Vector3f End(const ParticleSegmentGroup& g, int i)
{
    return Vector3f(g.endX[i], g.endY[i], g.endZ[i]);
}

// The box around every lane's segment, grown by the largest radius and a little more.
template <class Group>
void SegmentBounds(const Group* groups, size_t groupCount, Vector3f& lower, Vector3f& upper)
{
    const float inf = std::numeric_limits<float>::infinity();
    lower = Vector3f(inf, inf, inf);
    upper = Vector3f(-inf, -inf, -inf);
    float radius = 0.0f;
    for (size_t g = 0; g < groupCount; ++g)
        for (int i = 0; i < 4; ++i)
        {
            lower = Min(lower, Min(Start(groups[g], i), End(groups[g], i)));
            upper = Max(upper, Max(Start(groups[g], i), End(groups[g], i)));
            radius = std::max(radius, groups[g].radius[i]);
        }
    const Vector3f grow(radius + 1e-5f, radius + 1e-5f, radius + 1e-5f);
    lower -= grow;
    upper += grow;
}

bool BoundsAreUsable(const Vector3f& lower, const Vector3f& upper)
{
    return std::isfinite(lower.x) && std::isfinite(lower.y) && std::isfinite(lower.z) &&
           std::isfinite(upper.x) && std::isfinite(upper.y) && std::isfinite(upper.z);
}

Collider* ColliderOfShape(const PhysicsKit::Shape& shape)
{
    return static_cast<Collider*>(shape.userData);
}
} // namespace

void CollideParticleSegments(float timeStep, const ParticleSegmentGroup* groups, size_t groupCount,
                             int particleCount, const ParticleCollisionParameters& parameters,
                             std::vector<ParticleCollision>& collisions,
                             std::vector<ParticleColliderForce>& forces)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (parameters.maxCandidates <= 0 || groups == nullptr || groupCount == 0 || scene == nullptr)
        return;
    AutoSyncPhysicsTransforms();
    Vector3f lower, upper;
    SegmentBounds(groups, groupCount, lower, upper);
    if (!BoundsAreUsable(lower, upper))
        return;
    const PhysicsKit::QueryFilter cast =
        MakeCastFilter(parameters.layerMask, QueryTriggerInteraction::kUseGlobal);
    std::vector<PhysicsKit::Shape*> found;
    scene->Overlap(
        PhysicsKit::Geometry::Box(ToKit((upper - lower) * 0.5f)),
        ToKit((upper + lower) * 0.5f, Quaternionf::identity()),
        [&](const PhysicsKit::Shape& shape)
        { return (parameters.dynamicColliders || !shape.GetActor()->IsDynamic()) && cast(shape); },
        found);
    if (found.size() > static_cast<size_t>(parameters.maxCandidates))
        found.resize(static_cast<size_t>(parameters.maxCandidates));
    const std::unordered_set<const PhysicsKit::Shape*> candidates(found.begin(), found.end());
    if (candidates.empty())
        return;
    // Triggers never stop a particle.
    auto isCandidate = [&](const PhysicsKit::Shape& shape)
    { return !shape.IsTrigger() && candidates.count(&shape) != 0; };
    std::vector<PhysicsKit::QueryHit> hits;
    for (size_t g = 0; g < groupCount; ++g)
        for (int i = 0; i < 4; ++i)
        {
            const ParticleSegmentGroup& group = groups[g];
            if (group.index[i] >= particleCount)
                continue;
            const Vector3f start = Start(group, i), segment = End(group, i) - start;
            const float length = Magnitude(segment), radius = group.radius[i];
            if (!(length > 1e-6f) || !std::isfinite(length) || !std::isfinite(radius))
                continue;
            const Vector3f direction = segment / length;
            const float extra = kRadiusShrink * radius;
            const PhysicsKit::Geometry sphere = PhysicsKit::Geometry::Sphere(std::max(radius - extra, 1e-6f));
            const PhysicsKit::Pose from = ToKit(start, Quaternionf::identity());
            scene->Sweep(sphere, from, ToKit(direction), length + extra, true, isCandidate, hits);
            const PhysicsKit::QueryHit* nearest = nullptr;
            for (const PhysicsKit::QueryHit& hit : hits)
                if (nearest == nullptr || hit.distance < nearest->distance)
                    nearest = &hit;
            if (nearest == nullptr)
                continue;
            ParticleCollision collision;
            collision.particleIndex = group.index[i];
            collision.start = start;
            collision.direction = direction;
            if (nearest->distance <= 0.0f)
            {
                // Started inside: the depth tells a penetration from a mere touch, which reports nothing.
                PhysicsKit::Vec3 out;
                float depth = 0.0f;
                const PhysicsKit::Shape& shape = *nearest->shape;
                if (!PhysicsKit::ComputePenetration(sphere, from, shape.GetGeometry(), shape.GetGlobalPose(),
                                                    out, depth) ||
                    depth <= 0.0f)
                    continue;
                const Vector3f normal = FromKit(out);
                collision.contact = start - normal * (-depth - extra);
                collision.normal = -normal;
            }
            else
            {
                collision.normal = FromKit(nearest->normal);
                collision.contact = start + direction * (nearest->distance - extra);
            }
            Collider* collider = ColliderOfShape(*nearest->shape);
            Rigidbody* body = collider != nullptr ? collider->GetRigidbody() : nullptr;
            collision.colliderInstanceID = collider != nullptr ? collider->GetInstanceID() : 0;
            collision.bodyInstanceID = body != nullptr ? body->GetInstanceID() : collision.colliderInstanceID;
            collisions.push_back(collision);
            if (!IsInPlayMode() || body == nullptr || body->GetIsKinematic() ||
                !(parameters.colliderForce > 0.0f) || !(timeStep > 0.0f))
                continue;
            const Vector3f velocity = segment / timeStep;
            const float speed = Magnitude(velocity);
            const Vector3f unit = speed > 0.0f ? velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
            float factor = parameters.colliderForce;
            if (parameters.multiplyForceByAngle)
                factor *= std::max(0.0f, -Dot(unit, collision.normal));
            if (parameters.multiplyForceBySpeed)
                factor *= speed;
            if (parameters.multiplyForceBySize)
                factor *= radius * radius * radius * 4.1887903f;
            forces.push_back(ParticleColliderForce{unit * factor, collision.contact, body});
        }
}

void ApplyParticleCollisionForces(const std::vector<ParticleColliderForce>& forces)
{
    for (const ParticleColliderForce& force : forces)
        if (force.body != nullptr)
            force.body->AddForceAtPosition(force.force, force.point, ForceMode::kForce);
}

void IntersectSegmentsWithColliders(ParticleSegmentGroupWithResult* groups, size_t groupCount,
                                    const std::vector<Collider*>& colliders)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (groups == nullptr || groupCount == 0 || scene == nullptr)
        return;
    std::unordered_set<const PhysicsKit::Shape*> candidates;
    for (Collider* collider : colliders)
        if (collider != nullptr && collider->GetShape() != nullptr &&
            collider->GetGameObjectPtr() != nullptr && collider->GetGameObject().IsActiveInHierarchy())
            candidates.insert(collider->GetShape());
    if (candidates.empty())
        return;
    auto isCandidate = [&](const PhysicsKit::Shape& shape) { return candidates.count(&shape) != 0; };
    std::vector<PhysicsKit::QueryHit> hits;
    for (size_t g = 0; g < groupCount; ++g)
        for (int i = 0; i < 4; ++i)
        {
            ParticleSegmentGroupWithResult& group = groups[g];
            const Vector3f start = Start(group, i), segment = End(group, i) - start;
            const float length = Magnitude(segment), radius = group.radius[i];
            if (!std::isfinite(length) || !(radius > 0.0f) || !std::isfinite(radius))
                continue;
            const Vector3f direction = length > 1e-6f ? segment / length : Vector3f(0.0f, 1.0f, 0.0f);
            scene->Sweep(PhysicsKit::Geometry::Sphere(radius), ToKit(start, Quaternionf::identity()),
                         ToKit(direction), length, true, isCandidate, hits);
            group.result[i] = hits.empty() ? 0 : 1;
        }
}
