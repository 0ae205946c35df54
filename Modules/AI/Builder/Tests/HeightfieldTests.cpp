// Solid heightfield: span insertion, rasterisation edge cases, slope marking, log truncation and the
// failure path of span storage.
#include "Modules/AI/Builder/Tests/BuildTestRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace NavBuildTest
{
namespace
{

struct HeightfieldDeleter
{
    void operator()(Nav::rcSolidHeightfield* hf) const { Nav::rcDeleteSolidHeightfield(hf); }
};
using HeightfieldPtr = std::unique_ptr<Nav::rcSolidHeightfield, HeightfieldDeleter>;

HeightfieldPtr MakeField(int width, int height, float cs, float ch, float top)
{
    HeightfieldPtr hf(Nav::rcNewSolidHeightfield());
    const float bmin[3] = {0, 0, 0};
    const float bmax[3] = {static_cast<float>(width) * cs, top, static_cast<float>(height) * cs};
    Nav::rcContext ctx;
    EXPECT_TRUE(Nav::rcSetupSolidHeightfield(&ctx, *hf, width, height, bmin, bmax, cs, ch));
    return hf;
}

struct SpanValue
{
    int smin, smax, area;
    bool operator==(const SpanValue&) const = default;
};

std::vector<SpanValue> Column(const Nav::rcSolidHeightfield& hf, int x, int z)
{
    std::vector<SpanValue> out;
    for (const Nav::rcSolidSpan* s = hf.spans[x + z * hf.width]; s; s = s->next)
        out.push_back({s->smin, s->smax, s->area});
    return out;
}

struct InsertCase
{
    const char* name;
    std::vector<SpanValue> existing;
    SpanValue added;
    int mergeThreshold;
    std::vector<SpanValue> expected;
};

TEST(NavHeightfield, SpanInsertionMergesOverlappingAndTouchingSpans)
{
    const InsertCase cases[] = {
        {"apart stays sorted", {{10, 12, 1}}, {2, 4, 2}, 1, {{2, 4, 2}, {10, 12, 1}}},
        {"touching merges", {{2, 4, 1}}, {4, 6, 1}, 1, {{2, 6, 1}}},
        {"tops within threshold keep larger area", {{2, 6, 5}}, {3, 7, 2}, 1, {{2, 7, 5}}},
        {"tops beyond threshold keep new area", {{2, 6, 5}}, {3, 9, 2}, 1, {{2, 9, 2}}},
        {"reserved code wins a merge", {{2, 6, 63}}, {2, 6, 255}, 0, {{2, 6, 255}}},
        {"bridges two spans", {{2, 4, 1}, {8, 10, 3}}, {4, 8, 1}, 2, {{2, 10, 3}}},
    };
    for (const InsertCase& c : cases)
    {
        HeightfieldPtr hf = MakeField(1, 1, 1, 1, 100);
        for (const SpanValue& s : c.existing)
            ASSERT_TRUE(Nav::rcAddSolidSpan(*hf, 0, 0, static_cast<uint16_t>(s.smin),
                                            static_cast<uint16_t>(s.smax), static_cast<uint8_t>(s.area), 0));
        ASSERT_TRUE(Nav::rcAddSolidSpan(*hf, 0, 0, static_cast<uint16_t>(c.added.smin),
                                        static_cast<uint16_t>(c.added.smax),
                                        static_cast<uint8_t>(c.added.area), c.mergeThreshold));
        EXPECT_EQ(Column(*hf, 0, 0), c.expected) << c.name;
    }
}

TEST(NavHeightfield, RasterisedTriangleEdgeCases)
{
    Nav::rcContext ctx;
    const uint8_t area = 7;
    {
        // A flat triangle yields a span one unit high; one at the very top of the box bottom = top = 65535.
        HeightfieldPtr hf = MakeField(2, 2, 1, 1, 65535);
        const float verts[] = {0.1f, 3.0f,     0.1f, 0.1f, 3.0f,     0.9f, 0.9f, 3.0f,     0.1f,
                               1.1f, 65535.0f, 1.1f, 1.1f, 65535.0f, 1.9f, 1.9f, 65535.0f, 1.1f};
        const int tris[] = {0, 1, 2, 3, 4, 5};
        const uint8_t areas[] = {area, area};
        ASSERT_TRUE(Nav::rcRasterizeTriangleList(&ctx, verts, 6, tris, areas, 2, *hf, 1));
        EXPECT_EQ(Column(*hf, 0, 0), (std::vector<SpanValue>{{3, 4, area}}));
        EXPECT_EQ(Column(*hf, 1, 1), (std::vector<SpanValue>{{65535, 65535, area}}));
    }
    {
        // A ramp reaching below bmin.x contributes only its part at x >= 0 to column 0: heights 1 to 1.5.
        HeightfieldPtr hf = MakeField(2, 1, 1, 0.1f, 10);
        const float verts[] = {-2.0f, 0.0f, 0.0f, -2.0f, 0.0f, 1.0f, 2.0f, 2.0f, 1.0f, 2.0f, 2.0f, 0.0f};
        const int tris[] = {0, 1, 2, 0, 2, 3};
        const uint8_t areas[] = {area, area};
        ASSERT_TRUE(Nav::rcRasterizeTriangleList(&ctx, verts, 4, tris, areas, 2, *hf, 1));
        EXPECT_EQ(Column(*hf, 0, 0), (std::vector<SpanValue>{{10, 15, area}}));
        EXPECT_EQ(Column(*hf, 1, 0), (std::vector<SpanValue>{{15, 20, area}}));
    }
    {
        // Wholly outside is skipped; touching the box along its x = bmax face is rasterised into the last
        // column (the cut at the column's far side leaves a degenerate three-corner polygon).
        HeightfieldPtr hf = MakeField(2, 2, 1, 1, 10);
        const float verts[] = {3.0f, 1, 0,    3.0f, 1, 1,    4.0f, 1, 0,
                               2.0f, 1, 0.2f, 2.0f, 1, 0.8f, 2.5f, 1, 0.5f};
        const int tris[] = {0, 1, 2, 3, 4, 5};
        const uint8_t areas[] = {area, area};
        ASSERT_TRUE(Nav::rcRasterizeTriangleList(&ctx, verts, 6, tris, areas, 2, *hf, 1));
        EXPECT_EQ(Column(*hf, 1, 0), (std::vector<SpanValue>{{1, 2, area}}));
        EXPECT_TRUE(Column(*hf, 0, 0).empty());
        EXPECT_TRUE(Column(*hf, 0, 1).empty());
        EXPECT_TRUE(Column(*hf, 1, 1).empty());
    }
}

TEST(NavHeightfield, SpanPoolsAreAddedWhenOneFreeSpanIsLeft)
{
    HeightfieldPtr hf = MakeField(64, 64, 1, 1, 100);
    auto pools = [&hf]()
    {
        int n = 0;
        for (Nav::rcSolidSpanPool* p = hf->pools; p; p = p->next)
            ++n;
        return n;
    };
    for (int i = 0; i < Nav::RC_SPANS_PER_POOL - 1; ++i)
        ASSERT_TRUE(Nav::rcAddSolidSpan(*hf, i % 64, i / 64, 1, 2, 1, 0));
    EXPECT_EQ(pools(), 1);
    ASSERT_TRUE(Nav::rcAddSolidSpan(*hf, 63, 63, 1, 2, 1, 0));
    EXPECT_EQ(pools(), 2);
}

TEST(NavHeightfield, RasterisationReportsExhaustedSpanStorage)
{
    // The field is made and freed under the same hooks: its record and column heads are allocations 0
    // and 1, the first span pool (allocation 2) fails.
    FailingAllocHooks::Install(2);
    bool ok = true;
    RecordingContext ctx;
    {
        HeightfieldPtr hf = MakeField(4, 4, 1, 1, 10);
        const float verts[] = {0.1f, 1, 0.1f, 0.1f, 1, 3.9f, 3.9f, 1, 0.1f};
        const int tris[] = {0, 1, 2};
        const uint8_t areas[] = {1};
        ok = Nav::rcRasterizeTriangleList(&ctx, verts, 3, tris, areas, 1, *hf, 1);
        EXPECT_EQ(hf->pools, nullptr);
    }
    FailingAllocHooks::Uninstall();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ctx.Logged("rcRasterizeTriangleList: Out of memory"));
}

TEST(NavHeightfield, SlopeMarkingNeedsAnUpwardNormalWithinTheLimit)
{
    struct Case
    {
        const char* name;
        float verts[9];
        bool walkable;
    };
    const Case cases[] = {
        {"flat up", {0, 0, 0, 0, 0, 1, 1, 0, 0}, true},
        {"flat down", {0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
        {"30 degrees", {0, 0, 0, 0, 0, 1, 1, 0.57735f, 0}, true},
        {"60 degrees", {0, 0, 0, 0, 0, 1, 1, 1.7320508f, 0}, false},
        {"degenerate", {0, 0, 0, 1, 0, 0, 2, 0, 0}, false},
    };
    Nav::rcContext ctx;
    for (const Case& c : cases)
    {
        const int tris[] = {0, 1, 2};
        uint8_t areas[] = {5};
        Nav::rcMarkWalkableSlopes(&ctx, c.verts, 3, tris, 1, areas, 45.0f);
        EXPECT_EQ(areas[0], c.walkable ? Nav::RC_WALKABLE_AREA : 5) << c.name;
    }
}

TEST(NavHeightfield, ReservedAreaIsClearedAfterRasterisation)
{
    HeightfieldPtr hf = MakeField(1, 1, 1, 1, 100);
    ASSERT_TRUE(Nav::rcAddSolidSpan(*hf, 0, 0, 1, 2, Nav::RC_RESERVED_AREA, 0));
    ASSERT_TRUE(Nav::rcAddSolidSpan(*hf, 0, 0, 5, 6, 9, 0));
    Nav::rcContext ctx;
    Nav::rcClearReservedArea(&ctx, *hf);
    EXPECT_EQ(Column(*hf, 0, 0), (std::vector<SpanValue>{{1, 2, 0}, {5, 6, 9}}));
    EXPECT_EQ(Nav::rcCountWalkableSpans(*hf), 1);
}

TEST(NavHeightfield, LongLogTextsAreCutTo511Characters)
{
    RecordingContext ctx;
    const std::string text(600, 'x');
    ctx.log(Nav::RC_LOG_WARNING, "%s", text.c_str());
    ASSERT_EQ(ctx.lines.size(), 1u);
    EXPECT_EQ(ctx.lines[0].first, Nav::RC_LOG_WARNING);
    EXPECT_EQ(ctx.lines[0].second, std::string(511, 'x'));
    ctx.enableLog(false);
    ctx.log(Nav::RC_LOG_ERROR, "ignored");
    EXPECT_EQ(ctx.lines.size(), 1u);
}

} // namespace
} // namespace NavBuildTest
