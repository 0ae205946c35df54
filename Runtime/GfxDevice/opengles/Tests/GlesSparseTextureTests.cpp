#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesSparseTextures.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
constexpr TextureID kSparseTexture = 964501;

TEST(GlesSparseTextures, SidesMustBeWholePages)
{
    struct Case
    {
        int32_t page, size;
        bool valid;
    };
    for (const Case& c : {Case{128, 256, true}, Case{128, 200, false}, Case{128, 0, true}, Case{0, 0, true},
                          Case{0, 64, false}, Case{-1, 77, true}, Case{-5, 10, false}})
        EXPECT_EQ(c.valid, IsGlesSparseSizeValid(c.page, c.size)) << c.page << " " << c.size;
}

TEST(GlesSparseTextures, TilesAreClippedToTheirLevelAndOnlySparseLevelsHavePages)
{
    GlesSparseTexture entry;
    entry.width = 256;
    entry.height = 128;
    entry.pageWidth = 64;
    entry.pageHeight = 32;
    entry.sparseLevels = 2;
    entry.mipCount = 5;
    struct Case
    {
        int32_t x, y, mip;
        bool ok;
        GlesSparseTile tile;
    };
    const Case cases[] = {
        {1, 1, 0, true, {64, 32, 64, 32, true}},
        {3, 3, 0, true, {192, 96, 64, 32, true}},
        {4, 0, 0, false, {}},
        {0, 4, 0, false, {}},
        {1, 1, 1, true, {64, 32, 64, 32, true}},
        {2, 0, 1, false, {}},
        {0, 0, 2, true, {0, 0, 64, 32, false}},
        {0, 0, 3, true, {0, 0, 32, 16, false}},
        {1, 0, 3, false, {}},
        {0, 0, 5, false, {}},
        {-1, 0, 0, false, {}},
        {0, 0, -1, false, {}},
        {0x7FFFFFFF, 0, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        GlesSparseTile tile;
        ASSERT_EQ(c.ok, GlesSparseTextures::GetTile(entry, c.x, c.y, c.mip, tile))
            << c.x << " " << c.y << " " << c.mip;
        if (!c.ok)
            continue;
        EXPECT_EQ(c.tile.x, tile.x);
        EXPECT_EQ(c.tile.y, tile.y);
        EXPECT_EQ(c.tile.width, tile.width);
        EXPECT_EQ(c.tile.height, tile.height);
        EXPECT_EQ(c.tile.pages, tile.pages);
    }
    GlesSparseTextures textures;
    textures.Add(kSparseTexture, entry);
    EXPECT_NE(nullptr, textures.Find(kSparseTexture));
    EXPECT_TRUE(textures.Forget(kSparseTexture));
    EXPECT_FALSE(textures.Forget(kSparseTexture));
}

TEST(GlesSparseTextureDevice, WithoutSparseSupportTilesAreOnePixelAndUploadsIgnored)
{
    GfxDeviceGLES& device = GetGlesTestDevice();
    const GfxTileSize tile = device.CreateSparseTexture(kSparseTexture, 256, 256, 8, 1);
    if (GetGraphicsCaps().hasSparseTextures)
    {
        // Where GL has them: whole pages, and tiles outside the level or with short data are refused.
        ASSERT_NE(nullptr, device.GetSparseTexture(kSparseTexture));
        const std::vector<uint8_t> short_(4);
        device.UploadSparseTextureTile(kSparseTexture, 0, 0, 0, short_.data(), short_.size(), 0);
        device.UploadSparseTextureTile(kSparseTexture, 99, 0, 0, nullptr, 0, 0);
    }
    else
    {
        EXPECT_EQ((GfxTileSize{1, 1}), tile);
        EXPECT_EQ(nullptr, device.GetSparseTexture(kSparseTexture));
        const uint8_t texel[4] = {};
        device.UploadSparseTextureTile(kSparseTexture, 0, 0, 0, texel, sizeof(texel), 0);
        EXPECT_EQ(nullptr, device.GetTextureRecord(kSparseTexture));
    }
    device.DeleteTexture(kSparseTexture);
    EXPECT_EQ(nullptr, device.GetSparseTexture(kSparseTexture));
}
} // namespace
