#include "Tools/DataWriter/Mesh/PrimitiveMeshes.h"
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

struct Geometry
{
    std::vector<Vector3f> positions, normals;
    std::vector<float> uvs; // two per vertex
    std::vector<uint32_t> indices;

    uint32_t Add(const Vector3f& p, const Vector3f& n, float u, float v)
    {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(u);
        uvs.push_back(v);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // A flat triangle of its own three vertices (faceted shapes).
    void FlatTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        const Vector3f n = Normalize(Cross(b - a, c - a));
        Triangle(Add(a, n, 0, 0), Add(b, n, 1, 0), Add(c, n, 0.5f, 1));
    }
};

// A grid of (columns + 1) x (rows + 1) vertices from a surface function (u, v in 0..1).
template <class Surface> void Grid(Geometry& g, int columns, int rows, Surface surface)
{
    const uint32_t first = static_cast<uint32_t>(g.positions.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
        {
            const float u = float(c) / columns, v = float(r) / rows;
            Vector3f p, n;
            surface(u, v, p, n);
            g.Add(p, n, u, v);
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const uint32_t a = first + r * (columns + 1) + c;
            g.Quad(a, a + 1, a + columns + 2, a + columns + 1);
        }
}

void Disc(Geometry& g, int segments, float y, float radius, bool up)
{
    const Vector3f n(0, up ? 1.0f : -1.0f, 0);
    const uint32_t center = g.Add(Vector3f(0, y, 0), n, 0.5f, 0.5f);
    for (int s = 0; s < segments; ++s)
    {
        const float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
        const uint32_t p0 = g.Add(Vector3f(std::cos(a0) * radius, y, std::sin(a0) * radius), n, 0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0));
        const uint32_t p1 = g.Add(Vector3f(std::cos(a1) * radius, y, std::sin(a1) * radius), n, 0.5f + 0.5f * std::cos(a1), 0.5f + 0.5f * std::sin(a1));
        if (up)
            g.Triangle(center, p1, p0);
        else
            g.Triangle(center, p0, p1);
    }
}

void Sphere(Geometry& g, int segments, int rings)
{
    Grid(g, segments, rings, [](float u, float v, Vector3f& p, Vector3f& n) {
        const float theta = v * kPi, phi = -u * 2 * kPi;
        n = Vector3f(std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi));
        p = n * 0.5f;
    });
}

// Radius 0.5, 2 units tall (y from -1 to 1), hemispherical ends.
void Capsule(Geometry& g, int segments, int rings)
{
    Grid(g, segments, rings * 2 + 1, [rings](float u, float v, Vector3f& p, Vector3f& n) {
        const int total = rings * 2 + 1;
        const int row = int(std::lround(v * total));
        // Rows 0..rings: the lower hemisphere; rings+1..total: the upper one.
        const bool upper = row > rings;
        const float t = upper ? float(row - 1) / (rings * 2) : float(row) / (rings * 2);
        const float theta = t * kPi, phi = -u * 2 * kPi;
        n = Vector3f(std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi));
        p = n * 0.5f + Vector3f(0, upper ? 0.5f : -0.5f, 0);
    });
}

void Cylinder(Geometry& g, int segments)
{
    Grid(g, segments, 1, [](float u, float v, Vector3f& p, Vector3f& n) {
        const float phi = -u * 2 * kPi;
        n = Vector3f(std::cos(phi), 0, std::sin(phi));
        p = Vector3f(n.x * 0.5f, v * 2 - 1, n.z * 0.5f);
    });
    Disc(g, segments, 1.0f, 0.5f, true);
    Disc(g, segments, -1.0f, 0.5f, false);
}

void Cube(Geometry& g)
{
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            Vector3f n(0, 0, 0), t(0, 0, 0), b(0, 0, 0);
            n[axis] = float(sign);
            t[(axis + 1) % 3] = 1;
            b[(axis + 2) % 3] = 1;
            if (sign < 0)
                std::swap(t, b);
            const Vector3f c = n * 0.5f;
            const uint32_t a0 = g.Add(c - t * 0.5f - b * 0.5f, n, 0, 0);
            const uint32_t a1 = g.Add(c + t * 0.5f - b * 0.5f, n, 1, 0);
            const uint32_t a2 = g.Add(c + t * 0.5f + b * 0.5f, n, 1, 1);
            const uint32_t a3 = g.Add(c - t * 0.5f + b * 0.5f, n, 0, 1);
            g.Triangle(a0, a1, a2);
            g.Triangle(a0, a2, a3);
        }
}

void Plane(Geometry& g, int cells)
{
    Grid(g, cells, cells, [](float u, float v, Vector3f& p, Vector3f& n) {
        p = Vector3f(u * 10 - 5, 0, 5 - v * 10);
        n = Vector3f(0, 1, 0);
    });
}

void Quad(Geometry& g)
{
    const Vector3f n(0, 0, -1);
    g.Quad(g.Add(Vector3f(-0.5f, -0.5f, 0), n, 0, 0), g.Add(Vector3f(-0.5f, 0.5f, 0), n, 0, 1),
           g.Add(Vector3f(0.5f, 0.5f, 0), n, 1, 1), g.Add(Vector3f(0.5f, -0.5f, 0), n, 1, 0));
}

void IcosahedronCorners(std::vector<Vector3f>& corners, std::vector<uint32_t>& faces)
{
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const float raw[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (const auto& r : raw)
        corners.push_back(Normalize(Vector3f(r[0], r[1], r[2])) * 0.5f);
    faces = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
             3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
}

void Icosahedron(Geometry& g)
{
    std::vector<Vector3f> corners;
    std::vector<uint32_t> faces;
    IcosahedronCorners(corners, faces);
    for (size_t f = 0; f < faces.size(); f += 3)
        g.FlatTriangle(corners[faces[f]], corners[faces[f + 1]], corners[faces[f + 2]]);
}

void Icosphere(Geometry& g, int subdivisions)
{
    std::vector<Vector3f> corners;
    std::vector<uint32_t> faces;
    IcosahedronCorners(corners, faces);
    for (int level = 0; level < subdivisions; ++level)
    {
        std::vector<uint32_t> next;
        const auto midpoint = [&](uint32_t a, uint32_t b) {
            corners.push_back(Normalize(corners[a] + corners[b]) * 0.5f);
            return static_cast<uint32_t>(corners.size() - 1);
        };
        for (size_t f = 0; f < faces.size(); f += 3)
        {
            const uint32_t a = faces[f], b = faces[f + 1], c = faces[f + 2];
            const uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        faces.swap(next);
    }
    for (const Vector3f& p : corners)
        g.Add(p, p * 2.0f, 0.5f + std::atan2(p.z, p.x) / (2 * kPi), 0.5f + std::asin(std::fmax(-1.0f, std::fmin(1.0f, p.y * 2))) / kPi);
    g.indices = faces;
}

// A square base of 1 x 1 at y = 0 and the apex at y = 1.
void Pyramid(Geometry& g)
{
    const Vector3f apex(0, 1, 0);
    const Vector3f base[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    for (int i = 0; i < 4; ++i)
        g.FlatTriangle(base[(i + 1) % 4], base[i], apex);
    g.FlatTriangle(base[0], base[1], base[2]);
    g.FlatTriangle(base[0], base[2], base[3]);
}

bool Build(const char* name, Geometry& g)
{
    const std::string n = name;
    if (n == "Sphere.fbx")
        Sphere(g, 24, 16);
    else if (n == "New-Sphere.fbx")
        Sphere(g, 32, 24);
    else if (n == "Cube.fbx")
        Cube(g);
    else if (n == "Cylinder.fbx")
        Cylinder(g, 20);
    else if (n == "New-Cylinder.fbx")
        Cylinder(g, 32);
    else if (n == "Plane.fbx")
        Plane(g, 10);
    else if (n == "New-Plane.fbx")
        Plane(g, 20);
    else if (n == "Capsule.fbx")
        Capsule(g, 24, 8);
    else if (n == "New-Capsule.fbx")
        Capsule(g, 32, 12);
    else if (n == "Quad.fbx")
        Quad(g);
    else if (n == "icosphere.fbx")
        Icosphere(g, 2);
    else if (n == "icosahedron.fbx")
        Icosahedron(g);
    else if (n == "pyramid.fbx")
        Pyramid(g);
    else
        return false;
    return true;
}
} // namespace

bool BuildPrimitiveMesh(Mesh& mesh, const char* resourceName)
{
    Geometry g;
    if (resourceName == nullptr || !Build(resourceName, g))
        return false;
    mesh.Clear(false);
    const uint32_t count = static_cast<uint32_t>(g.positions.size());
    mesh.SetVertices(g.positions.data(), count);
    mesh.SetNormals(g.normals.data(), count);
    mesh.SetUVs(0, g.uvs.data(), 2, count);
    mesh.SetIndices(g.indices.data(), static_cast<uint32_t>(g.indices.size()), 0, kMeshTopologyTriangles, 0);
    mesh.RecalculateTangents();
    mesh.RecalculateBounds();
    return true;
}

const char* const kPrimitiveMeshNames[kPrimitiveMeshCount] = {
    "Sphere.fbx",      "Cube.fbx",      "Cylinder.fbx",   "Plane.fbx",  "Capsule.fbx",     "New-Cylinder.fbx", "New-Sphere.fbx",
    "New-Capsule.fbx", "New-Plane.fbx", "Quad.fbx",       "icosphere.fbx", "icosahedron.fbx", "pyramid.fbx",
};
