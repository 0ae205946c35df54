#include "Modules/Physics2D/PhysicsManager2D/PhysicsQuery2D.h"
#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/b2_world.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"

using Physics2D::ColliderOf;

using Physics2D::kMaxAngle;

namespace
{
constexpr float kInfiniteRayLength = 100000.0f;
constexpr float kMinRayLengthSquared = 1.0f / 70368744177664.0f; // 2^-46

bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float DepthOf(const Collider2D& collider)
{
    return Physics2D::TransformOf(collider).GetPosition().z;
}

b2World* UsableWorld()
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (manager == nullptr || manager->IsWorldEmpty())
        return nullptr;
    return manager->GetWorld();
}

bool QueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->GetQueriesHitTriggers();
}

// Steps 1 to 4 of the fixture filter: triggers, the ignored collider, the layer mask, the depth.
bool AcceptFixture(b2Fixture* fixture, const ContactFilter2D& filter, const Collider2D* ignored)
{
    if (fixture->IsSensor() && !(filter.m_UseTriggers && QueriesHitTriggers()))
        return false;
    Collider2D* collider = ColliderOf(fixture);
    if (collider == nullptr || collider == ignored)
        return false;
    if (filter.m_UseLayerMask && (filter.m_LayerMask & (1 << collider->GetGameObject().GetLayer())) == 0)
        return false;
    if (filter.m_UseDepth)
    {
        const float depth = DepthOf(*collider);
        const bool inside = depth >= filter.m_MinDepth && depth <= filter.m_MaxDepth;
        if (inside == filter.m_UseOutsideDepth)
            return false;
    }
    return true;
}

bool AcceptNormal(const b2Vec2& normal, const ContactFilter2D& filter)
{
    if (!filter.m_UseNormalAngle)
        return true;
    float angle = std::atan2(normal.y, normal.x) * Physics2D::kRadiansToDegrees;
    angle -= kMaxAngle * std::floor(angle / kMaxAngle);
    const bool inside = angle >= filter.m_MinNormalAngle && angle <= filter.m_MaxNormalAngle;
    return inside != filter.m_UseOutsideNormalAngle;
}

class Raycast2DQuery final : public b2RayCastCallback
{
  public:
    Raycast2DQuery(const ContactFilter2D& filter, const b2Vec2& origin, Collider2D* ignored,
                   std::vector<RaycastHit2D>& hits)
        : m_Filter(filter), m_Origin(origin), m_Ignored(ignored), m_Hits(hits)
    {
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override
    {
        if (!AcceptFixture(fixture, m_Filter, nullptr) || !AcceptNormal(normal, m_Filter))
            return -1.0f;
        Collider2D* collider = ColliderOf(fixture);
        if (collider == m_Ignored)
            return 1.0f;
        RaycastHit2D hit;
        hit.centroid = hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.distance = fraction > 0.0f ? b2Distance(point, m_Origin) : 0.0f;
        hit.fraction = fraction;
        hit.collider = collider;
        for (RaycastHit2D& existing : m_Hits)
        {
            if (existing.collider == collider)
            {
                if (fraction < existing.fraction)
                    existing = hit;
                return 1.0f;
            }
        }
        m_Hits.push_back(hit);
        return 1.0f;
    }

  private:
    const ContactFilter2D& m_Filter;
    b2Vec2 m_Origin;
    Collider2D* m_Ignored;
    std::vector<RaycastHit2D>& m_Hits;
};

class OverlapPointQuery2D final : public b2QueryCallback
{
  public:
    OverlapPointQuery2D(const ContactFilter2D& filter, const b2Vec2& point, Collider2D* ignored,
                        std::vector<Collider2D*>& results)
        : m_Filter(filter), m_Point(point), m_Ignored(ignored), m_Results(results)
    {
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!AcceptFixture(fixture, m_Filter, m_Ignored))
            return true;
        Collider2D* collider = ColliderOf(fixture);
        if (std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        if (fixture->TestPoint(m_Point))
            m_Results.push_back(collider);
        return true;
    }

  private:
    const ContactFilter2D& m_Filter;
    b2Vec2 m_Point;
    Collider2D* m_Ignored;
    std::vector<Collider2D*>& m_Results;
};

// The 2D ray cast into a list (steps 3 to 5 of Raycast).
void CastInto(b2World& world, const ContactFilter2D& filter, const b2Vec2& origin, const b2Vec2& end,
              Collider2D* ignored, bool startInColliders, std::vector<RaycastHit2D>& hits,
              PhysicsQuery2D& query)
{
    const b2Vec2 ray = end - origin;
    const float lengthSquared = ray.LengthSquared();
    if (startInColliders)
    {
        std::vector<Collider2D*> inside;
        query.OverlapPoint(Vector2f(origin.x, origin.y), filter, ignored, inside);
        b2Vec2 normal = -ray;
        if (lengthSquared > kMinRayLengthSquared)
            normal.Normalize();
        else
            normal.SetZero();
        for (Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = Vector2f(origin.x, origin.y);
            hit.normal = Vector2f(normal.x, normal.y);
            hit.collider = collider;
            hits.push_back(hit);
        }
    }
    if (lengthSquared > kMinRayLengthSquared)
    {
        Raycast2DQuery callback(filter, origin, ignored, hits);
        world.RayCast(&callback, origin, end);
        std::stable_sort(hits.begin(), hits.end(),
                         [](const RaycastHit2D& a, const RaycastHit2D& b)
                         { return a.fraction < b.fraction; });
    }
}

// The manifold of a circle (the particle) against one child of a shape; the world normal points from
// the shape towards the circle.
bool CollideCircleWithChild(const b2Shape& shape, int child, const b2Transform& shapeXf,
                            const b2CircleShape& circle, const b2Transform& circleXf, b2WorldManifold& world,
                            int& pointCount)
{
    b2Manifold manifold;
    manifold.pointCount = 0;
    switch (shape.GetType())
    {
    case b2Shape::e_circle:
        b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(&shape), shapeXf, &circle, circleXf);
        break;
    case b2Shape::e_polygon:
        b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(&shape), shapeXf, &circle,
                                  circleXf);
        break;
    case b2Shape::e_edge:
        b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(&shape), shapeXf, &circle,
                               circleXf);
        break;
    case b2Shape::e_chain:
    {
        b2EdgeShape edge;
        static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, child);
        b2CollideEdgeAndCircle(&manifold, &edge, shapeXf, &circle, circleXf);
        break;
    }
    default:
        break;
    }
    pointCount = manifold.pointCount;
    if (pointCount == 0)
        return false;
    world.Initialize(&manifold, shapeXf, shape.m_radius, circleXf, circle.m_radius);
    return true;
}

struct Candidate
{
    b2AABB box;
    b2Fixture* fixture;
    int child;
};

class ParticleCandidateQuery final : public b2QueryCallback
{
  public:
    ParticleCandidateQuery(const ParticleCollisionParameters2D& parameters, const b2AABB& bounds,
                           std::vector<Candidate>& candidates)
        : m_Parameters(parameters), m_Bounds(bounds), m_Candidates(candidates)
    {
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        if (fixture->GetBody()->GetType() == b2_dynamicBody && !m_Parameters.collideWithDynamic)
            return true;
        if (fixture->IsSensor())
            return true;
        Collider2D* collider = ColliderOf(fixture);
        if (collider == nullptr ||
            (m_Parameters.layerMask & (1 << collider->GetGameObject().GetLayer())) == 0)
            return true;
        // Each child's own box (the world keeps them as broad-phase proxies).
        for (int child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
        {
            const b2AABB& box = fixture->GetAABB(child);
            if (!b2TestOverlap(box, m_Bounds))
                continue;
            m_Candidates.push_back(Candidate{box, fixture, child});
            if (static_cast<int>(m_Candidates.size()) >= m_Parameters.maxCandidates)
                return false;
        }
        return true;
    }

  private:
    const ParticleCollisionParameters2D& m_Parameters;
    b2AABB m_Bounds;
    std::vector<Candidate>& m_Candidates;
};

bool LaneUsed(const ParticleBlock2D& block, int lane, int particleCount)
{
    return block.index[lane] >= 0 && block.index[lane] < particleCount && std::isfinite(block.oldX[lane]) &&
           std::isfinite(block.oldY[lane]) && std::isfinite(block.newX[lane]) &&
           std::isfinite(block.newY[lane]) && std::isfinite(block.radius[lane]);
}
} // namespace

void ContactFilter2D::Normalize()
{
    const float largest = std::numeric_limits<float>::max();
    if (std::isinf(m_MinDepth))
        m_MinDepth = -largest;
    if (std::isinf(m_MaxDepth))
        m_MaxDepth = largest;
    if (m_MinDepth > m_MaxDepth)
        std::swap(m_MinDepth, m_MaxDepth);
    if (!std::isfinite(m_MinNormalAngle) || m_MinNormalAngle < 0.0f)
        m_MinNormalAngle = 0.0f;
    else
        m_MinNormalAngle = std::min(m_MinNormalAngle, kMaxAngle);
    if (!std::isfinite(m_MaxNormalAngle))
        m_MaxNormalAngle = kMaxAngle;
    else if (m_MaxNormalAngle < 0.0f)
        m_MaxNormalAngle = 0.0f;
    else
        m_MaxNormalAngle = std::min(m_MaxNormalAngle, kMaxAngle);
    if (m_MinNormalAngle > m_MaxNormalAngle)
        std::swap(m_MinNormalAngle, m_MaxNormalAngle);
}

ContactFilter2D ContactFilter2D::NoFilter()
{
    ContactFilter2D filter;
    filter.m_UseTriggers = true;
    return filter;
}

int PhysicsQuery2D::Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                            const ContactFilter2D& filter, Collider2D* ignored, bool forceStartInColliders,
                            RaycastHit2D* results, int capacity)
{
    b2World* world = UsableWorld();
    if (capacity <= 0 || results == nullptr || world == nullptr)
        return 0;
    if (!Finite(origin) || !Finite(direction) || std::isnan(distance) ||
        distance == -std::numeric_limits<float>::infinity())
        return 0;
    GetPhysicsManager2D().AutoSyncTransforms();
    b2Vec2 d(direction.x, direction.y);
    if (d.LengthSquared() > 0.0f)
        d.Normalize();
    const bool infinite = std::isinf(distance);
    const float length = infinite ? kInfiniteRayLength : distance;
    const b2Vec2 start(origin.x, origin.y);
    b2Vec2 end = start + length * d;
    if (!std::isfinite((end - start).Length()))
        end = start + kInfiniteRayLength * d;
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const bool startInColliders =
        forceStartInColliders || settings == nullptr || settings->GetQueriesStartInColliders();
    std::vector<RaycastHit2D> hits;
    CastInto(*world, normalized, start, end, ignored, startInColliders, hits, *this);
    const int count = std::min(capacity, static_cast<int>(hits.size()));
    for (int i = 0; i < count; ++i)
    {
        results[i] = hits[i];
        if (infinite)
            results[i].fraction *= kInfiniteRayLength;
    }
    return count;
}

int PhysicsQuery2D::GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance,
                                          int32_t layerMask, std::vector<RaycastHit2D>& results)
{
    results.clear();
    b2World* world = UsableWorld();
    if (world == nullptr || !Finite(origin) || !Finite(direction) || std::isnan(distance) || distance < 0.0f)
        return 0;
    const float magnitude =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(magnitude > 0.0f))
        return 0;
    const Vector3f d(direction.x / magnitude, direction.y / magnitude, direction.z / magnitude);
    const bool infinite = std::isinf(distance);
    const float length = infinite ? kInfiniteRayLength : distance;
    const float z0 = origin.z;
    const float z1 = z0 + d.z * length;
    if (std::fabs(z0 - z1) <= 0.000001f)
        return 0;
    GetPhysicsManager2D().AutoSyncTransforms();
    ContactFilter2D filter;
    filter.m_UseTriggers = QueriesHitTriggers();
    filter.m_UseLayerMask = true;
    filter.m_LayerMask = layerMask;
    filter.m_UseDepth = true;
    filter.m_MinDepth = std::min(z0, z1);
    filter.m_MaxDepth = std::max(z0, z1);
    filter.Normalize();
    std::vector<RaycastHit2D> hits;
    const b2Vec2 start(origin.x, origin.y);
    const b2Vec2 end(origin.x + d.x * length, origin.y + d.y * length);
    CastInto(*world, filter, start, end, nullptr, true, hits, *this);
    const bool forward = z1 > z0;
    std::stable_sort(hits.begin(), hits.end(),
                     [forward](const RaycastHit2D& a, const RaycastHit2D& b)
                     {
                         return forward ? DepthOf(*a.collider) < DepthOf(*b.collider)
                                        : DepthOf(*a.collider) > DepthOf(*b.collider);
                     });
    for (const RaycastHit2D& hit : hits)
    {
        // Where the 3D ray meets the collider's plane.
        const float t = (DepthOf(*hit.collider) - z0) / d.z;
        if (!(t >= 0.0f) || !std::isfinite(t))
            continue;
        const Vector2f p(origin.x + d.x * t, origin.y + d.y * t);
        if (!hit.collider->OverlapPoint(p))
            continue;
        RaycastHit2D result = hit;
        result.point = p;
        result.distance = t;
        result.fraction = infinite ? t : t / distance;
        results.push_back(result);
    }
    return static_cast<int>(results.size());
}

bool PhysicsQuery2D::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance,
                                        int32_t layerMask, RaycastHit2D& hit)
{
    std::vector<RaycastHit2D> hits;
    if (GetRayIntersectionAll(origin, direction, distance, layerMask, hits) == 0)
        return false;
    hit = hits.front();
    return true;
}

int PhysicsQuery2D::OverlapPoint(const Vector2f& point, const ContactFilter2D& filter, Collider2D* ignored,
                                 std::vector<Collider2D*>& results)
{
    b2World* world = UsableWorld();
    if (world == nullptr || !Finite(point))
        return 0;
    GetPhysicsManager2D().AutoSyncTransforms();
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    const size_t start = results.size();
    const b2Vec2 p(point.x, point.y);
    OverlapPointQuery2D query(normalized, p, ignored, results);
    b2AABB box;
    box.lowerBound = p;
    box.upperBound = p;
    world->QueryAABB(&query, box);
    std::sort(results.begin() + start, results.end(),
              [](const Collider2D* a, const Collider2D* b) { return DepthOf(*a) < DepthOf(*b); });
    return static_cast<int>(results.size() - start);
}

void PhysicsQuery2D::FindParticleCollisions(float stepTime, const ParticleBlock2D* blocks, int blockCount,
                                            int particleCount,
                                            const ParticleCollisionParameters2D& parameters,
                                            std::vector<ParticleCollision2D>& collisions,
                                            std::vector<ParticleForce2D>& forces)
{
    b2World* world = UsableWorld();
    if (parameters.maxCandidates <= 0 || world == nullptr || blocks == nullptr || blockCount <= 0)
        return;
    // Every lane's old and new position, grown by the largest radius.
    b2AABB bounds;
    bounds.lowerBound.Set(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    bounds.upperBound = -bounds.lowerBound;
    float largestRadius = 0.0f;
    bool any = false;
    for (int b = 0; b < blockCount; ++b)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            if (!LaneUsed(blocks[b], lane, particleCount))
                continue;
            any = true;
            for (const b2Vec2 p : {b2Vec2(blocks[b].oldX[lane], blocks[b].oldY[lane]),
                                   b2Vec2(blocks[b].newX[lane], blocks[b].newY[lane])})
            {
                bounds.lowerBound = b2Min(bounds.lowerBound, p);
                bounds.upperBound = b2Max(bounds.upperBound, p);
            }
            largestRadius = std::max(largestRadius, blocks[b].radius[lane]);
        }
    }
    if (!any)
        return;
    const b2Vec2 grow(largestRadius + 0.00001f, largestRadius + 0.00001f);
    bounds.lowerBound -= grow;
    bounds.upperBound += grow;
    std::vector<Candidate> candidates;
    ParticleCandidateQuery candidateQuery(parameters, bounds, candidates);
    world->QueryAABB(&candidateQuery, bounds);
    if (candidates.empty())
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const float baumgarte = settings != nullptr ? settings->GetBaumgarteScale() : b2_baumgarte;
    const float maxCorrection =
        settings != nullptr ? settings->GetMaxLinearCorrection() : b2_maxLinearCorrection;
    for (int b = 0; b < blockCount; ++b)
    {
        const ParticleBlock2D& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            if (!LaneUsed(block, lane, particleCount) || !(block.radius[lane] > 0.0001f))
                continue;
            const b2Vec2 oldPosition(block.oldX[lane], block.oldY[lane]);
            const b2Vec2 newPosition(block.newX[lane], block.newY[lane]);
            b2AABB swept;
            swept.lowerBound =
                b2Min(oldPosition, newPosition) - b2Vec2(block.radius[lane], block.radius[lane]);
            swept.upperBound =
                b2Max(oldPosition, newPosition) + b2Vec2(block.radius[lane], block.radius[lane]);
            b2CircleShape circle;
            circle.m_radius = block.radius[lane];
            const Candidate* best = nullptr;
            float bestTime = 2.0f;
            for (const Candidate& candidate : candidates)
            {
                if (!b2TestOverlap(candidate.box, swept))
                    continue;
                b2TOIInput input;
                input.proxyA.Set(&circle, 0);
                input.proxyB.Set(candidate.fixture->GetShape(), candidate.child);
                input.sweepA.localCenter.SetZero();
                input.sweepA.c0 = oldPosition;
                input.sweepA.c = newPosition;
                input.sweepA.a0 = input.sweepA.a = 0.0f;
                input.sweepA.alpha0 = 0.0f;
                const b2Transform& xf = candidate.fixture->GetBody()->GetTransform();
                input.sweepB.localCenter.SetZero();
                input.sweepB.c0 = input.sweepB.c = xf.p;
                input.sweepB.a0 = input.sweepB.a = xf.q.GetAngle();
                input.sweepB.alpha0 = 0.0f;
                input.tMax = 1.0f;
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);
                if ((output.state == b2TOIOutput::e_overlapped || output.state == b2TOIOutput::e_touching) &&
                    output.t < bestTime)
                {
                    bestTime = output.t;
                    best = &candidate;
                }
            }
            if (best == nullptr)
                continue;
            const b2Vec2 impact = oldPosition + bestTime * (newPosition - oldPosition);
            b2Vec2 position = impact;
            b2Vec2 normal(0.0f, 0.0f);
            b2WorldManifold manifold;
            int points = 0;
            if (CollideCircleWithChild(*best->fixture->GetShape(), best->child,
                                       best->fixture->GetBody()->GetTransform(), circle,
                                       b2Transform(impact, b2Rot(0.0f)), manifold, points))
            {
                normal = manifold.normal;
                const float separation = manifold.separations[0];
                if (separation < 1.1920929e-6f)
                    position += -b2Clamp((separation + 0.005f) * baumgarte, -maxCorrection, 0.0f) * normal;
            }
            b2Vec2 motion = newPosition - oldPosition;
            const float travelled = motion.Length();
            const b2Vec2 direction = travelled >= 0.00001f ? (1.0f / travelled) * motion : b2Vec2(0.0f, 0.0f);
            Collider2D* collider = ColliderOf(best->fixture);
            Rigidbody2D* rigidbody = collider->GetAttachedRigidbody(false);
            ParticleCollision2D collision;
            collision.particleIndex = static_cast<float>(block.index[lane]);
            collision.oldPosition = Vector3f(oldPosition.x, oldPosition.y, block.oldZ[lane]);
            collision.direction = Vector3f(direction.x, direction.y, 0.0f);
            collision.normal = Vector3f(normal.x, normal.y, 0.0f);
            collision.position = Vector3f(position.x, position.y, block.oldZ[lane]);
            collision.colliderInstanceID = collider->GetInstanceID();
            collision.rigidbodyInstanceID =
                rigidbody != nullptr ? rigidbody->GetInstanceID() : collider->GetInstanceID();
            collisions.push_back(collision);
            if (rigidbody != nullptr && rigidbody->GetBodyType() == kRigidbodyDynamic2D &&
                parameters.colliderForce > 0.0f && stepTime > 0.0f)
            {
                const b2Vec2 velocity = (1.0f / stepTime) * motion;
                const float speed = velocity.Length();
                float strength = parameters.colliderForce;
                if (parameters.multiplyByAngle)
                    strength *= std::max(0.0f, -b2Dot(direction, normal));
                if (parameters.multiplyBySpeed)
                    strength *= speed;
                if (parameters.multiplyBySize)
                    strength *= b2_pi * block.radius[lane] * block.radius[lane];
                const b2Vec2 point = impact - block.radius[lane] * normal;
                forces.push_back(
                    ParticleForce2D{Vector3f(direction.x * strength, direction.y * strength, 0.0f),
                                    Vector3f(point.x, point.y, 0.0f), rigidbody});
            }
        }
    }
}

void PhysicsQuery2D::FindParticleTriggerHits(ParticleTriggerBlock2D* blocks, int blockCount,
                                             const std::vector<Collider2D*>& colliders)
{
    if (blocks == nullptr || UsableWorld() == nullptr)
        return;
    for (int b = 0; b < blockCount; ++b)
    {
        ParticleTriggerBlock2D& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            if (block.index[lane] < 0)
                continue;
            const b2Vec2 previous(block.previousX[lane], block.previousY[lane]);
            const b2Vec2 next(block.newX[lane], block.newY[lane]);
            if (!std::isfinite(previous.x) || !std::isfinite(previous.y) || !std::isfinite(next.x) ||
                !std::isfinite(next.y))
                continue;
            for (Collider2D* collider : colliders)
            {
                if (collider == nullptr || collider->GetIsTrigger())
                    continue;
                bool inside = false;
                for (b2Fixture* fixture : collider->GetFixtures())
                {
                    b2RayCastOutput output;
                    b2RayCastInput input{previous, next, 1.0f};
                    if (fixture->TestPoint(previous) ||
                        ((next - previous).LengthSquared() > 0.0f && fixture->RayCast(&output, input, 0)))
                    {
                        inside = true;
                        break;
                    }
                }
                if (inside)
                {
                    block.inside[lane] = 1;
                    break;
                }
            }
        }
    }
}
