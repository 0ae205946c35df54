#pragma once
// What other subsystems use of 3D physics without linking it (registered with SetIPhysics while the
// physics module is loaded; GetIPhysics answers null otherwise).
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Modules/Physics/Public/RaycastHit.h"

class Collider;
class GameObject;
class Matrix4x4f;
class Mesh;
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

    // A kit object another module holds (a cooked mesh or a height field); it gives it back through
    // ReleaseKitObject.
    struct KitObject
    {
        enum Kind : int
        {
            kNone,
            kConvexMesh,
            kTriangleMesh,
            kHeightField,
        };
        Kind kind = kNone;
        void* object = nullptr;
    };

    // rows x columns height samples, row-major (rows along x, columns along z), each at most 32766.
    struct HeightFieldDescription
    {
        uint32_t rows = 0;
        uint32_t columns = 0;
        const int16_t* samples = nullptr;
    };

    virtual ~IPhysics() = default;
    virtual void OverlapBoxCollect(const Vector3f& center, const Vector3f& halfExtents,
                                   const Quaternionf& rotation, int layerMask,
                                   QueryTriggerInteraction triggers, IUserCollect& collector) = 0;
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
    // The shared mesh of a MeshCollider (null for other colliders).
    virtual Mesh* GetMeshColliderMesh(Collider& collider) = 0;
    // Cooks the mesh into the kit: its hull (options bit 1 inflates it by the skin width) or its triangles,
    // positions transformed by the matrix's 3 x 3 part when the transform type is not 0 (bit 4: an odd
    // number of negative axes, the winding is turned). An empty object when cooking fails (logged).
    virtual KitObject CreateKitMesh(Mesh& mesh, bool convex, int options, const Matrix4x4f& scaleMatrix,
                                    int transformType, float skinWidth) = 0;
    // The mesh's hull or triangles as baked bytes (emptied, false, when cooking fails); the platform
    // choice does not change the bytes.
    virtual bool BakeMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool platformChoice,
                                 std::vector<uint8_t>& out) = 0;
    virtual void ReleaseKitObject(KitObject object) = 0;
    virtual KitObject CreateHeightField(const HeightFieldDescription& description) = 0;
    // A kit mesh read from baked bytes (checked; an empty object for bytes the reader refuses).
    virtual KitObject CreateMeshFromBytes(bool convex, const void* bytes, size_t size) = 0;
    virtual void FreeBytes(void* bytes) = 0;
    virtual void AutoSyncTransforms() = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool value) = 0;
};
