#pragma once
// The solid voxel heightfield of one tile: columns of solid spans over the tile's x/z grid, filled by
// triangle rasterisation and then filtered so that only spans an agent can stand on stay walkable.
#include "Modules/AI/Builder/BuildContext.h"

#include <cstdint>

namespace Nav
{

// Area codes of spans.
constexpr uint8_t RC_NULL_AREA = 0;
constexpr uint8_t RC_WALKABLE_AREA = 63;
constexpr uint8_t RC_RESERVED_AREA = 255;

// Heights inside a column are counted in cell heights above bmin.y.
constexpr int RC_SPAN_MAX_HEIGHT = 0xFFFF;
constexpr int RC_SPANS_PER_POOL = 2048;

struct rcSolidSpan
{
    uint16_t smin;      // bottom of the solid span
    uint16_t smax;      // top of the solid span: the surface an agent would stand on
    uint8_t area;       // area code
    rcSolidSpan* next;  // next span above in the same column
};
static_assert(sizeof(rcSolidSpan) == 16);

struct rcSolidSpanPool
{
    rcSolidSpanPool* next;
    rcSolidSpan items[RC_SPANS_PER_POOL];
};
static_assert(sizeof(rcSolidSpanPool) == 32776);

struct rcSolidHeightfield
{
    int width;
    int height;
    float bmin[3];
    float bmax[3];
    float cs;
    float ch;
    rcSolidSpan** spans;  // width * height column heads, index x + z * width
    rcSolidSpanPool* pools;
    rcSolidSpan* freelist;
};

rcSolidHeightfield* rcNewSolidHeightfield();
void rcDeleteSolidHeightfield(rcSolidHeightfield* hf);

void rcGridSizeFromBounds(const float* bmin, const float* bmax, float cs, int* width, int* height);

// Stores the grid and allocates its zeroed column heads; false when they cannot be allocated.
bool rcSetupSolidHeightfield(rcContext* ctx, rcSolidHeightfield& hf, int width, int height, const float* bmin,
                             const float* bmax, float cs, float ch);

// Writes RC_WALKABLE_AREA into areas[i] of each triangle whose upward normal is within slopeDegrees of up.
void rcMarkWalkableSlopes(rcContext* ctx, const float* verts, int vertCount, const int* tris, int triCount,
                          uint8_t* areas, float slopeDegrees);

// Adds one span to column (x, z), merging it with the spans it overlaps or touches. False when a span pool
// could not be allocated (the column is unchanged).
bool rcAddSolidSpan(rcSolidHeightfield& hf, int x, int z, uint16_t smin, uint16_t smax, uint8_t area,
                    int mergeThreshold);

// Rasterises triCount triangles (three vertex indices each) with their area codes. False when span storage
// ran out; the heightfield then holds only part of the geometry and must not be used for a tile.
bool rcRasterizeTriangleList(rcContext* ctx, const float* verts, int vertCount, const int* tris,
                             const uint8_t* areas, int triCount, rcSolidHeightfield& hf, int mergeThreshold);

void rcClearReservedArea(rcContext* ctx, rcSolidHeightfield& hf);
void rcFilterLowHangingObstacles(rcContext* ctx, int walkableClimb, rcSolidHeightfield& hf);
void rcFilterLedges(rcContext* ctx, int walkableHeight, int walkableClimb, rcSolidHeightfield& hf);
void rcFilterLowHeadroomSpans(rcContext* ctx, int walkableHeight, rcSolidHeightfield& hf);

int rcCountWalkableSpans(const rcSolidHeightfield& hf);

} // namespace Nav
