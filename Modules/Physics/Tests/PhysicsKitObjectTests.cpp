// The module interface's kit objects: meshes cooked from a Mesh (transformed, inflated, winding turned),
// baked bytes read back, height fields, and what each refuses. Cooked results are read through the baked
// format, decoded here from its documented layout.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/Public/IPhysics.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/ModuleInterfaces.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// "cube": a 1 x 1 x 1 cube; "hidden": the same, not readable; anything else: no vertices.
bool CubeSnapshot(const Mesh& mesh, PhysicsMeshSnapshot& out)
{
    std::string name = mesh.GetName();
    out = PhysicsMeshSnapshot{};
    if (name != "cube" && name != "hidden")
        return true;
    for (int i = 0; i < 8; ++i)
        out.vertices.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    out.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                   2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    out.readable = name == "cube";
    return true;
}

// The baked layout: "VPKM", version, kind, margin, vertex count, index count, vertices, indices (LE).
struct Decoded
{
    uint32_t kind = 0;
    float margin = 0.0f;
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
};

Decoded Decode(const std::vector<uint8_t>& bytes)
{
    Decoded d;
    auto u32 = [&](size_t at)
    {
        uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VPKM");
    d.kind = u32(8);
    std::memcpy(&d.margin, &bytes[12], 4);
    uint32_t vertexCount = u32(16), indexCount = u32(20);
    EXPECT_EQ(bytes.size(), 24u + 12u * vertexCount + 4u * indexCount);
    d.vertices.resize(3 * vertexCount);
    std::memcpy(d.vertices.data(), &bytes[24], 12 * vertexCount);
    for (uint32_t i = 0; i < indexCount; ++i)
        d.indices.push_back(u32(24 + 12 * vertexCount + 4 * i));
    return d;
}

Decoded DecodeKitObject(const IPhysics::KitObject& object)
{
    std::vector<uint8_t> bytes;
    if (object.kind == IPhysics::KitObject::kConvexMesh)
        PhysicsKit::BakeConvexMesh(*static_cast<PhysicsKit::ConvexMesh*>(object.object), bytes);
    else if (object.kind == IPhysics::KitObject::kTriangleMesh)
        PhysicsKit::BakeTriangleMesh(*static_cast<PhysicsKit::TriangleMesh*>(object.object), bytes);
    return bytes.empty() ? Decoded{} : Decode(bytes);
}

Matrix4x4f Diagonal(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = x;
    m.Get(1, 1) = y;
    m.Get(2, 2) = z;
    return m;
}
} // namespace

class PhysicsKitObjectTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        InstallManager();
        StartPhysicsModuleForTests();
        physics = GetIPhysics();
        ASSERT_NE(physics, nullptr);
        SetPhysicsMeshSnapshotProvider(&CubeSnapshot);
    }
    void TearDown() override
    {
        SetPhysicsMeshSnapshotProvider(nullptr);
        PhysicsTest::TearDown();
    }
    Mesh& NewMesh(const char* name)
    {
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetName(name);
        return *mesh;
    }
    IPhysics* physics = nullptr;
};

TEST_F(PhysicsKitObjectTest, CookedHullsTakeTheMatrixOnlyWithATransformTypeAndTheSkinWidthOnlyWhenInflated)
{
    Mesh& cube = NewMesh("cube");
    const Matrix4x4f scale = Diagonal(2.0f, 1.0f, 3.0f);
    struct Row
    {
        int options;
        int transformType;
        float halfX, halfZ, margin;
    } rows[] = {{14, 2, 1.0f, 1.5f, 0.0f}, {14, 0, 0.5f, 0.5f, 0.0f}, {14 | 1, 2, 1.0f, 1.5f, 0.1f}};
    for (const Row& row : rows)
    {
        IPhysics::KitObject hull =
            physics->CreateKitMesh(cube, true, row.options, scale, row.transformType, 0.1f);
        ASSERT_EQ(hull.kind, IPhysics::KitObject::kConvexMesh);
        Decoded d = DecodeKitObject(hull);
        EXPECT_EQ(d.kind, 1u);
        EXPECT_FLOAT_EQ(d.margin, row.margin);
        ASSERT_EQ(d.vertices.size(), 24u);
        for (size_t v = 0; v < 8; ++v)
        {
            EXPECT_FLOAT_EQ(std::fabs(d.vertices[3 * v]), row.halfX);
            EXPECT_FLOAT_EQ(std::fabs(d.vertices[3 * v + 1]), 0.5f);
            EXPECT_FLOAT_EQ(std::fabs(d.vertices[3 * v + 2]), row.halfZ);
        }
        physics->ReleaseKitObject(hull);
    }
}

TEST_F(PhysicsKitObjectTest, MirroredTriangleMeshesTurnTheirWinding)
{
    Mesh& cube = NewMesh("cube");
    IPhysics::KitObject plain = physics->CreateKitMesh(cube, false, 14, Diagonal(1, 1, 1), 0, 0.0f);
    IPhysics::KitObject mirrored = physics->CreateKitMesh(cube, false, 14, Diagonal(-1, 1, 1), 2 | 4, 0.0f);
    ASSERT_EQ(plain.kind, IPhysics::KitObject::kTriangleMesh);
    ASSERT_EQ(mirrored.kind, IPhysics::KitObject::kTriangleMesh);
    Decoded a = DecodeKitObject(plain), b = DecodeKitObject(mirrored);
    ASSERT_EQ(a.indices.size(), 36u);
    ASSERT_EQ(b.indices.size(), 36u);
    for (size_t t = 0; t < 36; t += 3)
    {
        EXPECT_EQ(b.indices[t], a.indices[t]);
        EXPECT_EQ(b.indices[t + 1], a.indices[t + 2]);
        EXPECT_EQ(b.indices[t + 2], a.indices[t + 1]);
    }
    for (size_t v = 0; v < a.vertices.size(); v += 3)
        EXPECT_EQ(b.vertices[v], -a.vertices[v]);
    physics->ReleaseKitObject(plain);
    physics->ReleaseKitObject(mirrored);
}

TEST_F(PhysicsKitObjectTest, BakedBytesComeBackAsKitMeshesAndDamageIsRefused)
{
    Mesh& cube = NewMesh("cube");
    for (bool convex : {true, false})
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(physics->BakeMeshToBytes(cube, convex, false, true, bytes));
        IPhysics::KitObject object = physics->CreateMeshFromBytes(convex, bytes.data(), bytes.size());
        EXPECT_EQ(object.kind,
                  convex ? IPhysics::KitObject::kConvexMesh : IPhysics::KitObject::kTriangleMesh);
        EXPECT_EQ(DecodeKitObject(object).vertices, Decode(bytes).vertices);
        physics->ReleaseKitObject(object);
        // Read as the other kind, cut short, or no bytes at all.
        LogCapture log;
        EXPECT_EQ(physics->CreateMeshFromBytes(!convex, bytes.data(), bytes.size()).kind,
                  IPhysics::KitObject::kNone);
        EXPECT_EQ(physics->CreateMeshFromBytes(convex, bytes.data(), bytes.size() - 1).kind,
                  IPhysics::KitObject::kNone);
        EXPECT_EQ(physics->CreateMeshFromBytes(convex, nullptr, 0).object, nullptr);
    }
    // Baking inflates by the cooking's default skin width.
    std::vector<uint8_t> inflated;
    ASSERT_TRUE(physics->BakeMeshToBytes(cube, true, true, false, inflated));
    EXPECT_FLOAT_EQ(Decode(inflated).margin, 0.025f);
}

TEST_F(PhysicsKitObjectTest, UnreadableOrEmptyMeshesCookNothing)
{
    LogCapture log;
    Mesh& hidden = NewMesh("hidden");
    std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_FALSE(physics->BakeMeshToBytes(hidden, true, false, false, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(log.Has("CollisionMeshData couldn't be created because the mesh has been marked as "
                        "non-accessible. Mesh name \"hidden\""));
    EXPECT_EQ(physics->CreateKitMesh(hidden, false, 14, Diagonal(1, 1, 1), 0, 0.0f).kind,
              IPhysics::KitObject::kNone);
    EXPECT_EQ(physics->CreateKitMesh(NewMesh("empty"), true, 14, Diagonal(1, 1, 1), 0, 0.0f).kind,
              IPhysics::KitObject::kNone);
    physics->ReleaseKitObject(IPhysics::KitObject{});
}

TEST_F(PhysicsKitObjectTest, HeightFieldsAndTheMeshOfAMeshCollider)
{
    const int16_t samples[] = {0, 5, 10, 15, 20, 25};
    IPhysics::KitObject field = physics->CreateHeightField(IPhysics::HeightFieldDescription{2, 3, samples});
    ASSERT_EQ(field.kind, IPhysics::KitObject::kHeightField);
    EXPECT_EQ(PhysicsKit::GetHeightFieldSample(*static_cast<PhysicsKit::HeightField*>(field.object), 1, 2),
              25);
    physics->ReleaseKitObject(field);
    {
        LogCapture log;
        EXPECT_EQ(physics->CreateHeightField(IPhysics::HeightFieldDescription{1, 6, samples}).kind,
                  IPhysics::KitObject::kNone);
    }

    Mesh& cube = NewMesh("cube");
    GameObject* gameObject = CreateGameObjectWithComponents("Mesh", "Transform", nullptr);
    MeshCollider& meshCollider =
        *static_cast<MeshCollider*>(AddComponentByName(*gameObject, "MeshCollider", nullptr));
    meshCollider.SetSharedMesh(&cube);
    Collider& box = *static_cast<Collider*>(AddComponentByName(
        *CreateGameObjectWithComponents("Box", "Transform", nullptr), "BoxCollider", nullptr));
    EXPECT_EQ(physics->GetMeshColliderMesh(meshCollider), &cube);
    EXPECT_EQ(physics->GetMeshColliderMesh(box), nullptr);
}
