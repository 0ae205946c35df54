#pragma once
// Small analytic scenes and build settings shared by the voxel pipeline tests, and a runner that builds
// the same scene with our pipeline and with the Recast reference.
#include <string>
#include <vector>

namespace NavBuildTest
{

struct Scene
{
    std::string name;
    std::vector<float> verts;
    std::vector<int> tris;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};

    // A horizontal rectangle at height y, facing up.
    void AddFloor(float x0, float z0, float x1, float z1, float y);
    // An axis-aligned closed box, faces wound outwards.
    void AddBox(float x0, float y0, float z0, float x1, float y1, float z1);
    // A rectangle rising along +x from height y0 at x0 to y1 at x1.
    void AddRamp(float x0, float z0, float x1, float z1, float y0, float y1);
    int VertCount() const { return static_cast<int>(verts.size() / 3); }
    int TriCount() const { return static_cast<int>(tris.size() / 3); }
};

struct Settings
{
    float cs = 0.25f;
    float ch = 0.1f;
    float walkableSlope = 45.0f;
    int walkableHeight = 10;  // cells
    int walkableClimb = 4;    // cells
    int walkableRadius = 2;   // cells
    int borderSize = 0;
    int minRegionArea = 8;
    float maxError = 1.3f;
    int maxEdgeLen = 0;
    int nvp = 6;
    float detailSampleDist = 1.5f;   // world units
    float detailSampleMaxError = 0.1f;
};

// The analytic scenes: slab, box on a slab, steps, slope, ledge.
std::vector<Scene> AnalyticScenes();

} // namespace NavBuildTest
