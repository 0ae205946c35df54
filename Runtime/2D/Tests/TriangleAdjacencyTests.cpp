// Triangle strips: the adjacency's links, the refusal of edges shared by three triangles, and strips of
// random grid meshes (holes, flipped regions, several pieces) that must cover exactly the input triangles
// with their winding, whether kept apart or joined into one strip. The strips are turned back into triangles
// by the engine's strip reader, which skips degenerate windows.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <random>
#include <vector>
#include "Runtime/2D/TriangleAdjacency.h"
#include "Runtime/Graphics/TriangleStrips.h"

namespace
{
typedef std::array<uint32_t, 3> Tri;

// The same oriented triangle whichever vertex it starts with.
Tri Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::vector<Tri> Sorted(std::vector<Tri> triangles)
{
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

std::vector<Tri> TrianglesOfList(const std::vector<uint32_t>& indices)
{
    std::vector<Tri> out;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        out.push_back(Canonical(indices[i], indices[i + 1], indices[i + 2]));
    return Sorted(out);
}

std::vector<Tri> TrianglesOfStrips(const TriangleStrips& strips)
{
    std::vector<Tri> out;
    size_t at = 0;
    for (uint32_t length : strips.lengths)
    {
        std::vector<uint32_t> list(length * 3);
        const size_t written = StripToTriangles32(strips.indices.data() + at, length, list.data());
        for (size_t i = 0; i < written; i += 3)
            out.push_back(Canonical(list[i], list[i + 1], list[i + 2]));
        at += length;
    }
    return Sorted(out);
}

// A w x h grid of quads, each split along a random diagonal, some left out, some wound the other way.
std::vector<uint32_t> RandomGrid(std::mt19937& random, int w, int h)
{
    std::vector<uint32_t> indices;
    std::uniform_int_distribution<int> pick(0, 9);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint32_t a = y * (w + 1) + x, b = a + 1, c = a + (w + 1), d = c + 1;
            const int roll = pick(random);
            if (roll == 0)
                continue; // a hole
            std::array<uint32_t, 6> quad = roll < 5 ? std::array<uint32_t, 6>{a, b, d, a, d, c}
                                                    : std::array<uint32_t, 6>{a, b, c, b, d, c};
            if (roll == 9)
            {
                std::swap(quad[1], quad[2]);
                std::swap(quad[4], quad[5]);
            }
            indices.insert(indices.end(), quad.begin(), quad.end());
        }
    return indices;
}

TEST(TriangleAdjacency, LinksNameTheNeighbourAndItsEdge)
{
    // Two triangles sharing the edge 1-2: its edge 2 (vertices 1, 2) and the other's edge 1 (vertices 0, 2).
    const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.Build(indices, 2));
    const TriangleAdjacency::Triangle& first = adjacency.GetTriangle(0);
    EXPECT_EQ(TriangleAdjacency::kBorder, first.links[0]);
    EXPECT_EQ(TriangleAdjacency::kBorder, first.links[1]);
    EXPECT_EQ(1u, TriangleAdjacency::LinkTriangle(first.links[2]));
    EXPECT_EQ(0u, TriangleAdjacency::LinkEdge(first.links[2]));
    const TriangleAdjacency::Triangle& second = adjacency.GetTriangle(1);
    EXPECT_EQ(0u, TriangleAdjacency::LinkTriangle(second.links[0]));
    EXPECT_EQ(2u, TriangleAdjacency::LinkEdge(second.links[0]));

    TriangleStrips strips;
    ASSERT_TRUE(ComputeTriangleStrips(adjacency, false, strips));
    ASSERT_EQ(1u, strips.lengths.size()) << "a quad is one strip";
    EXPECT_EQ(4u, strips.lengths[0]);
    EXPECT_EQ(TrianglesOfList({0, 1, 2, 2, 1, 3}), TrianglesOfStrips(strips));
}

TEST(TriangleAdjacency, AnEdgeOfThreeTrianglesIsRefused)
{
    const uint16_t indices[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    TriangleAdjacency adjacency;
    EXPECT_FALSE(adjacency.Build(indices, 3));
    TriangleStrips strips;
    EXPECT_FALSE(ComputeTriangleStrips(adjacency, true, strips));
    EXPECT_TRUE(strips.indices.empty());
}

TEST(TriangleAdjacency, StripsCoverRandomMeshesWithTheirWinding)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 60; ++round)
    {
        const int w = 1 + round % 9, h = 1 + (round * 7) % 11;
        const std::vector<uint32_t> indices = RandomGrid(random, w, h);
        if (indices.empty())
            continue;
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << indices.size() / 3 << " triangles");
        TriangleAdjacency adjacency;
        ASSERT_TRUE(adjacency.Build(indices.data(), indices.size() / 3));
        const std::vector<Tri> expected = TrianglesOfList(indices);
        TriangleStrips separate, joined;
        ASSERT_TRUE(ComputeTriangleStrips(adjacency, false, separate));
        EXPECT_EQ(expected, TrianglesOfStrips(separate));
        size_t total = 0;
        for (uint32_t length : separate.lengths)
            total += length;
        EXPECT_EQ(total, separate.indices.size());
        EXPECT_LT(separate.lengths.size(), indices.size() / 3 + 1);
        ASSERT_TRUE(ComputeTriangleStrips(adjacency, true, joined));
        ASSERT_EQ(1u, joined.lengths.size());
        EXPECT_EQ(expected, TrianglesOfStrips(joined));
    }
}

TEST(TriangleAdjacency, AWholeGridGivesLongStrips)
{
    // 8 x 8 quads split the same way, all wound alike: 128 triangles.
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
        {
            const uint32_t a = y * 9 + x, b = a + 1, c = a + 9, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.Build(indices.data(), indices.size() / 3));
    TriangleStrips strips;
    ASSERT_TRUE(ComputeTriangleStrips(adjacency, false, strips));
    EXPECT_EQ(TrianglesOfList(indices), TrianglesOfStrips(strips));
    EXPECT_LE(strips.lengths.size(), 16u) << "at most a strip per row of quads and its leftovers";
    EXPECT_LT(strips.indices.size(), indices.size() / 2);
}
} // namespace
