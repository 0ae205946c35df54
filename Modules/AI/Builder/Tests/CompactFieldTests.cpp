// Compact heightfield limits, free heights, links, volume marking, erosion and the region id limit.
#include "Modules/AI/Builder/Tests/BuildTestRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace NavBuildTest
{
namespace
{

struct Fields
{
    Nav::rcSolidHeightfield* hf = Nav::rcNewSolidHeightfield();
    Nav::rcCompactField* chf = Nav::rcNewCompactField();
    RecordingContext ctx;

    Fields(int width, int height)
    {
        const float bmin[3] = {0, 0, 0};
        const float bmax[3] = {static_cast<float>(width), 1000, static_cast<float>(height)};
        EXPECT_TRUE(Nav::rcSetupSolidHeightfield(&ctx, *hf, width, height, bmin, bmax, 1, 1));
    }
    ~Fields()
    {
        Nav::rcDeleteCompactField(chf);
        Nav::rcDeleteSolidHeightfield(hf);
    }
    void Add(int x, int z, int smin, int smax, int area)
    {
        ASSERT_TRUE(Nav::rcAddSolidSpan(*hf, x, z, static_cast<uint16_t>(smin), static_cast<uint16_t>(smax),
                                        static_cast<uint8_t>(area), 0));
    }
    // A flat walkable square of size x size at height 1.
    void Floor(int size, uint8_t area = 1)
    {
        for (int z = 0; z < size; ++z)
            for (int x = 0; x < size; ++x)
                Add(x, z, 0, 1, area);
    }
    bool Build(int walkableHeight = 2, int walkableClimb = 1)
    {
        return Nav::rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *hf, *chf);
    }
    int WalkableSpans() const
    {
        int n = 0;
        for (int i = 0; i < chf->spanCount; ++i)
            n += chf->areas[i] != 0;
        return n;
    }
};

TEST(NavCompactField, FreeHeightsAndLinks)
{
    Fields f(3, 1);
    f.Add(0, 0, 0, 10, 1);
    f.Add(0, 0, 14, 15, 0);   // unwalkable, still bounds the free height below it
    f.Add(0, 0, 400, 410, 1); // topmost: free height saturates at 255
    f.Add(1, 0, 0, 11, 1);    // climb of exactly 1 connects
    f.Add(2, 0, 0, 13, 1);    // climb of 2 does not
    ASSERT_TRUE(f.Build(3, 1));
    const Nav::rcCompactField& c = *f.chf;
    ASSERT_EQ(c.spanCount, 4);
    EXPECT_EQ(c.cells[0].count, 2u);
    EXPECT_EQ(c.spans[0].y, 10);
    EXPECT_EQ(c.spans[0].h, 4u);
    EXPECT_EQ(c.spans[1].y, 410);
    EXPECT_EQ(c.spans[1].h, 255u);
    EXPECT_EQ(Nav::rcGetCon(c.spans[0], 2), 0); // to (1, 0)
    EXPECT_EQ(Nav::rcGetCon(c.spans[2], 2), Nav::RC_NOT_CONNECTED);
    EXPECT_EQ(Nav::rcGetCon(c.spans[0], 0), Nav::RC_NOT_CONNECTED);
    EXPECT_FLOAT_EQ(c.bmax[1], 1003.0f);
}

TEST(NavCompactField, LinkBeyondPosition62IsReportedButTheBuildSucceeds)
{
    Fields f(2, 1);
    for (int k = 0; k < 70; ++k)
        f.Add(1, 0, k * 4, k * 4 + 1, 1);
    f.Add(0, 0, 63 * 4, 63 * 4 + 1, 1); // level with span 63 of the neighbour column
    ASSERT_TRUE(f.Build(2, 0));
    EXPECT_TRUE(f.ctx.Logged("rcBuildCompactHeightfield: Heightfield has too many layers 63 (max: 62)"));
    EXPECT_EQ(Nav::rcGetCon(f.chf->spans[0], 2), Nav::RC_NOT_CONNECTED);
}

TEST(NavCompactField, ColumnOverCellCountLimitFailsTheBuild)
{
    Fields f(1, 1);
    for (int k = 0; k < 256; ++k)
        f.Add(0, 0, k * 3, k * 3 + 1, 1);
    EXPECT_FALSE(f.Build());
    EXPECT_TRUE(f.ctx.Logged("has 256 walkable spans (max: 255)"));

    Fields ok(1, 1);
    for (int k = 0; k < 255; ++k)
        ok.Add(0, 0, k * 3, k * 3 + 1, 1);
    ASSERT_TRUE(ok.Build());
    EXPECT_EQ(ok.chf->cells[0].count, 255u);
}

TEST(NavCompactField, VolumeMarkingTable)
{
    struct Case
    {
        const char* name;
        uint8_t before;
        uint8_t areaId;
        bool usePlanes;
        float planeD; // plane x - planeD <= 0 keeps columns with centre x <= planeD
        int expectedMarked;
    };
    const Case cases[] = {
        {"higher code paints", 1, 5, false, 0, 16},
        {"lower code leaves higher alone", 7, 5, false, 0, 0},
        {"code 0 clears every walkable span", 7, 0, false, 0, 16},
        {"planes restrict to x <= 1.5", 1, 5, true, 1.5f, 8},
    };
    for (const Case& c : cases)
    {
        Fields f(4, 4);
        f.Floor(4, c.before);
        ASSERT_TRUE(f.Build());
        const float bmin[3] = {0, 0, 0};
        const float bmax[3] = {3.9f, 5, 3.9f};
        const float planes[4] = {1, 0, 0, -c.planeD};
        Nav::rcMarkVolumeArea(&f.ctx, bmin, bmax, planes, c.usePlanes ? 1 : 0, c.areaId, *f.chf);
        int marked = 0;
        for (int i = 0; i < f.chf->spanCount; ++i)
            marked += f.chf->areas[i] == c.areaId && c.before != c.areaId;
        EXPECT_EQ(marked, c.expectedMarked) << c.name;
    }
    // A box above the floor heights touches nothing.
    Fields f(4, 4);
    f.Floor(4);
    ASSERT_TRUE(f.Build());
    const float bmin[3] = {0, 3, 0};
    const float bmax[3] = {4, 5, 4};
    Nav::rcMarkVolumeArea(&f.ctx, bmin, bmax, nullptr, 0, 9, *f.chf);
    EXPECT_EQ(f.chf->areas[0], 1);
}

TEST(NavCompactField, ErosionByRadius)
{
    struct Case
    {
        int size;
        int radius;
        int expectedWalkable;
    };
    const Case cases[] = {
        {8, 0, 64}, // radius 0 changes nothing
        {8, 1, 36}, // the edge ring goes
        {8, 2, 16},
        // A doubled radius past 255 saturates: every span closer than 127.5 cells goes. Wrapping the doubled
        // radius to 8 bits (144) would keep the 56 x 56 centre of this field.
        {200, 200, 0},
    };
    for (const Case& c : cases)
    {
        Fields f(c.size, c.size);
        f.Floor(c.size);
        ASSERT_TRUE(f.Build());
        ASSERT_TRUE(Nav::erodeWalkableArea(&f.ctx, c.radius, *f.chf));
        EXPECT_EQ(f.WalkableSpans(), c.expectedWalkable) << "size " << c.size << " radius " << c.radius;
    }
}

TEST(NavRegions, MoreThan32767RegionsFailTheBuildAndLeaveTheField)
{
    // A checkerboard of two area codes: no two neighbours can share a region.
    Fields f(256, 256);
    for (int z = 0; z < 256; ++z)
        for (int x = 0; x < 256; ++x)
            f.Add(x, z, 0, 1, 1 + ((x + z) & 1));
    ASSERT_TRUE(f.Build());
    EXPECT_FALSE(Nav::rcBuildRegionsMonotone(&f.ctx, *f.chf, 0, 0));
    EXPECT_TRUE(f.ctx.Logged("rcBuildRegionsMonotone: Too many regions (max: 32767)."));
    for (int i = 0; i < f.chf->spanCount; ++i)
        ASSERT_EQ(f.chf->spans[i].reg, 0);

    // A 128 x 128 board (16384 one-span regions) stays within the ids and builds.
    Fields small(128, 128);
    for (int z = 0; z < 128; ++z)
        for (int x = 0; x < 128; ++x)
            small.Add(x, z, 0, 1, 1 + ((x + z) & 1));
    ASSERT_TRUE(small.Build());
    ASSERT_TRUE(Nav::rcBuildRegionsMonotone(&small.ctx, *small.chf, 0, 0));
    int highest = 0;
    for (int i = 0; i < small.chf->spanCount; ++i)
        highest = std::max<int>(highest, small.chf->spans[i].reg);
    EXPECT_EQ(highest, 128 * 128);
    EXPECT_GE(small.chf->maxRegions, highest);
}

TEST(NavRegions, LayeredRowsHoldMoreRunsThanTheGridIsWide)
{
    // Three floors stacked over a 2 x 2 grid: every row has three runs, more than max(width, height).
    Fields f(2, 2);
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 2; ++x)
            for (int layer = 0; layer < 3; ++layer)
                f.Add(x, z, layer * 10, layer * 10 + 1, 1);
    ASSERT_TRUE(f.Build());
    ASSERT_TRUE(Nav::rcBuildRegionsMonotone(&f.ctx, *f.chf, 0, 0));
    // One region per floor: the four spans of a floor share it.
    for (int layer = 0; layer < 3; ++layer)
    {
        const int reg = f.chf->spans[f.chf->cells[0].index + static_cast<uint32_t>(layer)].reg;
        EXPECT_TRUE(Nav::rcIsOrdinaryRegion(reg));
        for (int c = 1; c < 4; ++c)
            EXPECT_EQ(f.chf->spans[f.chf->cells[c].index + static_cast<uint32_t>(layer)].reg, reg)
                << "layer " << layer;
    }
}

TEST(NavRegions, SmallGroupsAreRemovedUnlessTheyTouchTheBorder)
{
    // Two islands: a 3 x 3 one in the middle and a 2 x 2 one in a corner (inside the border strip's reach).
    Fields f(12, 12);
    for (int z = 4; z < 7; ++z)
        for (int x = 4; x < 7; ++x)
            f.Add(x, z, 0, 1, 1);
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x)
            f.Add(x, z, 0, 1, 1);
    ASSERT_TRUE(f.Build());
    ASSERT_TRUE(Nav::rcBuildRegionsMonotone(&f.ctx, *f.chf, 1, 10));
    int centre = 0, corner = 0;
    const Nav::rcCompactField& c = *f.chf;
    for (int z = 0; z < 12; ++z)
        for (int x = 0; x < 12; ++x)
            for (uint32_t i = c.cells[x + z * 12].index;
                 i < c.cells[x + z * 12].index + uint32_t(c.cells[x + z * 12].count); ++i)
            {
                if (x >= 4 && x < 7 && Nav::rcIsOrdinaryRegion(c.spans[i].reg))
                    ++centre;
                if (x == 2 && z == 2)
                    corner = c.spans[i].reg;
            }
    EXPECT_EQ(centre, 0);                         // 9 spans < 10 and isolated: removed
    EXPECT_TRUE(Nav::rcIsOrdinaryRegion(corner)); // touches the border strip: kept
}

} // namespace
} // namespace NavBuildTest
