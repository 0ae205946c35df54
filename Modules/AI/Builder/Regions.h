#pragma once
// Monotone region partition of the compact heightfield: each row is cut into runs that chain to the run
// below when the region stays free of holes along the sweep; tiny isolated groups are then removed and
// one-span fragments folded into a neighbour.
#include "Modules/AI/Builder/CompactHeightfield.h"

#include <cstdint>

namespace Nav
{

// Highest ordinary region id; ids with bit 15 set name the border strips.
constexpr int RC_MAX_REGION_ID = 0x7FFF;

// Fills every span's reg and chf.maxRegions. False when scratch memory cannot be allocated or the tile
// needs more region ids than 32767 (the reg fields are then left untouched).
bool rcBuildRegionsMonotone(rcContext* ctx, rcCompactField& chf, int borderSize, int minRegionArea);

// Removes small isolated region groups, merges small regions into neighbours and renumbers the regions
// densely; srcReg holds one region id per span. maxRegionId is updated to the highest id left.
bool mergeAndFilterRegions(rcContext* ctx, int minRegionArea, int mergeRegionSize, uint16_t& maxRegionId,
                           rcCompactField& chf, uint16_t* srcReg, rcIntBuffer& overlaps);

} // namespace Nav
