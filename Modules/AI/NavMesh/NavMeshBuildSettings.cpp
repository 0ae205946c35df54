#include "Modules/AI/NavMesh/NavMeshBuildSettings.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Runtime/Math/AABB.h"

namespace Nav
{
namespace
{
constexpr float kPi = 3.1415927f;

void Report(std::vector<core::string>* report, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Report(std::vector<core::string>* report, const char* format, ...)
{
    if (!report)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    report->push_back(core::string(text));
}
} // namespace

void ValidateBuildSettings(NavMeshBuildSettings& out, std::vector<core::string>* report,
                           const NavMeshBuildSettings& in, const AABB& buildBounds)
{
    out = in;
    bool finalGroup = true;
    if (out.manualCellSize)
    {
        if (out.agentRadius < 0.0f)
        {
            out.agentRadius = 0.0f;
            Report(report, "The agent radius must be larger than 0.");
        }
    }
    else if (out.agentRadius < 0.05f)
    {
        out.agentRadius = 0.05f;
        Report(
            report,
            "The agent radius you've set is really small, this can slow down the build.\nIf you intended to "
            "allow the agent to move close to the borders and walls, please adjust voxel size in to ensure "
            "correct bake.");
        finalGroup = false;
    }
    if (out.agentHeight < 0.001f)
    {
        out.agentHeight = 0.001f;
        Report(report, "The agent height must be larger than zero.");
    }
    if (out.agentSlope < 0.0f)
    {
        out.agentSlope = 0.0f;
        Report(report, "The agent max slope must be larger than zero.");
    }
    if (out.agentSlope > 60.0f)
        Report(
            report,
            "The maximum slope should be set to less than %.1f degrees to prevent NavMesh build artifacts on "
            "slopes.",
            60.0);
    if (out.agentClimb >= out.agentHeight)
    {
        out.agentClimb = out.agentHeight - 1.1920929e-7f;
        Report(report,
               "Step height should be less than agent height.\nClamping step height to %.1f internally when "
               "baking.",
               (double)out.agentHeight);
    }
    if (out.manualCellSize)
    {
        if (out.cellSize < 0.01f)
        {
            out.cellSize = 0.01f;
            Report(report, "The voxel size must be larger than %.4f.", 0.01);
        }
        const float voxelsPerRadius = out.cellSize > 0.0f ? out.agentRadius / out.cellSize : 0.0f;
        if (std::floor(out.agentHeight / (out.cellSize * 0.5f)) > 250.0f)
            Report(report,
                   "The number of voxels per agent height is too high. This will reduce the accuracy of the "
                   "navmesh. Consider using voxel size of at least %.4f.",
                   (double)(out.agentHeight / 250.0f * 2.0f));
        if (voxelsPerRadius < 1.0f)
            Report(report,
                   "The number of voxels per agent radius is too small. The agent may not avoid walls and "
                   "ledges properly. Consider using a voxel size less than %.4f (2 voxels per agent radius).",
                   (double)(out.agentRadius * 0.5f));
        else if (voxelsPerRadius > 8.0f)
            Report(report,
                   "The number of voxels per agent radius is too high. It can cause excessive build times. "
                   "Consider using voxel size closer to %.4f (8 voxels per radius).",
                   (double)(out.agentRadius * 0.125f));
    }
    else
        out.cellSize = out.agentRadius * 2.0f / 6.0f;
    if (out.manualTileSize)
    {
        if (out.tileSize <= 15 || out.tileSize > 1024)
        {
            out.tileSize = out.tileSize <= 15 ? 16 : 1024;
            Report(report, "Tile size must be in range %d - %d.", 16, 1024);
        }
    }
    else
        out.tileSize = 256;

    if (!finalGroup || !report)
        return;
    const float h = out.cellSize * 0.5f;
    const float climbVoxels = std::ceil(out.agentClimb / h);
    const float slopeVoxels = std::ceil(out.cellSize * std::tan(out.agentSlope * kPi / 180.0f) * 2.0f / h);
    if (climbVoxels < slopeVoxels)
        Report(
            report,
            "Step Height conflicts with Max Slope. This makes some slopes unwalkable.\nConsider decreasing "
            "Max Slope to < %.3f degrees.\nOr, increase Step Height to > %.3f.",
            (double)(std::atan(h * climbVoxels / (out.cellSize * 2.0f)) * 180.0f / kPi),
            (double)(h * (slopeVoxels - 1.0f)));
    if (std::ceil((out.agentHeight + out.agentClimb) / h) >= 256.0f)
        Report(report,
               "The NavMesh may not be generated properly as the ratio between Agent size and voxel size is "
               "large. Try setting voxel size to larger than %.3f.",
               (double)((in.agentHeight + in.agentClimb) / 255.0f * 2.0f));
    if (std::ceil(2.0f * buildBounds.m_Extent.y / h) >= 65535.0f)
        Report(
            report,
            "The NavMesh may not be generated properly as the vertical dimension of your Scene is too large. "
            "Try limiting the vertical size to less than %.1f.",
            (double)std::floor(h * 65535.0f));
}

} // namespace Nav
