#pragma once
// What other subsystems use of 3D physics without linking it (registered with SetIPhysics while the
// physics module is loaded; GetIPhysics answers null otherwise).
#include <vector>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Modules/Physics/Public/RaycastHit.h"

class Collider;
class GameObject;
class Object;
class PhysicMaterial;
class Rigidbody;

class IPhysics
{
  public:
    // Receives the colliders that a box overlap collects (navigation building).
    class IUserCollect
    {
      public:
        virtual ~IUserCollect() = default;
        virtual void Collect(Collider* collider) = 0;
    };

    // A collider's shape for other modules: kind 0 mesh, 1 box, 2 sphere, 3 capsule.
    struct ColliderDescription
    {
        Collider* collider = nullptr;
        int kind = -1;
        Vector3f center;
        Quaternionf rotation;
        Vector3f size;
        Object* mesh = nullptr;
    };

    struct BodyState
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f velocity;
        Vector3f angularVelocity;
    };

    virtual ~IPhysics() = default;
    virtual void OverlapBoxCollect(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                                   int layerMask, QueryTriggerInteraction triggers, IUserCollect& collector) = 0;
    virtual bool DescribeCollider(Object* collider, ColliderDescription& out) = 0;
    virtual void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                        std::vector<Collider*>& out) = 0;
    virtual void SetBodyState(Rigidbody& body, const BodyState& state) = 0;
    virtual void GetBodyState(Rigidbody& body, BodyState& state) = 0;
    virtual Vector3f GetBodyVelocity(Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual bool IsBodyKinematic(Rigidbody& body) = 0;
    virtual void SetCapsuleHeight(Collider& collider, float height) = 0;
    virtual PhysicMaterial* GetColliderMaterial(Collider& collider) = 0;
    virtual void FreeBytes(void* bytes) = 0;
    virtual void AutoSyncTransforms() = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool value) = 0;
};
