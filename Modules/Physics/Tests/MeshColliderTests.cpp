// Mesh colliders: convex hulls and triangle meshes from a mesh snapshot, shared cooking versus a private
// inflated hull, refused mesh data, and the old inflate flag.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SphereCollider.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// Meshes named "cube" are a unit cube (corners and twelve triangles), "broken" has an index beyond its
// vertices, anything else is a 20 x 20 floor of two triangles at y = 0.
bool FakeSnapshot(const Mesh& mesh, PhysicsMeshSnapshot& out)
{
    std::string name = mesh.GetName();
    out.vertices.clear();
    out.indices.clear();
    if (name == "cube" || name == "broken")
    {
        for (int i = 0; i < 8; ++i)
            out.vertices.push_back(
                Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
        out.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        if (name == "broken")
            out.indices[4] = 99;
        return true;
    }
    out.vertices = {Vector3f(-10, 0, -10), Vector3f(10, 0, -10), Vector3f(10, 0, 10), Vector3f(-10, 0, 10)};
    out.indices = {0, 2, 1, 0, 3, 2};
    return true;
}
} // namespace

class MeshColliderTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        manager = &InstallManager();
        SetPhysicsMeshSnapshotProvider(&FakeSnapshot);
    }
    void TearDown() override
    {
        PhysicsTest::TearDown();
        CollisionMeshCache::Clear();
        SetPhysicsMeshSnapshotProvider(nullptr);
    }
    Mesh* NewMesh(const char* name)
    {
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetName(name);
        return mesh;
    }
    MeshCollider& Place(const char* name, const Vector3f& position, Mesh* mesh, bool convex, bool body)
    {
        GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
        TransformOf(*gameObject).SetPosition(position);
        if (body)
            AddComponentByName(*gameObject, "Rigidbody", nullptr);
        MeshCollider& collider =
            *static_cast<MeshCollider*>(AddComponentByName(*gameObject, "MeshCollider", nullptr));
        collider.SetConvex(convex);
        collider.SetSharedMesh(mesh);
        return collider;
    }
    PhysicsManager* manager = nullptr;
};

TEST_F(MeshColliderTest, HullsFallOntoTriangleFloorsAndShareTheirCooking)
{
    Mesh* floorMesh = NewMesh("floor");
    Mesh* cube = NewMesh("cube");
    Place("Ground", Vector3f(0, 0, 0), floorMesh, false, false);
    MeshCollider& a = Place("A", Vector3f(-2, 2, 0), cube, true, true);
    MeshCollider& b = Place("B", Vector3f(2, 3, 0), cube, true, true);
    ASSERT_NE(a.GetShape(), nullptr);
    ASSERT_NE(b.GetShape(), nullptr);
    EXPECT_EQ(a.GetShape()->GetGeometry().convexMesh, b.GetShape()->GetGeometry().convexMesh);
    // An inflated hull is cooked for its collider alone.
    b.SetCookingOptions(14 | 1);
    EXPECT_NE(a.GetShape()->GetGeometry().convexMesh, b.GetShape()->GetGeometry().convexMesh);
    for (int step = 0; step < 150; ++step)
        manager->Simulate(0.02f);
    EXPECT_NEAR(TransformOf(a.GetGameObject()).GetPosition().y, 0.5f, 0.03f);
    EXPECT_NEAR(TransformOf(b.GetGameObject()).GetPosition().y, 0.5f, 0.05f);
    // A triangle mesh on a moving body does not simulate.
    MeshCollider& c = Place("C", Vector3f(6, 2, 0), floorMesh, false, true);
    ASSERT_NE(c.GetShape(), nullptr);
    EXPECT_FALSE(c.GetShape()->IsSimulationShape());
}

TEST_F(MeshColliderTest, RefusedMeshDataMakesNoShape)
{
    LogCapture log;
    MeshCollider& broken = Place("Broken", Vector3f(0, 0, 0), NewMesh("broken"), false, false);
    EXPECT_EQ(broken.GetShape(), nullptr);
    EXPECT_TRUE(log.Has("CookTriangleMesh: invalid mesh data"));
    MeshCollider& none = Place("None", Vector3f(0, 0, 0), nullptr, true, false);
    EXPECT_EQ(none.GetShape(), nullptr);
}

TEST_F(MeshColliderTest, OldInflateFlagBecomesACookingOption)
{
    MeshCollider& collider = Place("Old", Vector3f(0, 0, 0), nullptr, true, false);
    MeshCollider* loaded = RoundTripAs(
        &collider,
        [](TypeTreeDocument& d)
        {
            d.GetRoot().version = 2;
            EXPECT_TRUE(d.RemoveField("m_CookingOptions"));
            EXPECT_TRUE(d.AddPrimitiveField("", d.GetRoot().children.size() - 2, "m_InflateMesh", "bool", 1));
        });
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetCookingOptions(), 15);
}
