// Sprite geometry without textures: texture coordinates with the atlas flips, the pixel block of a sprite
// rectangle, and the boundary of a triangle mesh.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Sprites/SpriteGeometry.h"

TEST(SpriteGeometry, TexCoordsFollowTheFlipType)
{
    // A 256 x 128 texture, 100 pixels per unit, pivot at pixel (64, 32); the rectangle is 50 x 40 pixels with
    // its pivot in the middle, packed at (40, 10). Hand-computed: u = (x ppu + 64) / 256, v = (y ppu + 32) /
    // 128; the mirrored u is (89 + 39) / 256 - u, the mirrored v (52 + 12) / 128 - v.
    const float t[4] = {100.0f, 64.0f, 100.0f, 32.0f};
    const Rectf r(0.0f, 0.0f, 50.0f, 40.0f);
    const Rectf q(40.0f, 10.0f, 50.0f, 40.0f);
    const float positions[2][3] = {{0.25f, 0.1f, 0.0f}, {-0.25f, -0.2f, 0.0f}};
    struct Case
    {
        int flip;
        float m;
        float expected[2][2];
    };
    const Case cases[] = {
        {0, 1.0f, {{89.0f / 256, 42.0f / 128}, {39.0f / 256, 12.0f / 128}}},
        {1, 1.0f, {{39.0f / 256, 42.0f / 128}, {89.0f / 256, 12.0f / 128}}},
        {2, 1.0f, {{89.0f / 256, 22.0f / 128}, {39.0f / 256, 52.0f / 128}}},
        {3, 2.0f, {{78.0f / 256, 44.0f / 128}, {178.0f / 256, 104.0f / 128}}},
    };
    for (const Case& c : cases)
    {
        float uv[2][4] = {{-7, -7, 5, 5}, {-7, -7, 5, 5}}; // uv pairs with a stride of 16 bytes
        ComputeSpriteTexCoords(&uv[0][0], sizeof(uv[0]), &positions[0][0], sizeof(positions[0]), 2, 256.0f,
                               128.0f, Vector2f(0.5f, 0.5f), r, t, q, Vector2f(0.0f, 0.0f), c.flip, c.m);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ(c.expected[i][0], uv[i][0]) << "flip " << c.flip << " vertex " << i;
            EXPECT_FLOAT_EQ(c.expected[i][1], uv[i][1]) << "flip " << c.flip << " vertex " << i;
            EXPECT_EQ(5.0f, uv[i][2]) << "the stride's padding is not written";
        }
    }
    float untouched[2] = {-7.0f, -7.0f};
    ComputeSpriteTexCoords(untouched, 8, &positions[0][0], sizeof(positions[0]), 1, 256.0f, 128.0f,
                           Vector2f(0.5f, 0.5f), r, t, q, Vector2f(0.0f, 0.0f), 4, 1.0f);
    EXPECT_EQ(-7.0f, untouched[0]) << "flip type 4 writes nothing";
}

TEST(SpriteGeometry, PixelRectanglesCoverWholePixelsInsideTheTexture)
{
    struct Case
    {
        Rectf rect;
        bool outside;
        int32_t left, bottom, right, top;
    };
    const Case cases[] = {
        {Rectf(0.0f, 0.0f, 16.0f, 8.0f), false, 0, 0, 16, 8},
        {Rectf(0.5f, 2.25f, 10.0f, 3.5f), false, 0, 2, 11, 6},
        {Rectf(-1.0f, 0.0f, 4.0f, 4.0f), true, -1, 0, 3, 4},
        {Rectf(20.0f, 10.0f, 12.5f, 6.0f), false, 20, 10, 32, 16}, // right 33 = width + 1: limited
        {Rectf(20.0f, 10.0f, 13.5f, 6.0f), true, 20, 10, 32, 16},  // right 34: outside
    };
    for (const Case& c : cases)
    {
        int32_t left, bottom, right, top;
        EXPECT_EQ(c.outside, SpriteRectToPixelRect(32, 16, c.rect, left, bottom, right, top)) << c.rect.x;
        EXPECT_EQ(c.left, left);
        EXPECT_EQ(c.bottom, bottom);
        EXPECT_EQ(c.right, right);
        EXPECT_EQ(c.top, top);
    }
}

TEST(SpriteGeometry, MeshOutlinesChainTheBoundaryEdges)
{
    // Positions with a stride of 12 bytes; vertex i sits at (i, 10 i).
    std::vector<float> positions;
    for (int i = 0; i < 6; ++i)
        positions.insert(positions.end(), {float(i), float(10 * i), 0.0f});
    auto vertexOf = [](const Vector2f& point) { return static_cast<int>(point.x); };
    std::vector<Vector2f> outline;

    const uint16_t single[] = {0, 1, 2};
    BuildMeshOutline(single, 3, positions.data(), 12, 6, outline);
    ASSERT_EQ(3u, outline.size());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ((vertexOf(outline[i]) + 1) % 3, vertexOf(outline[(i + 1) % 3])) << "point " << i;
        EXPECT_EQ(10.0f * outline[i].x, outline[i].y) << "positions are read with the stride";
    }

    // Two triangles sharing edge 1-2: the boundary is 0-1, 1-3, 3-2, 2-0 in chained order.
    const uint16_t quad[] = {0, 1, 2, 2, 1, 3, 4}; // and a trailing incomplete triangle
    BuildMeshOutline(quad, 7, positions.data(), 12, 6, outline);
    ASSERT_EQ(4u, outline.size());
    const int next[6] = {1, 3, 0, 2, -1, -1};
    for (size_t i = 0; i < outline.size(); ++i)
        EXPECT_EQ(next[vertexOf(outline[i])], vertexOf(outline[(i + 1) % outline.size()])) << "point " << i;

    // A triangle naming a vertex the mesh lacks is left out.
    const uint16_t broken[] = {0, 1, 2, 3, 4, 9};
    BuildMeshOutline(broken, 6, positions.data(), 12, 6, outline);
    EXPECT_EQ(3u, outline.size());
}
