#pragma once
// The compact heightfield: one record per walkable span (floor height, free height above it, area code,
// links to the walkable spans next to it in the four grid directions), built from the filtered solid
// heightfield, painted by area volumes and eroded by the agent radius.
#include "Modules/AI/Builder/Heightfield.h"

#include <cstdint>

namespace Nav
{

constexpr int RC_NOT_CONNECTED = 0x3F;
// The highest position of a span within its cell that a neighbour link can name.
constexpr int RC_MAX_LAYERS = RC_NOT_CONNECTED - 1;
// Spans per cell and per field that the packed cell word can hold.
constexpr int RC_MAX_CELL_SPANS = 0xFF;
constexpr int RC_MAX_FIELD_SPANS = 1 << 24;

// Region ids with this bit belong to the border strips.
constexpr uint16_t RC_BORDER_REG = 0x8000;

// An ordinary region id: greater than 0 when read as a signed 16-bit value.
inline bool rcIsOrdinaryRegion(int id)
{
    return static_cast<int16_t>(static_cast<uint16_t>(id)) > 0;
}

struct rcCompactFieldCell
{
    uint32_t index : 24; // first span of the cell
    uint32_t count : 8;  // spans in the cell
};
static_assert(sizeof(rcCompactFieldCell) == 4);

struct rcCompactFieldSpan
{
    uint16_t y;        // floor height in cell heights
    uint16_t reg;      // region id
    uint32_t con : 24; // four 6-bit neighbour links
    uint32_t h : 8;    // free height above the floor
};
static_assert(sizeof(rcCompactFieldSpan) == 8);

struct rcCompactField
{
    int width;
    int height;
    int spanCount;
    int walkableHeight;
    int walkableClimb;
    int borderSize;
    uint16_t maxDistance;
    uint16_t maxRegions;
    float bmin[3];
    float bmax[3];
    float cs;
    float ch;
    rcCompactFieldCell* cells;
    rcCompactFieldSpan* spans;
    uint16_t* dist;
    uint8_t* areas;
};

inline int rcGetDirOffsetX(int dir)
{
    constexpr int offsets[4] = {-1, 0, 1, 0};
    return offsets[dir & 3];
}

inline int rcGetDirOffsetZ(int dir)
{
    constexpr int offsets[4] = {0, 1, 0, -1};
    return offsets[dir & 3];
}

inline int rcGetCon(const rcCompactFieldSpan& s, int dir)
{
    return static_cast<int>((s.con >> (dir * 6)) & 0x3F);
}

inline void rcSetCon(rcCompactFieldSpan& s, int dir, int value)
{
    const uint32_t shift = static_cast<uint32_t>(dir * 6);
    s.con = (s.con & ~(0x3Fu << shift)) | ((static_cast<uint32_t>(value) & 0x3Fu) << shift);
}

// Index of the span linked from span s (in cell (x, z)) in direction dir; call only when linked.
inline int rcLinkedSpan(const rcCompactField& chf, int x, int z, const rcCompactFieldSpan& s, int dir)
{
    const int ax = x + rcGetDirOffsetX(dir);
    const int az = z + rcGetDirOffsetZ(dir);
    return static_cast<int>(chf.cells[ax + az * chf.width].index) + rcGetCon(s, dir);
}

rcCompactField* rcNewCompactField();
void rcDeleteCompactField(rcCompactField* chf);

// False when an array cannot be allocated, or when a column holds more walkable spans than a cell can count
// or the field more than a cell index can address (the error names the limit).
bool rcBuildCompactHeightfield(rcContext* ctx, int walkableHeight, int walkableClimb,
                               const rcSolidHeightfield& hf, rcCompactField& chf);

// Paints areaId into the walkable spans of lower code inside the box that lie behind every plane (four floats
// a, b, c, d each; inside when a·x + b·y + c·z + d <= 0).
void rcMarkVolumeArea(rcContext* ctx, const float* bmin, const float* bmax, const float* planes,
                      int planeCount, uint8_t areaId, rcCompactField& chf);

// Clears the walkable spans closer than radius cells to unwalkable space. The doubled radius saturates at
// 255 (the distance field's largest value).
bool erodeWalkableArea(rcContext* ctx, int radius, rcCompactField& chf);

} // namespace Nav
