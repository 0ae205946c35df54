#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/Texture/SparseTexture.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class SparseTextureTest : public TextureTest
{
  protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GetGraphicsCaps().hasSparseTextures = 1;
        Recording().SetSparseTileSize(GfxTileSize{128, 128});
    }
};

TEST_F(SparseTextureTest, CreationChecksAndMipCounts)
{
    struct Row
    {
        int width, height, format, mips, sparse;
        const char* error;
        int mipCount;
    } rows[] = {
        {1000, 600, kTexFormatRGBA32, 0, 1, nullptr, 1},
        {1000, 600, kTexFormatRGBA32, 100, 1, nullptr, 10},
        {1000, 600, kTexFormatRGBA32, -1, 1, nullptr, 10},
        {0, 600, kTexFormatRGBA32, 1, 1, "SparseTexture has out of range width / height", 0},
        {16385, 600, kTexFormatRGBA32, 1, 1, "SparseTexture has out of range width / height", 0},
        {0, 600, kTexFormatRGBA32, 1, 0, "Sparse textures are not supported", 0},
        {4, 4, 39, 1, 1, "Invalid texture format for SparseTexture", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.width << " mips " << row.mips);
        GetGraphicsCaps().hasSparseTextures = row.sparse;
        SparseTexture* texture = NewObject<SparseTexture>();
        LogCapture log;
        EXPECT_EQ(row.error == nullptr, texture->Create(row.width, row.height, row.format, row.mips, 0));
        if (row.error != nullptr)
        {
            EXPECT_EQ(1, log.Count(row.error));
            EXPECT_FALSE(texture->IsCreated());
            continue;
        }
        EXPECT_EQ(row.mipCount, texture->CountMipmaps());
        EXPECT_EQ(128, texture->GetTileWidth());
        EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    }
}

TEST_F(SparseTextureTest, TilesAreValidatedAgainstLevelZeroTileCounts)
{
    SparseTexture* texture = NewObject<SparseTexture>();
    ASSERT_TRUE(texture->Create(1000, 600, kTexFormatRGBA32, -1, 0));
    struct Row
    {
        int x, y, mip;
        const char* error;
    } rows[] = {
        {7, 4, 0, nullptr},
        {7, 4, 9, nullptr}, // a level smaller than one tile keeps level 0's tile counts
        {8, 0, 0, "Invalid tile X index for sparse texture tile upload"},
        {0, 5, 0, "Invalid tile Y index for sparse texture tile upload"},
        {0, 0, 10, "Invalid mip level for sparse texture tile upload"},
        {-1, 0, 0, "Invalid tile X index for sparse texture tile upload"},
    };
    for (const Row& row : rows)
    {
        LogCapture log;
        texture->UnloadTile(row.x, row.y, row.mip);
        if (row.error != nullptr)
            EXPECT_EQ(1, log.Count(row.error));
        else
            EXPECT_EQ(0u, log.Size()) << log.Messages();
    }
}

TEST_F(SparseTextureTest, TileDataMustCoverTheTile)
{
    SparseTexture* texture = NewObject<SparseTexture>();
    ASSERT_TRUE(texture->Create(1000, 600, kTexFormatRGBA32, -1, 0));
    // Mip 3: min(125, 128) x min(75, 128) texels.
    std::vector<uint8_t> colours(9375 * 4, 0x7F);
    LogCapture log;
    texture->UpdateTile(0, 0, 3, colours.data(), 9374);
    EXPECT_EQ(1, log.Count("Not enough data passed for sparse texture tile upload"));
    const size_t before = LinesOf("UploadSparseTextureTile").size();
    texture->UpdateTile(0, 0, 3, colours.data(), 9375);
    texture->UpdateTileRaw(0, 0, 3, colours.data(), 9375 * 4);
    EXPECT_EQ(before + 2, LinesOf("UploadSparseTextureTile").size());
    texture->UpdateTileRaw(0, 0, 3, colours.data(), 9375 * 4 - 1);
    EXPECT_EQ(2, log.Count("Not enough data passed for sparse texture tile upload"));

    SparseTexture* compressed = NewObject<SparseTexture>();
    ASSERT_TRUE(compressed->Create(256, 256, kTexFormatDXT5, 1, 0));
    compressed->UpdateTile(0, 0, 0, nullptr, 0);
    EXPECT_EQ(1, log.Count("Can't upload color data into a compressed sparse texture"));
    const size_t unloads = LinesOf("UploadSparseTextureTile").size();
    compressed->UnloadTile(0, 0, 0);
    EXPECT_EQ(unloads + 1, LinesOf("UploadSparseTextureTile").size());

    Texture::ReloadAll(true, true, false);
    EXPECT_FALSE(texture->IsCreated()) << "a reload leaves sparse textures without their device texture";
}
} // namespace
