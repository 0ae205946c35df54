// Outlines traced around the solid pixels of small images: exact outlines of rectangles and rings, random
// blobs and their triangulation checked against shapely (outline_reference.py), and the simplification
// modes' point counts.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/Graphics/Sprites/OutlineGenerator.h"
#include "Runtime/Testing/CommandOutput.h"

namespace
{
// An RGBA32 image whose solid pixels have alpha 255 and clear ones alpha 0.
struct AlphaImage
{
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;

    AlphaImage(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    void Set(int32_t x, int32_t y, bool solid = true)
    {
        pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = solid ? 255 : 0;
    }
    bool Solid(int32_t x, int32_t y) const
    {
        return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] > 0;
    }
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool solid = true)
    {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                Set(x, y, solid);
    }
};

double SignedArea(const std::vector<OutlinePoint>& points)
{
    double area = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlinePoint& a = points[i];
        const OutlinePoint& b = points[(i + 1) % points.size()];
        area += double(a.x) * b.y - double(a.y) * b.x;
    }
    return area * 0.5;
}

// Traces without moving points along their normals and without simplifying (farthest-point mode, detail 0).
void TraceExact(OutlineGenerator& generator, const AlphaImage& image, bool holes = true)
{
    generator.Generate(image.pixels.data(), image.width, image.height, 0, holes, 0, 2, 0.0f, 0.0f);
}

std::string PolygonJson(const std::vector<OutlinePoint>& points)
{
    std::string out = "[";
    for (size_t i = 0; i < points.size(); ++i)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%s[%.9g,%.9g]", i == 0 ? "" : ",", points[i].x, points[i].y);
        out += text;
    }
    return out + "]";
}

std::string CaseJson(const AlphaImage& image, const OutlineGenerator& generator, bool withTriangles)
{
    std::string outer = "[", holes = "[", solid = "[";
    std::vector<std::vector<OutlinePoint>> outlines;
    for (size_t i = 0; i < generator.GetContourCount(); ++i)
    {
        outlines.push_back(generator.GetOutline(i));
        std::string& list = generator.GetContour(i).GetKind() == kOutlineOuter ? outer : holes;
        list += (list.size() > 1 ? "," : "") + PolygonJson(outlines.back());
    }
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (image.Solid(x, y))
                solid +=
                    (solid.size() > 1 ? "," : "") + ("[" + std::to_string(x) + "," + std::to_string(y) + "]");
    std::string json = "{\"width\":" + std::to_string(image.width) +
                       ",\"height\":" + std::to_string(image.height) + ",\"solid\":" + solid +
                       "],\"outer\":" + outer + "],\"holes\":" + holes + "]";
    if (withTriangles)
    {
        std::vector<float> vertices;
        std::vector<uint16_t> indices;
        EXPECT_TRUE(TessellateOutlines(outlines, vertices, indices, 0));
        std::string triangles = "[";
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
        {
            std::vector<OutlinePoint> corners(3);
            for (int k = 0; k < 3; ++k)
            {
                corners[k].x = vertices[indices[t + k] * 2];
                corners[k].y = vertices[indices[t + k] * 2 + 1];
            }
            triangles += (t == 0 ? "" : ",") + PolygonJson(corners);
        }
        json += ",\"triangles\":" + triangles + "]";
    }
    return json + "}";
}

void ExpectShapelyAgrees(const std::vector<std::string>& cases)
{
    // One file per process and test: test shards run in parallel processes.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path =
        testing::TempDir() + "velmo_outlines_" + std::to_string(getpid()) + "_" + test->name() + ".json";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::string json = "[";
    for (size_t i = 0; i < cases.size(); ++i)
        json += (i == 0 ? "" : ",") + cases[i];
    std::fputs((json + "]").c_str(), file);
    std::fclose(file);
    bool succeeded = false;
    const std::string report = CommandOutput(
        VELMO_SYSTEM_PYTHON " " VELMO_SPRITES_TEST_DIR "/outline_reference.py " + path + " 2>&1", &succeeded);
    EXPECT_TRUE(succeeded) << report;
    std::remove(path.c_str());
}

// Random blobs: unions of a few discs and rectangles, some with a rectangular hole cut out.
AlphaImage RandomBlob(std::mt19937& random)
{
    std::uniform_int_distribution<int> size(24, 48);
    AlphaImage image(size(random), size(random));
    std::uniform_int_distribution<int> shapes(1, 4);
    const int count = shapes(random);
    for (int s = 0; s < count; ++s)
    {
        std::uniform_int_distribution<int> cx(4, image.width - 5), cy(4, image.height - 5), r(2, 10);
        const int x = cx(random), y = cy(random), radius = r(random);
        const bool disc = random() % 2 == 0;
        for (int32_t py = 0; py < image.height; ++py)
            for (int32_t px = 0; px < image.width; ++px)
            {
                const int dx = px - x, dy = py - y;
                if (disc ? dx * dx + dy * dy <= radius * radius
                         : (std::abs(dx) <= radius && std::abs(dy) <= radius / 2))
                    image.Set(px, py);
            }
    }
    if (random() % 3 == 0)
    {
        std::uniform_int_distribution<int> hx(2, image.width - 10), hy(2, image.height - 10), hs(5, 8);
        const int x = hx(random), y = hy(random), s = hs(random);
        image.FillRect(x, y, std::min(x + s, image.width), std::min(y + s, image.height), false);
    }
    return image;
}
} // namespace

TEST(OutlineGenerator, ImagesWithoutAreaGiveNoContour)
{
    struct Case
    {
        const char* name;
        AlphaImage image;
    };
    AlphaImage clear(8, 8);
    AlphaImage faint(8, 8);
    for (size_t i = 3; i < faint.pixels.size(); i += 4)
        faint.pixels[i] = 10; // at the tolerance below: not solid
    AlphaImage single(8, 8);
    single.Set(3, 3); // its corner square has area 1, below 4
    const Case cases[] = {{"clear", clear}, {"at the tolerance", faint}, {"one pixel", single}};
    for (const Case& c : cases)
    {
        OutlineGenerator generator;
        generator.Generate(c.image.pixels.data(), c.image.width, c.image.height, 10, true, 0, 1, 0.5f, 1.0f);
        EXPECT_EQ(0u, generator.GetContourCount()) << c.name;
        Rectf bounds;
        EXPECT_FALSE(generator.GetBounds(bounds)) << c.name;
    }
    OutlineGenerator generator;
    generator.Generate(nullptr, 0, 0, 0, true, 4, 1, -1.0f, 1.0f);
    EXPECT_EQ(0u, generator.GetContourCount());
}

TEST(OutlineGenerator, ARectangleIsItsFourCornersCounterClockwise)
{
    AlphaImage image(16, 12);
    image.FillRect(3, 2, 11, 7);
    OutlineGenerator generator;
    TraceExact(generator, image);
    ASSERT_EQ(1u, generator.GetContourCount());
    EXPECT_EQ(kOutlineOuter, generator.GetContour(0).GetKind());
    EXPECT_FLOAT_EQ(40.0f, generator.GetContour(0).GetArea());
    const std::vector<OutlinePoint> outline = generator.GetOutline(0);
    ASSERT_EQ(4u, outline.size());
    EXPECT_DOUBLE_EQ(40.0, SignedArea(outline)) << "outer contours wind counter-clockwise";
    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    EXPECT_EQ(Rectf(3, 2, 8, 5), bounds);
}

TEST(OutlineGenerator, ARingHasAnOuterContourAndAHoleWoundTheOtherWay)
{
    AlphaImage image(20, 20);
    image.FillRect(2, 2, 14, 14);
    image.FillRect(5, 5, 11, 11, false);
    OutlineGenerator generator;
    TraceExact(generator, image);
    ASSERT_EQ(2u, generator.GetContourCount());
    const OutlineContour& outer = generator.GetContour(0);
    const OutlineContour& hole = generator.GetContour(1);
    EXPECT_EQ(kOutlineOuter, outer.GetKind());
    EXPECT_EQ(kOutlineHole, hole.GetKind());
    EXPECT_GT(SignedArea(generator.GetOutline(0)), 0.0);
    EXPECT_LT(SignedArea(generator.GetOutline(1)), 0.0);
    EXPECT_DOUBLE_EQ(144.0, SignedArea(generator.GetOutline(0)));

    OutlineGenerator withoutHoles;
    TraceExact(withoutHoles, image, false);
    ASSERT_EQ(1u, withoutHoles.GetContourCount());
    EXPECT_EQ(kOutlineOuter, withoutHoles.GetContour(0).GetKind());
}

TEST(OutlineGenerator, ExtrusionGrowsByCityBlockDistance)
{
    // A 4x4 square grown by 2 becomes a diamond-cornered shape 8 pixels across.
    AlphaImage image(16, 16);
    image.FillRect(6, 6, 10, 10);
    OutlineGenerator generator;
    generator.Generate(image.pixels.data(), image.width, image.height, 0, true, 2, 2, 0.0f, 0.0f);
    ASSERT_EQ(1u, generator.GetContourCount());
    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    EXPECT_EQ(Rectf(4, 4, 8, 8), bounds);
}

TEST(OutlineGenerator, RandomBlobsAndTheirTrianglesMatchShapely)
{
    std::mt19937 random(1234);
    std::vector<std::string> cases;
    for (int i = 0; i < 40; ++i)
    {
        const AlphaImage image = RandomBlob(random);
        OutlineGenerator generator;
        TraceExact(generator, image);
        ASSERT_GT(generator.GetContourCount(), 0u) << "blob " << i;
        cases.push_back(CaseJson(image, generator, true));
    }
    ExpectShapelyAgrees(cases);
}

TEST(OutlineGenerator, SimplificationKeepsItsPointCounts)
{
    AlphaImage image(64, 64);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            if ((x - 32) * (x - 32) + (y - 32) * (y - 32) <= 26 * 26)
                image.Set(x, y);
    OutlineGenerator exact;
    TraceExact(exact, image);
    ASSERT_EQ(1u, exact.GetContourCount());
    const size_t traced = exact.GetContour(0).GetPoints().size();
    ASSERT_GT(traced, 20u);

    // Farthest points: exactly the target of (1 - detail) x count.
    for (float detail : {0.25f, 0.5f, 0.75f})
    {
        OutlineGenerator generator;
        generator.Generate(image.pixels.data(), 64, 64, 0, true, 0, 2, detail, 0.0f);
        EXPECT_EQ(static_cast<size_t>((1.0f - detail) * traced), generator.GetContour(0).GetPoints().size())
            << detail;
    }
    // Vertex removal at full detail aims at five points and never goes below four.
    OutlineGenerator removal;
    removal.Generate(image.pixels.data(), 64, 64, 0, true, 0, 1, 1.0f, 0.0f);
    const size_t left = removal.GetContour(0).GetPoints().size();
    EXPECT_GE(left, 4u);
    EXPECT_LT(left, traced / 3);
    // The simplified disc still covers most of it.
    EXPECT_GT(SignedArea(removal.GetContour(0).GetPoints()), 0.8 * 3.14159 * 26 * 26);
}

TEST(OutlineGenerator, CollinearPointsAreRemovedAcrossTheSeam)
{
    auto points = [](std::initializer_list<std::pair<float, float>> list)
    {
        std::vector<OutlinePoint> out;
        for (const auto& [x, y] : list)
        {
            OutlinePoint point;
            point.x = x;
            point.y = y;
            out.push_back(point);
        }
        return out;
    };
    std::vector<OutlinePoint> square = points({{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
    RemoveCollinearPoints(square);
    ASSERT_EQ(4u, square.size()) << "the first point lies on the last-to-second segment";
    EXPECT_EQ(2.0f, square[0].x);
    std::vector<OutlinePoint> tail = points({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1}});
    RemoveCollinearPoints(tail);
    EXPECT_EQ(4u, tail.size()) << "the last point lies on the second-last-to-first segment";
}

TEST(OutlineGenerator, TriangulationSharesVerticesAndSnapsOnRequest)
{
    std::vector<OutlinePoint> quad(4);
    const float corners[4][2] = {{0.2f, 0.1f}, {4.4f, 0.1f}, {4.4f, 3.6f}, {0.2f, 3.6f}};
    for (int i = 0; i < 4; ++i)
    {
        quad[i].x = corners[i][0];
        quad[i].y = corners[i][1];
    }
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    ASSERT_TRUE(TessellateOutlines({quad}, vertices, indices, 0));
    EXPECT_EQ(8u, vertices.size()) << "four shared vertices";
    EXPECT_EQ(6u, indices.size());
    ASSERT_TRUE(TessellateOutlines({quad}, vertices, indices, 1));
    for (float v : vertices)
        EXPECT_EQ(std::floor(v), v);
    vertices.assign(3, 1.0f);
    EXPECT_TRUE(TessellateOutlines({}, vertices, indices, 0));
    EXPECT_EQ(3u, vertices.size()) << "no outlines leave the outputs alone";
}
