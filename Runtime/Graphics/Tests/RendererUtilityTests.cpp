// The renderers' small algorithms against independent references: strip conversion against
// meshoptimizer's unstripify, line simplification against Boost.Geometry's Douglas-Peucker, RGB9E5 decoding
// against Mesa's unpacking, barycentric weights, and the immediate-mode matrix stack's limits.
#include <gtest/gtest.h>
#include <meshoptimizer.h>
#include <algorithm>
#include <array>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <random>
#include <set>
#include <vector>
#include "Runtime/Graphics/Decoders/Tests/MesaDesktopContext.h"
#include "Runtime/Graphics/Image/PixelAccess.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineUtility.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Graphics/TriangleStrips.h"
#include "Runtime/Graphics/TriangleUtility.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
namespace bg = boost::geometry;

std::vector<uint32_t> Unstripify(const std::vector<uint32_t>& strip)
{
    if (strip.size() < 3)
        return {}; // meshoptimizer asserts on strips of one or two indices
    std::vector<uint32_t> list(meshopt_unstripifyBound(strip.size()));
    list.resize(meshopt_unstripify(list.data(), strip.data(), strip.size(), ~0u));
    return list;
}

// Random strips with repeated indices (degenerate windows, as strip joins make) convert exactly as
// meshoptimizer does, in 32 and 16 bits, and the counters agree.
TEST(TriangleStrips, ConversionMatchesMeshoptimizer)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round)
    {
        std::vector<uint32_t> strip(rng() % 40);
        for (uint32_t& index : strip)
            index = rng() % 6; // few distinct values: many degenerate windows
        const std::vector<uint32_t> expected = Unstripify(strip);

        std::vector<uint32_t> ours(3 * strip.size() + 3);
        ours.resize(StripToTriangles32(strip.data(), strip.size(), ours.data()));
        EXPECT_EQ(expected, ours);
        EXPECT_EQ(expected.size() / 3, CountStripTriangles32(strip.data(), strip.size()));

        const std::vector<uint16_t> strip16(strip.begin(), strip.end());
        dynamic_array<uint16_t> appended16;
        appended16.push_back(9);
        AppendStripAsTriangles16(strip16.data(), strip16.size(), appended16);
        ASSERT_EQ(expected.size() + 1, appended16.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), appended16.begin() + 1));
        EXPECT_EQ(expected.size() / 3, CountStripTriangles16(strip16.data(), strip16.size()));
    }
}

// A triangle list as one strip: converting the strip back (by meshoptimizer) gives every triangle of the
// list once with its winding (as a rotation of its indices).
std::array<uint32_t, 3> Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    // The rotation that starts with the smallest index keeps the winding.
    if (a < b && a < c)
        return {a, b, c};
    if (b < c)
        return {b, c, a};
    return {c, a, b};
}

std::multiset<std::array<uint32_t, 3>> TriangleSet(const std::vector<uint32_t>& list)
{
    std::multiset<std::array<uint32_t, 3>> set;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        set.insert(Canonical(list[i], list[i + 1], list[i + 2]));
    return set;
}

TEST(TriangleStrips, StripifyKeepsEveryTriangleAndItsWinding)
{
    // A row of quads (two triangles each) wound as the strip 0, 1, 2, ... draws them (odd windows swap their
    // first two indices), listed in a shuffled order.
    for (int quads : {1, 2, 7, 50})
    {
        std::vector<std::array<uint32_t, 3>> triangles;
        for (uint32_t j = 0; j < uint32_t(2 * quads); ++j)
            triangles.push_back(j % 2 == 0 ? std::array<uint32_t, 3>{j, j + 1, j + 2}
                                           : std::array<uint32_t, 3>{j + 1, j, j + 2});
        std::shuffle(triangles.begin(), triangles.end(), std::mt19937(quads));
        std::vector<uint32_t> list;
        for (const auto& t : triangles)
            list.insert(list.end(), t.begin(), t.end());

        dynamic_array<uint32_t> strip;
        ASSERT_TRUE(StripifyTriangleList(list.data(), list.size(), strip)) << quads << " quads";
        EXPECT_EQ(list.size() / 3 + 2, strip.size());
        EXPECT_EQ(TriangleSet(list),
                  TriangleSet(Unstripify(std::vector<uint32_t>(strip.begin(), strip.end()))));
    }
}

TEST(TriangleStrips, StripifyRefusesWhatNeedsSeveralStrips)
{
    const struct
    {
        const char* name;
        std::vector<uint32_t> list;
    } cases[] = {
        {"empty", {}},
        {"two separate triangles", {0, 1, 2, 3, 4, 5}},
        {"a fan of four around one vertex", {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}},
        {"only degenerate triangles", {0, 0, 1, 2, 2, 2}},
    };
    for (const auto& c : cases)
    {
        dynamic_array<uint32_t> strip;
        strip.push_back(42);
        EXPECT_FALSE(StripifyTriangleList(c.list.data(), c.list.size(), strip)) << c.name;
        EXPECT_TRUE(strip.empty()) << c.name;
    }
}

// Polylines whose x grows by 1 per point and whose y (and z) stay within a fraction of it: every interior
// point projects inside the chord of any range holding it, so the distance to the chord's line (ours) and
// to the chord segment (Boost's) agree. Random coordinates leave no distance ties.
TEST(LineSimplification, KeepsThePointsBoostKeeps)
{
    using Point2 = bg::model::point<double, 2, bg::cs::cartesian>;
    using Point3 = bg::model::point<double, 3, bg::cs::cartesian>;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> wobble(0.0f, 0.3f);
    for (int round = 0; round < 100; ++round)
    {
        const int count = 3 + int(rng() % 60);
        const float tolerance = 0.02f + 0.01f * float(round % 10);
        std::vector<Vector2f> points2;
        std::vector<Vector3f> points3;
        bg::model::linestring<Point2> line2;
        bg::model::linestring<Point3> line3;
        for (int i = 0; i < count; ++i)
        {
            const float y = wobble(rng), z = wobble(rng);
            points2.emplace_back(float(i), y);
            points3.emplace_back(float(i), y, z);
            line2.push_back(Point2(double(i), double(y)));
            line3.push_back(Point3(double(i), double(y), double(z)));
        }
        bg::model::linestring<Point2> simple2;
        bg::model::linestring<Point3> simple3;
        bg::simplify(line2, simple2, double(tolerance));
        bg::simplify(line3, simple3, double(tolerance));

        dynamic_array<int> keep2, keep3;
        GeneratePointsToKeep2D(points2.data(), points2.size(), tolerance, keep2);
        GeneratePointsToKeep3D(points3.data(), points3.size(), tolerance, keep3);
        std::vector<int> expected2, expected3;
        for (const auto& p : simple2)
            expected2.push_back(int(bg::get<0>(p)));
        for (const auto& p : simple3)
            expected3.push_back(int(bg::get<0>(p)));
        EXPECT_EQ(expected2, std::vector<int>(keep2.begin(), keep2.end())) << "round " << round;
        EXPECT_EQ(expected3, std::vector<int>(keep3.begin(), keep3.end())) << "round " << round;
    }
}

TEST(LineSimplification, EdgeCases)
{
    const struct
    {
        const char* name;
        std::vector<Vector2f> points;
        float tolerance;
        std::vector<int> keep;
    } cases[] = {
        {"one point", {{0, 0}}, 0.1f, {}},
        {"two points", {{0, 0}, {1, 1}}, 0.1f, {0, 1}},
        {"straight line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.1f, {0, 3}},
        {"one corner", {{0, 0}, {1, 0}, {2, 0}, {2, 2}}, 0.1f, {0, 2, 3}},
        {"all the same point", {{1, 1}, {1, 1}, {1, 1}}, 0.1f, {0, 2}},
        // A closed square repeating its first point is measured against its last distinct point.
        {"closed square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 0.1f, {0, 1, 2, 4}},
        {"bump within tolerance", {{0, 0}, {1, 0.05f}, {2, 0}}, 0.1f, {0, 2}},
    };
    for (const auto& c : cases)
    {
        dynamic_array<int> keep;
        GeneratePointsToKeep2D(c.points.data(), c.points.size(), c.tolerance, keep);
        EXPECT_EQ(c.keep, std::vector<int>(keep.begin(), keep.end())) << c.name;
        std::vector<Vector3f> points3;
        for (const auto& p : c.points)
            points3.emplace_back(p.x, 0.0f, p.y);
        dynamic_array<int> keep3;
        GeneratePointsToKeep3D(points3.data(), points3.size(), c.tolerance, keep3);
        EXPECT_EQ(c.keep, std::vector<int>(keep3.begin(), keep3.end())) << c.name;
    }
}

TEST(Barycentric, TableOfPoints)
{
    const struct
    {
        Vector3f p0, p1, p2, point, weights;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.0f / 3, 1.0f / 3, 0}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
        // Off the plane: the projection along the dropped axis.
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 5}, {1, 0, 0}},
        // Outside the triangle: negative weights.
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {2, -1, 0}},
        // A triangle in the yz plane and one in the xz plane.
        {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 1, 1}, {0, 0.5f, 0.5f}},
        {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {1, 3, 0}, {0.5f, 0, 0.5f}},
        // Zero area: all weight on the first corner.
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {1, 1, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const Vector3f w = GetBarycentricCoordinates(c.p0, c.p1, c.p2, c.point);
        EXPECT_NEAR(c.weights.x, w.x, 1e-6f);
        EXPECT_NEAR(c.weights.y, w.y, 1e-6f);
        EXPECT_NEAR(c.weights.z, w.z, 1e-6f);
    }
}

// A triangle whose normal has equal x and z magnitudes drops x: a point off the plane along x keeps the
// weights of its yz projection, a point moved along z does not.
TEST(Barycentric, TiesDropTheXAxis)
{
    const Vector3f p0(0, 0, 0), p1(1, 0, -1), p2(0, 1, 0); // normal (1, 0, 1)
    const Vector3f inside(0.25f, 0.25f, -0.25f);
    const Vector3f base = GetBarycentricCoordinates(p0, p1, p2, inside);
    const Vector3f movedX = GetBarycentricCoordinates(p0, p1, p2, inside + Vector3f(3, 0, 0));
    EXPECT_NEAR(base.y, movedX.y, 1e-6f);
    EXPECT_NEAR(base.z, movedX.z, 1e-6f);
    const Vector3f movedZ = GetBarycentricCoordinates(p0, p1, p2, inside + Vector3f(0, 0, 3));
    EXPECT_GT(std::abs(movedZ.y - base.y), 0.1f);
}

// Mesa unpacks GL_RGB9_E5 texels to floats; ours must give the same floats, and the bytes those round to.
TEST(RGB9E5, DecodesLikeMesa)
{
    MesaDesktopContext mesa;
    if (!mesa.Ready())
        GTEST_SKIP() << "no surfaceless EGL display with desktop GL";
    using GenTexturesFn = void (*)(int, unsigned*);
    using BindTextureFn = void (*)(unsigned, unsigned);
    using TexImage2DFn = void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
    using GetTexImageFn = void (*)(unsigned, int, unsigned, unsigned, void*);
    using DeleteTexturesFn = void (*)(int, const unsigned*);
    using GetErrorFn = unsigned (*)();
    constexpr int kSize = 64;
    std::vector<uint32_t> words(kSize * kSize);
    std::mt19937 rng(5);
    for (uint32_t& w : words)
        w = rng();
    // Fixed rows: exponent 15 with red mantissa 256 (0.5), the largest value, zero, the smallest step.
    words[0] = 256u | 15u << 27;
    words[1] = 511u | 511u << 9 | 511u << 18 | 31u << 27;
    words[2] = 0;
    words[3] = 1u;

    unsigned texture = 0;
    mesa.Proc<GenTexturesFn>("glGenTextures")(1, &texture);
    mesa.Proc<BindTextureFn>("glBindTexture")(0x0DE1, texture);
    mesa.Proc<TexImage2DFn>("glTexImage2D")(0x0DE1, 0, 0x8C3D, kSize, kSize, 0, 0x1907, 0x8C3E, words.data());
    std::vector<float> floats(words.size() * 4);
    mesa.Proc<GetTexImageFn>("glGetTexImage")(0x0DE1, 0, 0x1908, 0x1406, floats.data());
    mesa.Proc<DeleteTexturesFn>("glDeleteTextures")(1, &texture);
    ASSERT_EQ(0u, mesa.Proc<GetErrorFn>("glGetError")());

    for (size_t i = 0; i < words.size(); ++i)
    {
        const ColorRGBAf ours = DecodeRGB9E5(words[i]);
        ASSERT_EQ(floats[4 * i + 0], ours.r) << i;
        ASSERT_EQ(floats[4 * i + 1], ours.g) << i;
        ASSERT_EQ(floats[4 * i + 2], ours.b) << i;
        const ColorRGBA32 bytes = DecodeRGB9E5ToColor32(&words[i]);
        auto toByte = [](float v) { return uint8_t(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)); };
        EXPECT_EQ(toByte(floats[4 * i + 0]), bytes.r) << i;
        EXPECT_EQ(toByte(floats[4 * i + 1]), bytes.g) << i;
        EXPECT_EQ(toByte(floats[4 * i + 2]), bytes.b) << i;
        EXPECT_EQ(255, bytes.a);
    }
    EXPECT_EQ(128, DecodeRGB9E5ToColor32(&words[0]).r);
    EXPECT_EQ(255, DecodeRGB9E5ToColor32(&words[1]).g);
}
} // namespace

namespace
{
Matrix4x4f Translation(float x)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = x;
    return m;
}

// Fifteen nested pushes fit; each pop brings back the matrix its push saved; the stack refuses a sixteenth
// push and a pop at depth 1 with errors and stays as it was.
TEST(MatrixStack, PushPopAndLimits)
{
    MatrixStack stack;
    EXPECT_TRUE(stack.GetTop().IsIdentity());
    for (int i = 1; i <= 15; ++i)
        stack.Push(Translation(float(i)));
    EXPECT_EQ(16, stack.GetDepth());
    {
        LogCapture log;
        stack.Push(Translation(99.0f));
        EXPECT_EQ(1, log.Count("Matrix stack full depth reached"));
        EXPECT_EQ(16, stack.GetDepth());
    }
    for (int i = 15; i >= 1; --i)
    {
        stack.Pop();
        EXPECT_EQ(float(i), stack.GetTop().Get(0, 3));
    }
    LogCapture log;
    stack.Pop();
    EXPECT_EQ(1, log.Count("Matrix stack empty"));
    EXPECT_EQ(1, stack.GetDepth());
}
} // namespace
