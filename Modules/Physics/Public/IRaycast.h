#pragma once
// How modules outside 3D physics cast rays into its scene without linking it (registered with
// SetIRaycast while the physics kit runs; GetIRaycast answers null otherwise).
#include <vector>
#include "Modules/Physics/Public/RaycastHit.h"

class GameObject;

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
    virtual bool Raycast(const PhysicsRay& ray, int layerMask, QueryTriggerInteraction triggers, RaycastHit& hit,
                         float distance) = 0;
    // Every hit, appended to the caller's list.
    virtual void RaycastAll(const PhysicsRay& ray, int layerMask, QueryTriggerInteraction triggers,
                            std::vector<RaycastHit>& hits, float distance) = 0;
    // The game object of the hit collider's body, or of the collider itself; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) = 0;
};
