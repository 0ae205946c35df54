#pragma once
// The scene queries of scripts and other modules: ray casts, box and capsule sweeps, sphere, capsule and
// box overlaps, the any-hit checks and the sweeps of a body's own shapes. Every query first pushes changed
// transforms into the scene (when auto-sync is on) and filters shapes by the engine's rules: the ignored
// actor, triggers, bodies that detect no collisions, ignored collider pairs and the layer mask. Ray casts
// and the nearest-hit sweeps drop hits at distance 0 (shapes they start in); the All and NonAlloc sweeps
// report those with point (0, 0, 0). The All forms return lists owned by the query object, valid until
// the next query of the same kind. Main thread only.
#include <vector>
#include "Modules/Physics/Public/RaycastHit.h"
#include "Runtime/Math/Quaternion.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Collider;
class Rigidbody;
namespace PhysicsKit
{
class Actor;
}

class PhysicsQuery
{
  public:
    bool RaycastTest(const Vector3f& origin, const Vector3f& direction, float distance, int mask,
                     QueryTriggerInteraction triggers);
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, int mask,
                 QueryTriggerInteraction triggers, RaycastHit& hit);
    const std::vector<RaycastHit>& RaycastAll(const Vector3f& origin, const Vector3f& direction,
                                              float distance, int mask, QueryTriggerInteraction triggers);
    int RaycastNonAlloc(const Vector3f& origin, const Vector3f& direction, RaycastHit* hits, int capacity,
                        float distance, int mask, QueryTriggerInteraction triggers);

    bool CheckSphere(const Vector3f& center, float radius, int mask, QueryTriggerInteraction triggers);
    bool CheckCapsule(const Vector3f& point0, const Vector3f& point1, float radius, int mask,
                      QueryTriggerInteraction triggers);
    bool CheckBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                  int mask, QueryTriggerInteraction triggers);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, int mask,
                                                QueryTriggerInteraction triggers);
    const std::vector<Collider*>& OverlapCapsule(const Vector3f& point0, const Vector3f& point1, float radius,
                                                 int mask, QueryTriggerInteraction triggers);
    const std::vector<Collider*>& OverlapBox(const Vector3f& center, const Vector3f& halfExtents,
                                             const Quaternionf& orientation, int mask,
                                             QueryTriggerInteraction triggers);
    int OverlapSphereNonAlloc(const Vector3f& center, float radius, Collider** results, int capacity,
                              int mask, QueryTriggerInteraction triggers);
    int OverlapCapsuleNonAlloc(const Vector3f& point0, const Vector3f& point1, float radius,
                               Collider** results, int capacity, int mask, QueryTriggerInteraction triggers);
    int OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents,
                           const Quaternionf& orientation, Collider** results, int capacity, int mask,
                           QueryTriggerInteraction triggers);

    bool CapsuleCast(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction,
                     float distance, int mask, QueryTriggerInteraction triggers, RaycastHit& hit);
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point0, const Vector3f& point1,
                                                  float radius, const Vector3f& direction, float distance,
                                                  int mask, QueryTriggerInteraction triggers);
    bool BoxCast(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                 const Vector3f& direction, float distance, int mask, QueryTriggerInteraction triggers,
                 RaycastHit& hit);
    const std::vector<RaycastHit>& BoxCastAll(const Vector3f& center, const Vector3f& halfExtents,
                                              const Quaternionf& orientation, const Vector3f& direction,
                                              float distance, int mask, QueryTriggerInteraction triggers);
    int BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                        const Vector3f& direction, RaycastHit* hits, int capacity, float distance, int mask,
                        QueryTriggerInteraction triggers);

    // The body's own shapes swept along the direction; never hits the body itself.
    bool SweepTest(Rigidbody& body, const Vector3f& direction, float distance, int mask,
                   QueryTriggerInteraction triggers, RaycastHit& hit);
    const std::vector<RaycastHit>& SweepTestAll(Rigidbody& body, const Vector3f& direction, float distance,
                                                int mask, QueryTriggerInteraction triggers);

    // Whether collider a placed at (positionA, rotationA) overlaps collider b placed at (positionB,
    // rotationB), and the direction and distance that separate a from b. False without shapes.
    bool ComputePenetration(const Collider& a, const Vector3f& positionA, const Quaternionf& rotationA,
                            const Collider& b, const Vector3f& positionB, const Quaternionf& rotationB,
                            Vector3f& direction, float& distance);
    // The point of the collider placed at (position, rotation) nearest to the point; the point itself when
    // it is inside or the collider has no shape. Triangle-mesh colliders log and answer the point.
    Vector3f ClosestPoint(const Vector3f& point, const Collider& collider, const Vector3f& position,
                          const Quaternionf& rotation);

    // Every collider whose shape overlaps the box, under the mask and trigger rule, one call per shape.
    template <class Collect>
    void OverlapBoxCollect(const Vector3f& center, const Vector3f& halfExtents,
                           const Quaternionf& orientation, int mask, QueryTriggerInteraction triggers,
                           Collect collect)
    {
        for (Collider* collider : OverlapBox(center, halfExtents, orientation, mask, triggers))
            collect(collider);
    }

  private:
    std::vector<RaycastHit> m_Hits;
    std::vector<Collider*> m_Colliders;
};

PhysicsQuery& GetPhysicsQuery();

// The queries' shape filter (layer mask, trigger rule, bodies without collisions) for other query users.
PhysicsKit::QueryFilter MakeCastFilter(int mask, QueryTriggerInteraction triggers);

// The texture coordinate at a ray hit on a mesh collider: the hit triangle's coordinates of the channel
// (1: the second channel when the mesh has one, else the first) weighted by the hit's barycentric
// coordinate. (0, 0) for other colliders, a mesh without coordinates or a face beyond the mesh.
Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric,
                                  const Vector3f& point, int faceIndex, int channel);
