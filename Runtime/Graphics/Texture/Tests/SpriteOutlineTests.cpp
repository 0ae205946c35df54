// Sprite outlines traced from a texture's pixels: a disc's outline and tight mesh, the limits on extrusion,
// unreadable textures and rectangles outside the texture.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Graphics/Sprites/SpriteGeometry.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
constexpr char kUnreadable[] = "Sprite outline generation failed - could not read texture pixel data. Did "
                               "you forget to make the texture "
                               "readable?";

class SpriteOutlineTest : public TextureTest
{
  protected:
    // A 64 x 64 texture, clear but for an opaque disc of radius 20 about (32, 32).
    Texture2D* MakeDisc()
    {
        Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, false);
        std::vector<ColorRGBA32> pixels(64 * 64, ColorRGBA32(0, 0, 0, 0));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if ((x + 0.5f - 32) * (x + 0.5f - 32) + (y + 0.5f - 32) * (y + 0.5f - 32) <= 400.0f)
                    pixels[y * 64 + x] = ColorRGBA32(200, 100, 50, 255);
        texture->SetPixels32(0, pixels.data(), 64 * 64);
        return texture;
    }

    SpriteOutlineRequest Request(Texture2D* texture) const
    {
        SpriteOutlineRequest request;
        request.texture = texture;
        request.rect = Rectf(0.0f, 0.0f, 64.0f, 64.0f);
        request.pixelsPerUnit = 32.0f;
        request.extrude = 1;
        request.detail = 0.5f;
        return request;
    }
};

TEST_F(SpriteOutlineTest, ADiscTracesToARingOfPointsAndATightMesh)
{
    Texture2D* texture = MakeDisc();
    std::vector<std::vector<Vector2f>> outlines;
    SpriteMeshGeometry mesh;
    Rectf bounds;
    float uvTransform[4] = {};
    GenerateSpriteOutline(Request(texture), &outlines, &mesh, &bounds, uvTransform);
    ASSERT_EQ(1u, outlines.size());
    ASSERT_GE(outlines[0].size(), 5u);
    for (const Vector2f& point : outlines[0])
    {
        const float distance = std::sqrt(point.x * point.x + point.y * point.y);
        EXPECT_GT(distance, 16.0f) << "pivot-relative pixels";
        EXPECT_LT(distance, 25.0f);
    }
    EXPECT_EQ(32.0f, uvTransform[0]);
    EXPECT_EQ(32.0f, uvTransform[1]) << "the pivot in texture pixels";
    EXPECT_EQ(32.0f, uvTransform[3]);
    EXPECT_NEAR(32.0f, bounds.x + bounds.width * 0.5f, 1.5f);
    EXPECT_NEAR(44.0f, bounds.width, 6.0f);

    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(0u, mesh.indices.size() % 3);
    double area = 0.0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
    {
        const Vector3f& a = mesh.positions.at(mesh.indices[t]);
        const Vector3f& b = mesh.positions.at(mesh.indices[t + 1]);
        const Vector3f& c = mesh.positions.at(mesh.indices[t + 2]);
        area += 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    // World units: the disc's area over 32 x 32, the triangles wound clockwise (reversed).
    const double disc = 3.14159265 * 20.0 * 20.0 / (32.0 * 32.0);
    EXPECT_LT(area, 0.0);
    EXPECT_NEAR(disc, -area, 0.3 * disc);
}

TEST_F(SpriteOutlineTest, ExtrusionIsLimitedToOneThroughThirtyTwo)
{
    Texture2D* texture = MakeDisc();
    auto traced = [&](uint32_t extrude)
    {
        SpriteOutlineRequest request = Request(texture);
        request.extrude = extrude;
        request.detail = 0.0f;
        Rectf bounds;
        GenerateSpriteOutline(request, nullptr, nullptr, &bounds, nullptr);
        return bounds;
    };
    EXPECT_EQ(traced(1), traced(0));
    EXPECT_EQ(traced(32), traced(40));
    EXPECT_NE(traced(1), traced(8));
}

TEST_F(SpriteOutlineTest, NothingIsWrittenForUnreadableTexturesOrRectanglesOutside)
{
    Texture2D* texture = MakeDisc();
    std::vector<std::vector<Vector2f>> outlines;
    Rectf bounds(1, 2, 3, 4);
    {
        SpriteOutlineRequest request = Request(texture);
        request.rect = Rectf(-1.0f, 0.0f, 32.0f, 32.0f);
        LogCapture log;
        GenerateSpriteOutline(request, &outlines, nullptr, &bounds, nullptr);
        EXPECT_EQ(0u, log.Size());
        EXPECT_TRUE(outlines.empty());
        EXPECT_EQ(Rectf(1, 2, 3, 4), bounds);
    }
    texture->SetIsReadable(false);
    texture->ReleaseTextureData();
    LogCapture log;
    GenerateSpriteOutline(Request(texture), &outlines, nullptr, &bounds, nullptr);
    EXPECT_EQ(1, log.Count(kUnreadable));
    EXPECT_TRUE(outlines.empty());
    EXPECT_EQ(Rectf(1, 2, 3, 4), bounds);
}
} // namespace
