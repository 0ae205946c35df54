#pragma once
// Region contours: the outline of every region traced along cell edges, simplified within a maximum
// deviation, with the holes of a region joined to its outer outline.
#include "Modules/AI/Builder/CompactHeightfield.h"

#include <cstdint>

namespace Nav
{

// Edge data of a contour vertex (the edge to the next vertex).
constexpr int RC_CONTOUR_REG_MASK = 0xFFFF;
constexpr int RC_BORDER_VERTEX = 0x10000;
constexpr int RC_AREA_BORDER = 0x20000;

// Build flags of rcBuildContours.
constexpr int RC_CONTOUR_TESS_WALL_EDGES = 0x01;
constexpr int RC_CONTOUR_TESS_AREA_EDGES = 0x02;

struct rcRegionContour
{
    int* verts; // simplified vertices: x, y, z, edge data
    int nverts;
    int* rverts; // raw vertices, same layout
    int nrverts;
    uint16_t reg;
    uint8_t area;
};

struct rcRegionContours
{
    rcRegionContour* conts;
    int nconts;
    float bmin[3];
    float bmax[3];
    float cs;
    float ch;
    int width;
    int height;
    int borderSize;
};

rcRegionContours* rcNewRegionContours();
void rcDeleteRegionContours(rcRegionContours* cset);

// False when memory runs out; contours stored before stay in the set.
bool rcBuildContours(rcContext* ctx, const rcCompactField& chf, float maxError, int maxEdgeLen,
                     rcRegionContours& cset, int buildFlags);

} // namespace Nav
