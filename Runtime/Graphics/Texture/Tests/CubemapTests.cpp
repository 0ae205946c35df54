#include <gtest/gtest.h>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class CubemapTest : public TextureTest
{
  protected:
    Cubemap* MakeCube(int size, int format, bool mips)
    {
        Cubemap* cube = NewObject<Cubemap>();
        EXPECT_TRUE(cube->InitTexture(size, size, format, mips ? kTexCreateMipmap : 0, 1, -1, 0, 4));
        TextureData* data = cube->GetTextureData();
        for (uint64_t i = 0; i < data->GetDataSize(); ++i)
            data->GetData()[i] = static_cast<uint8_t>(i * 5 + 1);
        return cube;
    }
};

TEST_F(CubemapTest, CreationNeedsSquareFacesAndTheDevicesSizeSupport)
{
    struct Row
    {
        int width, height, mipCount, npot;
        const char* error;
    } rows[] = {
        {64, 32, -1, 2, "Cubemap faces must be square"},
        {48, 48, -1, 1, nullptr}, // automatic mips count as one level for the size check
        {48, 48, 3, 1, "NPOT Cubemaps are not supported"},
        {48, 48, 1, 0, "NPOT Cubemaps are not supported"},
        {16, 16, 5, 0, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " mips " << row.mipCount);
        GetGraphicsCaps().npotSupport = row.npot;
        Cubemap* cube = NewObject<Cubemap>();
        LogCapture log;
        EXPECT_EQ(row.error == nullptr,
                  cube->InitTexture(row.width, row.height, kTexFormatRGBA32, kTexCreateMipmap, 1, row.mipCount, 0, 4));
        if (row.error != nullptr)
            EXPECT_EQ(1, log.Count(row.error));
        else
        {
            EXPECT_EQ(6, cube->GetTextureData()->GetImageCount());
            EXPECT_EQ(6, cube->GetDataDepth());
            EXPECT_EQ(kTexDimCube, cube->GetDimension());
        }
    }
}

// The store keeps face after face; the device gets level after level with six faces each, and the wrap
// modes become clamp.
TEST_F(CubemapTest, UploadSendsLevelsFaceByFaceAndClamps)
{
    Cubemap* cube = MakeCube(4, kTexFormatRGBA32, true);
    cube->GetSettingsForWrite().m_WrapU = kTexWrapMirror;
    const TextureData* data = cube->GetTextureData();
    std::vector<uint8_t> expected;
    for (int level = 0; level < 3; ++level)
        for (int face = 0; face < 6; ++face)
        {
            const uint8_t* start = data->GetData() + face * data->GetImageSize() +
                                   TextureSizes::LevelsSize(4, 4, kTexFormatRGBA32, level);
            expected.insert(expected.end(), start, start + TextureSizes::LevelSizeAt(4, 4, kTexFormatRGBA32, level));
        }
    cube->UploadTexture();
    const GfxRecordingTexture* uploaded = Recording().FindTexture(cube->GetTextureID());
    ASSERT_NE(nullptr, uploaded);
    EXPECT_EQ(expected.size(), uploaded->size);
    EXPECT_EQ(GfxHashBytes(expected.data(), expected.size()), uploaded->hash);
    ASSERT_EQ(1u, LinesOf("UploadTexture2D").size());
    EXPECT_NE(std::string::npos, LinesOf("UploadTexture2D")[0].find("dimension=4"));
    EXPECT_EQ(kTexWrapClamp, cube->GetSettings().m_WrapU);
    EXPECT_EQ(kTexWrapClamp, cube->GetSettings().m_WrapW);
    EXPECT_EQ(cube, Texture::FindTextureByID(cube->GetTextureID()));
}

TEST_F(CubemapTest, StoredFormKeepsFacesAndSourceTextures)
{
    Cubemap* cube = MakeCube(8, kTexFormatRGB24, false);
    Texture2D* face = MakeTexture(8, 8, kTexFormatRGB24, false);
    cube->GetSourceTextures()[2] = PPtr<Texture2D>(face);
    cube->SetIsReadable(false);
    const std::vector<uint8_t> pixels(cube->GetTextureData()->GetData(),
                                      cube->GetTextureData()->GetData() + cube->GetTextureData()->GetDataSize());
    Cubemap* loaded = RoundTripAs(cube);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(6u, loaded->GetSourceTextures().size());
    EXPECT_EQ(6, loaded->GetImageCount());
    // Not readable: the CPU copy went with the upload.
    EXPECT_EQ(nullptr, loaded->GetTextureData());
    const GfxRecordingTexture* uploaded = Recording().FindTexture(loaded->GetTextureID());
    ASSERT_NE(nullptr, uploaded);
    EXPECT_EQ(pixels.size(), uploaded->size); // one level: face order equals level order
    EXPECT_EQ(GfxHashBytes(pixels.data(), pixels.size()), uploaded->hash);
}

TEST_F(CubemapTest, MissingFaceBytesAreNotUploaded)
{
    Cubemap* cube = MakeCube(4, kTexFormatRGBA32, false);
    LogCapture log;
    Cubemap* loaded = RoundTripAs(cube, [](TypeTreeDocument& document) {
        SetStoredInt(document, "m_ImageCount", 1);
        document.FindValue("image data/Array")->children.resize(64);
    });
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(1, log.Count("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"));
    EXPECT_EQ(1, log.Count("do not hold six faces"));
    EXPECT_EQ(nullptr, Recording().FindTexture(loaded->GetTextureID()));
}
} // namespace
