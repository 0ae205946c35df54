// Clipping, remainder pieces, merging, welding and clean-up of the carving polygon mesh.
#include "Modules/AI/Carving/CarveGeometry2D.h"
#include "Modules/AI/Carving/DynamicMesh.h"
#include "Modules/AI/NavMesh/ObstacleShapeGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Nav::CarvePlane;
using Nav::DynamicMesh;

// Vertical planes of a convex outline given with turn > 0 at its corners (x, z pairs).
std::vector<CarvePlane> PrismPlanes(const std::vector<Vector2f>& outline)
{
    std::vector<CarvePlane> planes;
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const Vector2f& a = outline[i];
        const Vector2f& b = outline[(i + 1) % outline.size()];
        const float len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        CarvePlane p;
        p.normal = Vector3f(-(b.y - a.y) / len, 0.0f, (b.x - a.x) / len);
        p.d = -(p.normal.x * a.x + p.normal.z * a.y);
        planes.push_back(p);
    }
    return planes;
}

std::vector<Vector2f> Rect(float x0, float z0, float x1, float z1)
{
    return {{x0, z0}, {x0, z1}, {x1, z1}, {x1, z0}};
}

// A mesh holding the given polygons (x, z outlines at y = 0), sources 0, 1, ...
DynamicMesh MakeMesh(const std::vector<std::vector<Vector2f>>& polys, float eps)
{
    DynamicMesh mesh(eps);
    int source = 0;
    for (const std::vector<Vector2f>& outline : polys)
    {
        std::vector<uint16_t> idx;
        for (const Vector2f& p : outline)
            idx.push_back(static_cast<uint16_t>(mesh.FindOrAddVertex(Vector3f(p.x, 0.0f, p.y))));
        mesh.AddPolygon(idx.data(), static_cast<int>(idx.size()), source++);
    }
    return mesh;
}

float MeshArea(const DynamicMesh& mesh)
{
    float area = 0.0f;
    for (const DynamicMesh::Poly& p : mesh.Polys())
    {
        const Vector3f& f = mesh.Verts()[p.verts[0]];
        for (int k = 2; k < p.vertCount; ++k)
            area += Nav::Turn2D(f, mesh.Verts()[p.verts[k - 1]], mesh.Verts()[p.verts[k]]) * 0.5f;
    }
    return area;
}

TEST(NavDynamicMesh, HullClippingTable)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2f> hull;
        bool changed;
        int polys;
        float area;
    };
    const Case cases[] = {
        {"right half covered", Rect(0.5f, -1.0f, 2.0f, 2.0f), true, 1, 0.5f},
        {"wholly covered", Rect(-1.0f, -1.0f, 2.0f, 2.0f), true, 0, 0.0f},
        {"missed", Rect(3.0f, 3.0f, 4.0f, 4.0f), false, 1, 1.0f},
        {"hole in the middle", Rect(0.25f, 0.25f, 0.75f, 0.75f), true, 4, 0.75f},
    };
    for (const Case& c : cases)
    {
        DynamicMesh mesh = MakeMesh({Rect(0, 0, 1, 1)}, 0.001f);
        DynamicMesh::DetailHull hull;
        hull.planes = PrismPlanes(c.hull);
        hull.polys = {0};
        EXPECT_EQ(mesh.ClipPolys({hull}), c.changed) << c.name;
        mesh.Finalize();
        EXPECT_EQ(static_cast<int>(mesh.Polys().size()), c.polys) << c.name;
        EXPECT_NEAR(MeshArea(mesh), c.area, 1e-5f) << c.name;
        for (const DynamicMesh::Poly& p : mesh.Polys())
        {
            EXPECT_EQ(p.clipped, c.changed ? 1 : 0) << c.name;
            for (int k = 0; k < p.vertCount; ++k)
                EXPECT_GT(Nav::Turn2D(mesh.Verts()[p.verts[(k + p.vertCount - 1) % p.vertCount]],
                                      mesh.Verts()[p.verts[k]], mesh.Verts()[p.verts[(k + 1) % p.vertCount]]),
                          0.0f)
                    << c.name;
        }
    }
    // The right-half case leaves exactly the left half as one rectangle.
    DynamicMesh mesh = MakeMesh({Rect(0, 0, 1, 1)}, 0.001f);
    DynamicMesh::DetailHull hull{PrismPlanes(Rect(0.5f, -1.0f, 2.0f, 2.0f)), {0}};
    mesh.ClipPolys({hull});
    mesh.Finalize();
    ASSERT_EQ(mesh.Polys().size(), 1u);
    EXPECT_EQ(mesh.Polys()[0].vertCount, 4);
    for (const Vector3f& v : mesh.Verts())
        EXPECT_TRUE(v.x == 0.0f || v.x == 0.5f);
}

TEST(NavDynamicMesh, HullWithManyPlanesAndLongClippedOutline)
{
    // A 200-sided hull inside a 4 x 4 square: the inside part has 200 corners and the plane tags need more
    // than 7 bits. The remainder must be exactly the square minus the 200-gon.
    std::vector<Vector2f> circle;
    const int sides = 200;
    for (int i = 0; i < sides; ++i)
    {
        const float a = -static_cast<float>(i) * 2.0f * 3.14159265f / static_cast<float>(sides);
        circle.emplace_back(std::cos(a), std::sin(a));
    }
    ASSERT_GT(Nav::Turn(circle[0], circle[1], circle[2]), 0.0f);
    DynamicMesh mesh = MakeMesh({Rect(-2, -2, 2, 2)}, 0.0005f);
    DynamicMesh::DetailHull hull{PrismPlanes(circle), {0}};
    ASSERT_TRUE(mesh.ClipPolys({hull}));
    mesh.Finalize();
    const float polygonArea =
        0.5f * static_cast<float>(sides) * std::sin(2.0f * 3.14159265f / static_cast<float>(sides));
    EXPECT_NEAR(MeshArea(mesh), 16.0f - polygonArea, 1e-3f);
    for (const DynamicMesh::Poly& p : mesh.Polys())
        EXPECT_LE(p.vertCount, DynamicMesh::kMaxVerts);
}

TEST(NavDynamicMesh, WeldingDistance)
{
    const float eps = 0.01f;
    DynamicMesh mesh(eps);
    const int a = mesh.AddVertex(Vector3f(1, 0, 1));
    EXPECT_EQ(mesh.FindOrAddVertex(Vector3f(1.0f + 0.9f * eps, 0, 1)), a);
    EXPECT_NE(mesh.FindOrAddVertex(Vector3f(1.0f - 1.1f * eps, 0, 1)), a);
    // Across a hash cell boundary (cells are 10 eps wide) the search still finds the vertex.
    const int b = mesh.AddVertex(Vector3f(0.1f - 0.0001f, 0, 0));
    EXPECT_EQ(mesh.FindOrAddVertex(Vector3f(0.1f + 0.0005f, 0, 0)), b);
}

TEST(NavDynamicMesh, FinalizeRemovesSliversAndLinksNeighbours)
{
    const float eps = 0.01f;
    // Two squares sharing an edge, and a sliver triangle whose short edge collapses.
    DynamicMesh mesh =
        MakeMesh({Rect(0, 0, 1, 1), Rect(1, 0, 2, 1), {{2.0f, 0.0f}, {2.0f, 0.005f}, {3.0f, 0.0f}}}, eps);
    mesh.Finalize();
    ASSERT_EQ(mesh.Polys().size(), 2u);
    EXPECT_EQ(mesh.Verts().size(), 6u);
    int links = 0;
    for (size_t p = 0; p < 2; ++p)
        for (int k = 0; k < 4; ++k)
            if (mesh.Polys()[p].neis[k] != 0)
            {
                ++links;
                EXPECT_EQ(mesh.Polys()[p].neis[k], static_cast<uint16_t>(2 - p));
            }
    EXPECT_EQ(links, 2);

    // Two polygons running along their shared edge in the same direction are not linked.
    DynamicMesh same = MakeMesh({Rect(0, 0, 1, 1), {{1.0f, 1.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}}}, eps);
    same.Finalize();
    for (const DynamicMesh::Poly& p : same.Polys())
        for (int k = 0; k < p.vertCount; ++k)
            EXPECT_EQ(p.neis[k], 0);
}

} // namespace
