#include "Runtime/Graphics/Decoders/PVRTCDecoder.h"
#include <algorithm>
#include <bit>
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr int kStandardWeights[4] = {0, 3, 5, 8};
constexpr int kPunchthroughWeights[4] = {0, 4, 4, 8};

struct Grid
{
    const uint8_t* blocks;
    int columns, rows; // blocks
    int blockWidth;    // 4 or 8 pixels
    bool twoBit;

    const uint8_t* Block(int column, int row) const
    {
        column = ((column % columns) + columns) % columns;
        row = ((row % rows) + rows) % rows;
        const uint32_t index = PVRTCTwiddleEven(uint32_t(rows), uint32_t(columns), uint32_t(row)) |
                               PVRTCTwiddleOdd(uint32_t(rows), uint32_t(columns), uint32_t(column));
        return blocks + size_t(index) * 8;
    }
};

uint32_t Word(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// 2 bpp blocks with the mode flag set: the stored 2-bit value at local (x, y) (a checkerboard position),
// and how the other positions fill in (0: mean of four, 2: horizontal pair, 3: vertical pair).
struct TwoBitBlock
{
    uint32_t bits;
    int fillMode;
};
TwoBitBlock ReadTwoBitBlock(const uint8_t* block)
{
    uint32_t bits = Word(block);
    int fillMode = 0;
    if (bits & 1)
    {
        fillMode = (bits & (1u << 20)) ? 3 : 2;
        bits = (bits & (1u << 21)) ? bits | (1u << 20) : bits & ~(1u << 20);
    }
    bits = (bits & 2) ? bits | 1u : bits & ~1u;
    return {bits, fillMode};
}
int StoredTwoBitValue(uint32_t bits, int x, int y)
{
    // Checkerboard positions in raster order, two bits each from the lowest.
    const int ordinal = (y * 8 + x) / 2;
    return static_cast<int>((bits >> (2 * ordinal)) & 3);
}

// The modulation weight (0 to 8) of a stored position of the 2 bpp grid, in grid pixel coordinates.
int StoredWeight(const Grid& grid, int gx, int gy)
{
    const int gridWidth = grid.columns * 8, gridHeight = grid.rows * 4;
    gx = ((gx % gridWidth) + gridWidth) % gridWidth;
    gy = ((gy % gridHeight) + gridHeight) % gridHeight;
    const uint8_t* block = grid.Block(gx / 8, gy / 4);
    const int lx = gx & 7, ly = gy & 3;
    if ((Word(block + 4) & 1) == 0)
        return ((Word(block) >> (ly * 8 + lx)) & 1) ? 8 : 0;
    return kStandardWeights[StoredTwoBitValue(ReadTwoBitBlock(block).bits, lx, ly)];
}

// Modulation weight of pixel (x, y) and whether it is a punch-through hole.
int Modulation(const Grid& grid, int x, int y, bool& hole)
{
    hole = false;
    const int bx = x / grid.blockWidth, by = y / 4;
    const uint8_t* block = grid.Block(bx, by);
    const bool modeFlag = (Word(block + 4) & 1) != 0;
    const int lx = x & (grid.blockWidth - 1), ly = y & 3;
    if (!grid.twoBit)
    {
        const int value = static_cast<int>((Word(block) >> (2 * (ly * 4 + lx))) & 3);
        if (!modeFlag)
            return kStandardWeights[value];
        hole = value == 2;
        return kPunchthroughWeights[value];
    }
    if (!modeFlag)
        return ((Word(block) >> (ly * 8 + lx)) & 1) ? 8 : 0;
    const TwoBitBlock stored = ReadTwoBitBlock(block);
    if (((lx ^ ly) & 1) == 0)
        return kStandardWeights[StoredTwoBitValue(stored.bits, lx, ly)];
    const int gx = bx * 8 + lx, gy = by * 4 + ly;
    if (stored.fillMode == 2)
        return (StoredWeight(grid, gx - 1, gy) + StoredWeight(grid, gx + 1, gy) + 1) / 2;
    if (stored.fillMode == 3)
        return (StoredWeight(grid, gx, gy - 1) + StoredWeight(grid, gx, gy + 1) + 1) / 2;
    return (StoredWeight(grid, gx - 1, gy) + StoredWeight(grid, gx + 1, gy) + StoredWeight(grid, gx, gy - 1) +
            StoredWeight(grid, gx, gy + 1) + 2) /
           4;
}

PVRTCColor Difference(const PVRTCColor& a, const PVRTCColor& b)
{
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}
} // namespace

int64_t GetPVRTCDataSize(int width, int height, bool twoBitsPerPixel)
{
    const int64_t columns = std::max(width / (twoBitsPerPixel ? 8 : 4), 2);
    const int64_t rows = std::max(height / 4, 2);
    return columns * rows * 8;
}

bool DecompressPVRTC(const uint8_t* blocks, int width, int height, uint8_t* destination, int destinationWidth,
                     int destinationHeight, bool twoBitsPerPixel)
{
    if (height < 1)
        return true;
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorString(FormatString("PVRTC level of %dx%d cannot be decoded: its sizes must be powers of two",
                                 width, height)
                        .c_str());
        return false;
    }
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    const Grid grid{blocks, std::max(width / blockWidth, 2), std::max(height / 4, 2), blockWidth,
                    twoBitsPerPixel};
    const int writeWidth = std::min(width, destinationWidth),
              writeHeight = std::min(height, destinationHeight);
    int lastColumn = -1, lastRow = -1;
    PVRTCColor a[4], b[4];
    for (int y = 0; y < writeHeight; ++y)
    {
        const int row0 = ((y - 2) & (height - 1)) / 4;
        const int wy = (y - 2) & 3;
        uint8_t* out = destination + size_t(y) * destinationWidth * 4;
        for (int x = 0; x < writeWidth; ++x, out += 4)
        {
            const int column0 = twoBitsPerPixel ? ((x - 4) & (width - 1)) / 8 : ((x - 2) & (width - 1)) / 4;
            const int wx = twoBitsPerPixel ? (x - 4) & 7 : (x - 2) & 3;
            if (column0 != lastColumn || row0 != lastRow)
            {
                // The four blocks around the pixel, unpacked again only when the set changes.
                const int columns[4] = {column0, column0 + 1, column0, column0 + 1};
                const int rows[4] = {row0, row0, row0 + 1, row0 + 1};
                for (int i = 0; i < 4; ++i)
                    PVRTCUnpackColors(grid.Block(columns[i], rows[i]), a[i], b[i]);
                lastColumn = column0;
                lastRow = row0;
            }
            const PVRTCColor ca =
                twoBitsPerPixel
                    ? PVRTCInterpolate2(a[0], Difference(a[1], a[0]), a[2], Difference(a[3], a[2]), wx, wy)
                    : PVRTCInterpolate4(a[0], Difference(a[1], a[0]), a[2], Difference(a[3], a[2]), wx, wy);
            const PVRTCColor cb =
                twoBitsPerPixel
                    ? PVRTCInterpolate2(b[0], Difference(b[1], b[0]), b[2], Difference(b[3], b[2]), wx, wy)
                    : PVRTCInterpolate4(b[0], Difference(b[1], b[0]), b[2], Difference(b[3], b[2]), wx, wy);
            bool hole = false;
            const int m = Modulation(grid, x, y, hole);
            auto mix = [m](int lo, int hi)
            { return static_cast<uint8_t>(std::clamp((lo * 8 + (hi - lo) * m) >> 3, 0, 255)); };
            out[0] = mix(ca.r, cb.r);
            out[1] = mix(ca.g, cb.g);
            out[2] = mix(ca.b, cb.b);
            out[3] = hole ? 0 : mix(ca.a, cb.a);
        }
    }
    return true;
}
