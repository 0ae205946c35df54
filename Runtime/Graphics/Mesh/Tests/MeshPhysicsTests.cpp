#include <gtest/gtest.h>
#include <vector>
#include "Modules/Physics/Public/IPhysics.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/ModuleInterfaces.h"

namespace
{
// Records the mesh calls; every other operation is inert.
class FakePhysics : public IPhysics
{
  public:
    struct Call
    {
        std::string what;
        bool convex;
        int options;
    };
    std::vector<Call> calls;
    int next = 1;

    KitObject Make(bool convex)
    {
        KitObject kit;
        kit.kind = convex ? KitObject::kConvexMesh : KitObject::kTriangleMesh;
        kit.object = reinterpret_cast<void*>(uintptr_t(next++));
        return kit;
    }
    KitObject CreateKitMesh(Mesh&, bool convex, int options, const Matrix4x4f&, int, float) override
    {
        calls.push_back({"create", convex, options});
        return Make(convex);
    }
    KitObject CreateMeshFromBytes(bool convex, const void*, size_t size) override
    {
        calls.push_back({"bytes", convex, int(size)});
        return Make(convex);
    }
    void ReleaseKitObject(KitObject object) override
    {
        calls.push_back({"release", object.kind == KitObject::kConvexMesh, int(uintptr_t(object.object))});
    }
    void OverlapBoxCollect(const Vector3f&, const Vector3f&, const Quaternionf&, int, QueryTriggerInteraction, IUserCollect&) override {}
    bool DescribeCollider(Object*, ColliderDescription&) override { return false; }
    void GetCollidersInChildren(GameObject&, bool, bool, std::vector<Collider*>&) override {}
    void SetBodyState(Rigidbody&, const BodyState&) override {}
    void GetBodyState(Rigidbody&, BodyState&) override {}
    Vector3f GetBodyVelocity(Rigidbody&) override { return Vector3f(); }
    Vector3f GetGravity() override { return Vector3f(); }
    bool IsBodyKinematic(Rigidbody&) override { return false; }
    void SetCapsuleHeight(Collider&, float) override {}
    PhysicMaterial* GetColliderMaterial(Collider&) override { return nullptr; }
    Mesh* GetMeshColliderMesh(Collider&) override { return nullptr; }
    bool BakeMeshToBytes(Mesh&, bool, bool, bool, std::vector<uint8_t>&) override { return false; }
    KitObject CreateHeightField(const HeightFieldDescription&) override { return KitObject(); }
    void FreeBytes(void*) override {}
    void AutoSyncTransforms() override {}
    bool GetAutoSyncTransforms() override { return false; }
    void SetAutoSyncTransforms(bool) override {}
};
} // namespace

TEST(MeshPhysics, WithoutPhysicsNothingIsBuiltAndBytesAreDropped)
{
    ASSERT_EQ(nullptr, GetIPhysics());
    Mesh* mesh = CreateTestMesh();
    SetQuad(*mesh);
    EXPECT_EQ(nullptr, mesh->GetSharedConvexMesh());
    EXPECT_EQ(nullptr, mesh->GetSharedTriangleMesh());
    dynamic_array<uint8_t> bytes(16, 1, kMemTempAlloc);
    mesh->SetCollisionMeshFromBytes(true, bytes);
    mesh->SetMeshUsageFlags(6);
    mesh->AfterDataRead();
    DestroyTestMesh(mesh);
}

TEST(MeshPhysics, BuildsOnRequestRebuildsAfterChangesAndReleasesInOrder)
{
    FakePhysics physics;
    SetIPhysics(&physics);
    Mesh* mesh = CreateTestMesh();
    SetQuad(*mesh);
    void* convex = mesh->GetSharedConvexMesh();
    EXPECT_NE(nullptr, convex);
    EXPECT_EQ(convex, mesh->GetSharedConvexMesh()); // cached
    ASSERT_EQ(1u, physics.calls.size());
    EXPECT_TRUE(physics.calls[0].convex);
    EXPECT_EQ(14, physics.calls[0].options);
    mesh->GetSharedTriangleMesh();

    // Changed positions: the next request builds anew.
    const Vector3f moved[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    mesh->SetVertices(moved, 4);
    physics.calls.clear();
    mesh->GetSharedConvexMesh();
    ASSERT_EQ(3u, physics.calls.size());
    EXPECT_EQ("release", physics.calls[0].what);
    EXPECT_FALSE(physics.calls[0].convex); // the triangle mesh first
    EXPECT_EQ("release", physics.calls[1].what);
    EXPECT_EQ("create", physics.calls[2].what);

    // Usage flags build on the loading thread: bit 2 the triangle mesh, bit 1 the convex one.
    Mesh* loaded = CreateTestMesh();
    SetQuad(*loaded);
    loaded->SetMeshUsageFlags(4);
    physics.calls.clear();
    loaded->AfterDataRead();
    ASSERT_EQ(1u, physics.calls.size());
    EXPECT_FALSE(physics.calls[0].convex);

    physics.calls.clear();
    DestroyTestMesh(mesh);
    DestroyTestMesh(loaded);
    EXPECT_EQ(2u, physics.calls.size());
    SetIPhysics(nullptr);
}
