#include "Modules/AI/Builder/Tests/BuildTestScenes.h"

namespace NavBuildTest
{

namespace
{
void AddQuad(Scene& s, const float* a, const float* b, const float* c, const float* d, const float* outward)
{
    const int base = s.VertCount();
    for (const float* p : {a, b, c, d})
        s.verts.insert(s.verts.end(), p, p + 3);
    // Flip the winding when the normal of (a, b, c) points away from outward.
    const float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                        e0[0] * e1[1] - e0[1] * e1[0]};
    const bool flip = n[0] * outward[0] + n[1] * outward[1] + n[2] * outward[2] < 0;
    if (!flip)
        s.tris.insert(s.tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        s.tris.insert(s.tris.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}
} // namespace

void Scene::AddFloor(float x0, float z0, float x1, float z1, float y)
{
    const float a[3] = {x0, y, z0}, b[3] = {x0, y, z1}, c[3] = {x1, y, z1}, d[3] = {x1, y, z0};
    const float up[3] = {0, 1, 0};
    AddQuad(*this, a, b, c, d, up);
}

void Scene::AddRamp(float x0, float z0, float x1, float z1, float y0, float y1)
{
    const float a[3] = {x0, y0, z0}, b[3] = {x0, y0, z1}, c[3] = {x1, y1, z1}, d[3] = {x1, y1, z0};
    const float up[3] = {0, 1, 0};
    AddQuad(*this, a, b, c, d, up);
}

void Scene::AddBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                           {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
    const float up[3] = {0, 1, 0}, down[3] = {0, -1, 0}, px[3] = {1, 0, 0}, nx[3] = {-1, 0, 0},
                pz[3] = {0, 0, 1}, nz[3] = {0, 0, -1};
    AddQuad(*this, p[4], p[5], p[6], p[7], up);
    AddQuad(*this, p[0], p[1], p[2], p[3], down);
    AddQuad(*this, p[1], p[2], p[6], p[5], px);
    AddQuad(*this, p[0], p[3], p[7], p[4], nx);
    AddQuad(*this, p[3], p[2], p[6], p[7], pz);
    AddQuad(*this, p[0], p[1], p[5], p[4], nz);
}

std::vector<Scene> AnalyticScenes()
{
    std::vector<Scene> scenes;
    auto make = [&](const char* name) -> Scene&
    {
        Scene& s = scenes.emplace_back();
        s.name = name;
        s.bmin[0] = 0;
        s.bmin[1] = -1;
        s.bmin[2] = 0;
        s.bmax[0] = 10;
        s.bmax[1] = 5;
        s.bmax[2] = 10;
        return s;
    };
    make("slab").AddBox(0.3f, -0.5f, 0.3f, 9.7f, 0.0f, 9.7f);

    Scene& box = make("box");
    box.AddBox(0.3f, -0.5f, 0.3f, 9.7f, 0.0f, 9.7f);
    box.AddBox(3.0f, 0.0f, 3.6f, 5.1f, 1.5f, 6.2f);

    Scene& steps = make("steps");
    steps.AddBox(0.3f, -0.5f, 0.3f, 9.7f, 0.0f, 9.7f);
    for (int i = 0; i < 4; ++i)
        steps.AddBox(2.0f + static_cast<float>(i) * 1.5f, 0.0f, 2.0f, 9.0f, 0.3f * static_cast<float>(i + 1),
                     7.0f);

    Scene& slope = make("slope");
    slope.AddBox(0.3f, -0.5f, 0.3f, 9.7f, 0.0f, 9.7f);
    slope.AddRamp(1.0f, 1.0f, 6.0f, 4.0f, 0.0f, 2.0f); // about 22 degrees: walkable
    slope.AddRamp(1.0f, 6.0f, 3.0f, 9.0f, 0.0f, 4.0f); // about 63 degrees: too steep

    Scene& ledge = make("ledge");
    ledge.AddBox(0.3f, -0.5f, 0.3f, 4.0f, 0.0f, 9.7f);
    ledge.AddBox(4.0f, -0.5f, 0.3f, 9.7f, 2.0f, 9.7f);
    return scenes;
}

} // namespace NavBuildTest
