#pragma once
// Drawing billboards: every run of instances of one asset (see BillboardGeometry.h) becomes one chunk of the
// device's dynamic vertex buffer in the billboard layout (position, first texture coordinate, second
// texture coordinate widened to four floats) and one draw. A run's geometry is written by
// max(1, floor(instances / 512)) jobs, each filling its own slice of the chunk; the draw waits for them.
#include <cstddef>
#include <cstdint>

class GfxDevice;
struct BillboardInstance;

inline constexpr uint32_t kBillboardChannels = 1u << 0 | 1u << 3 | 1u << 4;
inline constexpr size_t kBillboardInstancesPerJob = 512;

// Returns the draws made (runs drawn); a run whose chunk the device refuses is skipped.
int DrawBillboards(GfxDevice& device, const BillboardInstance* instances, size_t count);
