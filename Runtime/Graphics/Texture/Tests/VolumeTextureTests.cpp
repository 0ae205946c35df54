// Texture3D and Texture2DArray: storage creation, the stored forms and their checks, uploads on the
// recording device.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Graphics/Texture/CubemapArray.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2DArray.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class VolumeTextureTest : public TextureTest
{
};

TEST_F(VolumeTextureTest, Texture3DCreation)
{
    struct Row
    {
        int width, height, depth, format;
        bool mips;
        int npot;
        const char* error;
        int mipCount;
        uint64_t dataSize;
    } rows[] = {
        {16, 16, 16, kTexFormatRGBA32, true, 2, nullptr, 5, 4 * (4096 + 512 + 64 + 8 + 1)},
        {4, 4, 3, kTexFormatRGBA32, true, 2, nullptr, 3, 212},
        {0, 4, 4, kTexFormatRGBA32, false, 0, nullptr, 1, 64},
        {3, 4, 4, kTexFormatRGBA32, false, 0, "NPOT Texture3D is not supported (3x4x4)", 0, 0},
        {4, 4, 4, 40, false, 2, "Invalid texture format (40) for Texture3D", 0, 0},
        {4, 4, 4, kTexFormatDXT1, false, 2, "Texture3D does not support compressed formats (format 10)", 0, 0},
        {2049, 1, 1, kTexFormatR8, false, 2, "out of range width / height / depth (2049x1x1", 0, 0},
        {-1, 1, 1, kTexFormatR8, false, 2, "out of range width / height / depth (-1x1x1", 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << "x" << row.depth);
        GetGraphicsCaps().npotSupport = row.npot;
        Texture3D* texture = NewObject<Texture3D>();
        LogCapture log;
        EXPECT_EQ(row.error == nullptr, texture->InitTexture(row.width, row.height, row.depth, row.format, row.mips));
        if (row.error != nullptr)
        {
            EXPECT_EQ(1, log.Count(row.error)) << log.Messages();
            EXPECT_EQ(nullptr, texture->GetPixelData());
            continue;
        }
        EXPECT_EQ(row.mipCount, texture->CountMipmaps());
        EXPECT_EQ(row.dataSize, texture->GetDataSize());
        EXPECT_EQ(0xCD, texture->GetPixelData()[row.dataSize - 1]);
    }
}

// A request too large to allocate keeps the texture as it was: its sizes still describe its buffer.
TEST_F(VolumeTextureTest, TooLargeRequestsKeepTheOldSizes)
{
    Texture3D* volume = NewObject<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    LogCapture log;
    EXPECT_FALSE(volume->InitTexture(2048, 2048, 2048, kTexFormatRGBAFloat, false));
    EXPECT_EQ(1, log.Count("Texture3D (2048x2048x2048) is too large, currently up to 2GB is allowed"));
    EXPECT_EQ(4, volume->GetDataWidth());
    EXPECT_EQ(kTexFormatRGBA32, volume->GetFormat());
    EXPECT_EQ(256u, volume->GetDataSize());

    Texture2DArray* array = NewObject<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    EXPECT_FALSE(array->InitTexture(16384, 16384, 2048, kTexFormatRGBAFloat, false));
    EXPECT_EQ(1, log.Count("Texture2DArray is too large; only support up to 2GB sizes"));
    EXPECT_EQ(4, array->GetDataWidth());
    EXPECT_EQ(2, array->GetDataDepth());
    EXPECT_EQ(64u, array->GetSliceSize());
}

TEST_F(VolumeTextureTest, Texture2DArrayCreation)
{
    Texture2DArray* array = NewObject<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    EXPECT_EQ(3, array->CountMipmaps());
    EXPECT_EQ(84u, array->GetSliceSize());
    EXPECT_EQ(252u, array->GetDataSize());
    EXPECT_EQ(0xFF, array->GetPixelData()[251]);
    float x = 0, y = 0;
    array->GetTexelSize(x, y);
    EXPECT_EQ(0.25f, x);

    struct Row
    {
        int width, depth, format;
        uint32_t shaderCaps;
        const char* error;
    } rows[] = {
        {4, 1, 37, kShaderCaps2DArray, "Invalid texture format (37) for Texture2DArray"},
        {0, 1, 4, kShaderCaps2DArray, "Texture2DArray has out of range width (got 0 max supported 16384)"},
        {4, 0, 4, kShaderCaps2DArray, "Texture2DArray has out of range depth (got 0 max supported 2048)"},
        {0, 0, 37, 0, "Texture2DArray is not supported on this platform/GPU"},
    };
    for (const Row& row : rows)
    {
        GetGraphicsCaps().shaderCaps = row.shaderCaps;
        LogCapture log;
        EXPECT_FALSE(array->InitTexture(row.width, 4, row.depth, row.format, false));
        EXPECT_EQ(1, log.Count(row.error)) << log.Messages();
    }
}

TEST_F(VolumeTextureTest, StoredFormsRoundTripAndUpload)
{
    Texture3D* volume = NewObject<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRG16, true));
    for (uint64_t i = 0; i < volume->GetDataSize(); ++i)
        volume->GetPixelData()[i] = static_cast<uint8_t>(i * 3);
    const std::vector<uint8_t> volumeBytes(volume->GetPixelData(), volume->GetPixelData() + volume->GetDataSize());
    Texture3D* loadedVolume = RoundTripAs(volume);
    ASSERT_NE(nullptr, loadedVolume);
    EXPECT_EQ(3, loadedVolume->CountMipmaps());
    ASSERT_EQ(volumeBytes.size(), loadedVolume->GetDataSize());
    EXPECT_EQ(0, memcmp(volumeBytes.data(), loadedVolume->GetPixelData(), volumeBytes.size()));
    ASSERT_EQ(1u, LinesOf("UploadTexture3D").size());
    EXPECT_NE(std::string::npos, LinesOf("UploadTexture3D")[0].find("depth=4"));

    Texture2DArray* array = NewObject<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(8, 4, 3, kTexFormatRGBA32, true));
    array->SetIsReadable(false);
    Texture2DArray* loadedArray = RoundTripAs(array);
    ASSERT_NE(nullptr, loadedArray);
    const std::string block = LoggedBlock("UploadTexture2DArray", loadedArray->GetTextureID());
    EXPECT_EQ(0u, block.find("data=" + std::to_string(3 * (128 + 32 + 8 + 4)) + ":")) << block;
    EXPECT_NE(std::string::npos, LinesOf("UploadTexture2DArray").back().find("mipCount=4"));
    EXPECT_TRUE(loadedArray->IsDeviceTextureCreated());
    EXPECT_EQ(nullptr, loadedArray->GetPixelData()) << "an unreadable array lets its CPU copy go";
    Object::DeleteObject(loadedArray);
    EXPECT_EQ(1u, LinesOf("DeleteTexture").size());
}

TEST_F(VolumeTextureTest, FirstVolumeLayoutReadsTheMipFlag)
{
    Texture3D* volume = NewObject<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(8, 8, 8, kTexFormatR8, false));
    Texture3D* loaded = RoundTripAs(volume, [](TypeTreeDocument& document) {
        document.SetVersion("", 1);
        document.RetypePrimitive("m_MipCount", "bool");
        document.RenameField("m_MipCount", "m_MipMap");
        // The flag says mips, so the stored bytes must hold the 4 levels of 8x8x8.
        document.FindValue("m_MipMap")->bytes.assign(1, 1);
        SetStoredInt(document, "m_DataSize", 512 + 64 + 8 + 1);
        document.FindValue("image data/Array")->children.resize(512 + 64 + 8 + 1, {{0x11}, {}});
    });
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(4, loaded->CountMipmaps());
}

TEST_F(VolumeTextureTest, StoredDataThatBreaksTheLevelRulesIsRefused)
{
    struct Row
    {
        bool array;
        const char* field;
        int32_t value;
        const char* reason;
    } rows[] = {
        {false, "m_Width", 4096, "width, height or depth out of range"},
        {false, "m_Format", kTexFormatDXT5, "invalid volume texture format"},
        {false, "m_MipCount", 5, "mip count out of range"},
        {false, "m_DataSize", 1 << 30, "m_DataSize does not match the volume's levels"},
        {false, "m_Depth", 2, "m_DataSize does not match the volume's levels"},
        {true, "m_Depth", 3, "m_DataSize does not match the slices' levels"},
        {true, "m_Format", 39, "invalid texture format"},
        {true, "m_MipCount", 0, "mip count out of range"},
        {true, "m_DataSize", 8, "m_DataSize does not match the slices' levels"},
        {true, "m_Height", -2, "width, height or depth out of range"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << (row.array ? "array " : "volume ") << row.field);
        VolumeTextureBase* texture = nullptr;
        if (row.array)
        {
            Texture2DArray* array = NewObject<Texture2DArray>();
            ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
            texture = array;
        }
        else
        {
            Texture3D* volume = NewObject<Texture3D>();
            ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
            texture = volume;
        }
        LogCapture log;
        Object* loaded = RoundTrip(texture, [&row](TypeTreeDocument& document) { SetStoredInt(document, row.field, row.value); });
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(1, log.Count(row.reason)) << log.Messages();
        VolumeTextureBase* volume = dynamic_cast<VolumeTextureBase*>(loaded);
        ASSERT_NE(nullptr, volume);
        EXPECT_EQ(nullptr, volume->GetPixelData());
        EXPECT_FALSE(volume->IsDeviceTextureCreated());
        Object::DeleteObject(loaded);
    }
}

TEST_F(VolumeTextureTest, CubemapArrayCreationStorageAndUpload)
{
    CubemapArray* cubes = NewObject<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    EXPECT_EQ(84u, cubes->GetFaceSize());
    EXPECT_EQ(84u * 12, cubes->GetDataSize());
    EXPECT_EQ(12, cubes->GetImageCount());
    EXPECT_EQ(0xFF, cubes->GetPixelData()[84 * 12 - 1]);

    struct Row
    {
        int width, height, count, format;
        uint32_t shaderCaps;
        const char* error;
    } rows[] = {
        {4, 4, 1, 4, 0, "TextureCubeArray is not supported on this platform/GPU"},
        {4, 4, 1, 38, kShaderCapsCubeArray, "Invalid texture format (38) for TextureCubeArray"},
        {0, 4, 1, 4, kShaderCapsCubeArray, "TextureCubeArray has out of range width (got 0 max supported 16384)"},
        {4, 4, 342, 4, kShaderCapsCubeArray, "TextureCubeArray has out of range cubemap count (got 342 max supported 341)"},
        {16384, 16384, 341, 20, kShaderCapsCubeArray, "TextureCubeArray is too large; only support up to 2GB sizes"},
    };
    for (const Row& row : rows)
    {
        GetGraphicsCaps().shaderCaps = row.shaderCaps;
        LogCapture log;
        EXPECT_FALSE(cubes->InitTexture(row.width, row.height, row.count, row.format, false));
        EXPECT_EQ(1, log.Count(row.error)) << log.Messages();
        EXPECT_EQ(4, cubes->GetDataWidth()) << "a refused request keeps the old sizes";
        EXPECT_EQ(2, cubes->GetCubemapCount());
        EXPECT_EQ(84u * 12, cubes->GetDataSize());
    }
    GetGraphicsCaps().shaderCaps |= kShaderCapsCubeArray;

    for (uint64_t i = 0; i < cubes->GetDataSize(); ++i)
        cubes->GetPixelData()[i] = static_cast<uint8_t>(i * 11);
    const std::vector<uint8_t> pixels(cubes->GetPixelData(), cubes->GetPixelData() + cubes->GetDataSize());
    CubemapArray* loaded = RoundTripAs(cubes);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(BlockOf(pixels), LoggedBlock("UploadTextureCubeArray", loaded->GetTextureID()));
    EXPECT_NE(std::string::npos, LinesOf("UploadTextureCubeArray").back().find("mipCount=3"));

    LogCapture log;
    CubemapArray* broken = RoundTripAs(loaded, [](TypeTreeDocument& document) { SetStoredInt(document, "m_CubemapCount", 3); });
    ASSERT_NE(nullptr, broken);
    EXPECT_EQ(1, log.Count("m_DataSize does not match the faces' levels"));
    EXPECT_EQ(nullptr, broken->GetPixelData());
}
} // namespace
