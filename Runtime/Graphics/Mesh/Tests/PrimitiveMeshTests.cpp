#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Tools/DataWriter/Mesh/PrimitiveMeshes.h"

TEST(PrimitiveMeshes, ShapesBoundsAndWinding)
{
    struct Expected
    {
        const char* name;
        Vector3f center, extent;
    };
    const Expected table[kPrimitiveMeshCount] = {
        {"Sphere.fbx", {0, 0, 0}, {0.5f, 0.5f, 0.5f}},       {"Cube.fbx", {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {"Cylinder.fbx", {0, 0, 0}, {0.5f, 1, 0.5f}},        {"Plane.fbx", {0, 0, 0}, {5, 0, 5}},
        {"Capsule.fbx", {0, 0, 0}, {0.5f, 1, 0.5f}},         {"New-Cylinder.fbx", {0, 0, 0}, {0.5f, 1, 0.5f}},
        {"New-Sphere.fbx", {0, 0, 0}, {0.5f, 0.5f, 0.5f}},   {"New-Capsule.fbx", {0, 0, 0}, {0.5f, 1, 0.5f}},
        {"New-Plane.fbx", {0, 0, 0}, {5, 0, 5}},             {"Quad.fbx", {0, 0, 0}, {0.5f, 0.5f, 0}},
        {"icosphere.fbx", {0, 0, 0}, {0.5f, 0.5f, 0.5f}},    {"icosahedron.fbx", {0, 0, 0}, {0.4253f, 0.4253f, 0.4253f}},
        {"pyramid.fbx", {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}},
    };
    for (int i = 0; i < kPrimitiveMeshCount; ++i)
    {
        const Expected& e = table[i];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(e.name, kPrimitiveMeshNames[i]);
        Mesh* mesh = CreateTestMesh();
        ASSERT_TRUE(BuildPrimitiveMesh(*mesh, e.name));
        EXPECT_EQ(0x8Bu, mesh->GetAvailableChannels()); // positions, normals, uv, tangents
        for (int k = 0; k < 3; ++k)
        {
            // Tessellated round shapes reach the radius on the axes only where a vertex lies on them.
            EXPECT_NEAR(e.center[k], mesh->GetBounds().GetCenter()[k], 0.02f);
            EXPECT_NEAR(e.extent[k], mesh->GetBounds().GetExtent()[k], 0.02f);
        }
        // Every non-degenerate triangle winds the same way as its vertices' normals.
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        mesh->GetTriangles(triangles, 0, true);
        std::vector<Vector3f> positions(mesh->GetVertexCount()), normals(mesh->GetVertexCount());
        mesh->ExtractPositions(positions.data());
        ASSERT_TRUE(mesh->GetChannel(1, VertexChannelFormat::Float, 3, normals.data()));
        int against = 0, counted = 0;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const Vector3f& a = positions[triangles[t]];
            const Vector3f face = Cross(positions[triangles[t + 1]] - a, positions[triangles[t + 2]] - a);
            if (Magnitude(face) < 1e-7f)
                continue;
            ++counted;
            against += Dot(face, normals[triangles[t]] + normals[triangles[t + 1]] + normals[triangles[t + 2]]) < 0;
        }
        EXPECT_GT(counted, 0);
        EXPECT_EQ(0, against) << "of " << counted;
        DestroyTestMesh(mesh);
    }
    Mesh* mesh = CreateTestMesh();
    EXPECT_FALSE(BuildPrimitiveMesh(*mesh, "Teapot.fbx"));
    DestroyTestMesh(mesh);
}
