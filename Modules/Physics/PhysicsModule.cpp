// The 3D physics module's interfaces for the rest of the engine: IPhysics (registered by the module's
// life cycle) and IRaycast (registered while the kit runs).
#include "Modules/Physics/PhysicsModule.h"
#include <algorithm>
#include <cstdlib>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/CapsuleCollider.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/MeshCooking.h"
#include "Modules/Physics/ParticleCollisions.h"
#include "Modules/Physics/PhysicMaterial.h"
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQuery.h"
#include "Modules/Physics/Public/IPhysics.h"
#include "Modules/Physics/Public/IRaycast.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SphereCollider.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Runtime/Misc/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class PhysicsRaycast final : public IRaycast
{
  public:
    bool Raycast(const PhysicsRay& ray, int layerMask, QueryTriggerInteraction triggers, RaycastHit& hit,
                 float distance) override
    {
        return GetPhysicsQuery().Raycast(ray.origin, ray.direction, distance, layerMask, triggers, hit);
    }
    void RaycastAll(const PhysicsRay& ray, int layerMask, QueryTriggerInteraction triggers,
                    std::vector<RaycastHit>& hits, float distance) override
    {
        const std::vector<RaycastHit>& found =
            GetPhysicsQuery().RaycastAll(ray.origin, ray.direction, distance, layerMask, triggers);
        hits.insert(hits.end(), found.begin(), found.end());
    }
    void CollideParticleSegments(float timeStep, const ParticleSegmentGroup* groups, size_t groupCount,
                                 int particleCount, const ParticleCollisionParameters& parameters,
                                 std::vector<ParticleCollision>& collisions,
                                 std::vector<ParticleColliderForce>& forces) override
    {
        ::CollideParticleSegments(timeStep, groups, groupCount, particleCount, parameters, collisions,
                                  forces);
    }
    void ApplyCollisionForces(const std::vector<ParticleColliderForce>& forces) override
    {
        ApplyParticleCollisionForces(forces);
    }
    void IntersectSegmentsWithColliders(ParticleSegmentGroupWithResult* groups, size_t groupCount,
                                        const std::vector<Collider*>& colliders) override
    {
        ::IntersectSegmentsWithColliders(groups, groupCount, colliders);
    }
    GameObject* GetHitGameObject(const RaycastHit& hit) override
    {
        if (hit.collider == nullptr)
            return nullptr;
        Rigidbody* body = hit.collider->GetRigidbody();
        return body != nullptr ? body->GetGameObjectPtr() : hit.collider->GetGameObjectPtr();
    }
};

class PhysicsModule final : public IPhysics
{
  public:
    void OverlapBoxCollect(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                           int layerMask, QueryTriggerInteraction triggers, IUserCollect& collector) override
    {
        GetPhysicsQuery().OverlapBoxCollect(center, halfExtents, rotation, layerMask, triggers,
                                            [&](Collider* collider) { collector.Collect(collider); });
    }

    bool DescribeCollider(Object* object, ColliderDescription& out) override
    {
        if (object == nullptr || !object->Is<Collider>())
            return false;
        Collider& collider = *static_cast<Collider*>(object);
        Transform& transform = collider.GetTransform();
        out.collider = &collider;
        out.rotation = transform.GetRotation();
        if (object->Is<BoxCollider>())
        {
            BoxCollider& box = *static_cast<BoxCollider*>(object);
            out.kind = 1;
            out.center = box.GetWorldCenter();
            out.size = box.GetWorldHalfExtents(Vector3f(1.0f, 1.0f, 1.0f)) * 2.0f;
            return true;
        }
        if (object->Is<SphereCollider>())
        {
            SphereCollider& sphere = *static_cast<SphereCollider*>(object);
            Vector3f s = transform.GetLossyScale();
            float size = std::fabs(sphere.GetRadius()) *
                         std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}) * 2.0f;
            out.kind = 2;
            out.center = transform.TransformPoint(sphere.GetCenter());
            out.size = Vector3f(size, size, size);
            return true;
        }
        if (object->Is<CapsuleCollider>())
        {
            CapsuleCollider& capsule = *static_cast<CapsuleCollider*>(object);
            float radius = 0.0f, length = 0.0f;
            capsule.GetScaledRadiusAndHeight(Vector3f(1.0f, 1.0f, 1.0f), radius, length);
            out.kind = 3;
            out.center = transform.TransformPoint(capsule.GetCenter());
            // The description's y axis is the capsule's axis.
            const float h = 0.70710677f;
            if (capsule.GetDirection() == 0)
                out.rotation = out.rotation * Quaternionf(0.0f, 0.0f, -h, h);
            else if (capsule.GetDirection() == 2)
                out.rotation = out.rotation * Quaternionf(h, 0.0f, 0.0f, h);
            out.size = Vector3f(2.0f * radius, length + 2.0f * radius, 2.0f * radius);
            return true;
        }
        return false;
    }

    void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                std::vector<Collider*>& out) override
    {
        out.clear();
        Collect(*static_cast<Transform*>(gameObject.GetTransformComponent()), includeInactive,
                includeDisabled, out);
    }

    void SetBodyState(Rigidbody& body, const BodyState& state) override
    {
        body.SetPosition(state.position);
        body.SetRotation(state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
    }

    void GetBodyState(Rigidbody& body, BodyState& state) override
    {
        state.position = body.GetPosition();
        state.rotation = body.GetRotation();
        state.velocity = body.GetVelocity();
        state.angularVelocity = body.GetAngularVelocity();
    }

    Vector3f GetBodyVelocity(Rigidbody& body) override { return body.GetVelocity(); }
    Vector3f GetGravity() override
    {
        PhysicsManager* manager = GetPhysicsManagerIfExists();
        return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    }
    bool IsBodyKinematic(Rigidbody& body) override { return body.GetIsKinematic(); }
    void SetCapsuleHeight(Collider& collider, float height) override
    {
        if (collider.Is<CapsuleCollider>())
            static_cast<CapsuleCollider&>(collider).SetHeight(height);
    }
    PhysicMaterial* GetColliderMaterial(Collider& collider) override { return collider.GetMaterial().Get(); }
    Mesh* GetMeshColliderMesh(Collider& collider) override
    {
        return collider.Is<MeshCollider>() ? static_cast<MeshCollider&>(collider).GetSharedMesh().Get()
                                           : nullptr;
    }

    KitObject CreateKitMesh(Mesh& mesh, bool convex, int options, const Matrix4x4f& scaleMatrix,
                            int transformType, float skinWidth) override
    {
        if (convex)
        {
            bool inflate = (options & kCookingInflateConvexMesh) != 0;
            return Wrap(KitObject::kConvexMesh,
                        CookMeshConvex(mesh, inflate, skinWidth, &scaleMatrix, transformType));
        }
        return Wrap(KitObject::kTriangleMesh, CookMeshTriangles(mesh, &scaleMatrix, transformType));
    }

    bool BakeMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool, std::vector<uint8_t>& out) override
    {
        return ::BakeMeshToBytes(mesh, convex, inflate, out);
    }

    void ReleaseKitObject(KitObject object) override
    {
        switch (object.kind)
        {
        case KitObject::kConvexMesh:
            PhysicsKit::ReleaseConvexMesh(static_cast<PhysicsKit::ConvexMesh*>(object.object));
            break;
        case KitObject::kTriangleMesh:
            PhysicsKit::ReleaseTriangleMesh(static_cast<PhysicsKit::TriangleMesh*>(object.object));
            break;
        case KitObject::kHeightField:
            PhysicsKit::ReleaseHeightField(static_cast<PhysicsKit::HeightField*>(object.object));
            break;
        case KitObject::kNone:
            break;
        }
    }

    KitObject CreateHeightField(const HeightFieldDescription& description) override
    {
        return Wrap(KitObject::kHeightField,
                    PhysicsKit::CreateHeightField(PhysicsKit::HeightFieldSource{
                        description.rows, description.columns, description.samples}));
    }

    KitObject CreateMeshFromBytes(bool convex, const void* bytes, size_t size) override
    {
        const uint8_t* data = static_cast<const uint8_t*>(bytes);
        if (convex)
            return Wrap(KitObject::kConvexMesh, PhysicsKit::ReadConvexMesh(data, size));
        return Wrap(KitObject::kTriangleMesh, PhysicsKit::ReadTriangleMesh(data, size));
    }

    void FreeBytes(void* bytes) override { std::free(bytes); }
    void AutoSyncTransforms() override { AutoSyncPhysicsTransforms(); }
    bool GetAutoSyncTransforms() override
    {
        PhysicsManager* manager = GetPhysicsManagerIfExists();
        return manager != nullptr && manager->GetAutoSyncTransforms();
    }
    void SetAutoSyncTransforms(bool value) override
    {
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->SetAutoSyncTransforms(value);
    }

  private:
    static KitObject Wrap(KitObject::Kind kind, void* object)
    {
        KitObject result;
        if (object != nullptr)
        {
            result.kind = kind;
            result.object = object;
        }
        return result;
    }

    static void Collect(Transform& transform, bool includeInactive, bool includeDisabled,
                        std::vector<Collider*>& out)
    {
        GameObject* gameObject = transform.GetGameObjectPtr();
        if (gameObject == nullptr || (!includeInactive && !gameObject->IsActiveInHierarchy()))
            return;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentAtIndex(i);
            if (component->Is<Collider>() && (includeDisabled || component->GetEnabled()))
                out.push_back(static_cast<Collider*>(component));
        }
        for (int i = 0; i < transform.GetChildCount(); ++i)
            Collect(*transform.GetChild(i), includeInactive, includeDisabled, out);
    }
};

PhysicsModule* gModule = nullptr;

void InitializePhysicsModule(EngineLifecycleCallbacks&)
{
    gModule = new PhysicsModule;
    SetIPhysics(gModule);
}

void CleanupPhysicsModule(EngineLifecycleCallbacks&)
{
    SetIPhysics(nullptr);
    delete gModule;
    gModule = nullptr;
}

void NothingToDo(EngineLifecycleCallbacks&)
{
}
} // namespace

void RegisterModule_Physics()
{
    EngineLifecycleCallbacks& record = GetEngineLifecycleCallbacks();
    record.initCallbacks.Register(&InitializePhysicsModule);
    record.secondaryCallbacks.Register(&NothingToDo);
    record.shutdownCallbacks.Register(&CleanupPhysicsModule);
}

void CreatePhysicsRaycast()
{
    SetIRaycast(new PhysicsRaycast);
}

void DestroyPhysicsRaycast()
{
    delete GetIRaycast();
    SetIRaycast(nullptr);
}

void StartPhysicsModuleForTests()
{
    EngineLifecycleCallbacks unused{};
    if (GetIPhysics() == nullptr)
        InitializePhysicsModule(unused);
}
