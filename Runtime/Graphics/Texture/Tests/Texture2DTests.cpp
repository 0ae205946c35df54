#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class Texture2DTest : public TextureTest
{
};

TEST_F(Texture2DTest, InitTextureValidatesAndSizesTheStore)
{
    struct Row
    {
        int width, height, format, flags, mipCount;
        bool ok;
        const char* error;
        int mips;
        int64_t imageSize;
    } rows[] = {
        {64, 64, kTexFormatRGBA32, kTexCreateMipmap, 20, true, nullptr, 1, 64 * 64 * 4},
        {64, 64, kTexFormatRGBA32, kTexCreateMipmap, 3, true, nullptr, 3, 64 * 64 * 4 + 32 * 32 * 4 + 16 * 16 * 4},
        {64, 64, kTexFormatRGBA32, kTexCreateMipmap, -1, true, nullptr, 7, 21844},
        {30, 30, kTexFormatDXT1, 0, -1, true, nullptr, 1, 8 * 8 * 8},
        {16385, 4, kTexFormatRGBA32, 0, 1, false, kTextureOutOfRangeSize, 0, 0},
        {-1, 4, kTexFormatRGBA32, 0, 1, false, kTextureOutOfRangeSize, 0, 0},
        {4, 4, 39, 0, 1, false, kTextureFormatInvalid, 0, 0},
        {4, 4, 0, 0, 1, false, kTextureFormatInvalid, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " format " << row.format);
        Texture2D* texture = NewObject<Texture2D>();
        LogCapture log;
        EXPECT_EQ(row.ok, texture->InitTexture(row.width, row.height, row.format, row.flags, 1, row.mipCount, 0, 2));
        if (!row.ok)
        {
            EXPECT_EQ(1, log.Count(row.error));
            EXPECT_EQ(nullptr, texture->GetTextureData());
            continue;
        }
        EXPECT_EQ(row.mips, texture->CountMipmaps());
        ASSERT_NE(nullptr, texture->GetTextureData());
        EXPECT_EQ(static_cast<uint64_t>(row.imageSize), texture->GetTextureData()->GetImageSize());
        EXPECT_EQ(static_cast<uint64_t>(row.imageSize), texture->GetTextureData()->GetDataSize());
        EXPECT_EQ(0xCD, texture->GetTextureData()->GetData()[0]);
    }
}

TEST_F(Texture2DTest, UnsupportedHalfFormatIsRefused)
{
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] = false;
    Texture2D* texture = NewObject<Texture2D>();
    LogCapture log;
    EXPECT_FALSE(texture->InitTexture(4, 4, kTexFormatRGBAHalf, 0, 1, 1, 0, 2));
    EXPECT_EQ(1, log.Count("TextureFormat 17 is not supported on this platform"));
}

TEST_F(Texture2DTest, FailedReinitialisationKeepsTheTexture)
{
    Texture2D* texture = MakeTexture(8, 8, kTexFormatRGBA32, false);
    LogCapture log;
    EXPECT_FALSE(texture->InitTexture(20000, 8, kTexFormatRGBA32, 0, 1, 1, 0, 2));
    EXPECT_EQ(8, texture->GetDataWidth());
    ASSERT_NE(nullptr, texture->GetTextureData());
    EXPECT_EQ(256u, texture->GetTextureData()->GetDataSize());
}

TEST_F(Texture2DTest, UploadSendsTheWholeChainAndRegistersTheTexture)
{
    Texture2D* texture = MakeTexture(16, 8, kTexFormatRGBA32, true);
    texture->SetName("Brick");
    texture->UploadTexture();
    const GfxRecordingTexture* uploaded = Recording().FindTexture(texture->GetTextureID());
    ASSERT_NE(nullptr, uploaded);
    EXPECT_EQ(16u, uploaded->width);
    EXPECT_EQ(8u, uploaded->height);
    EXPECT_EQ(5u, uploaded->mipCount);
    EXPECT_EQ(static_cast<uint32_t>(TextureSizes::LevelsSize(16, 8, kTexFormatRGBA32, 5)), uploaded->size);
    EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    EXPECT_EQ(1u, LinesOf("SetTextureParams").size());
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_NE(nullptr, texture->GetTextureData()) << "a readable texture keeps its CPU copy";

    texture->SetIsReadable(false);
    texture->UploadTexture();
    EXPECT_EQ(nullptr, texture->GetTextureData()) << "an unreadable one lets it go";

    const TextureID id = texture->GetTextureID();
    Object::DeleteObject(texture);
    EXPECT_EQ(nullptr, Texture::FindTextureByID(id));
    EXPECT_EQ(1u, LinesOf("DeleteTexture").size());
}

TEST_F(Texture2DTest, SamplerSettersApplyOnlyOnChange)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
    texture->SetWrapModeU(kTexWrapMirror);
    const size_t before = LinesOf("SetTextureParams").size();
    texture->SetWrapMode(kTexWrapMirror); // V and W change
    EXPECT_EQ(before + 1, LinesOf("SetTextureParams").size());
    texture->SetWrapMode(kTexWrapMirror);
    texture->SetFilterMode(texture->GetSettings().m_FilterMode);
    EXPECT_EQ(before + 1, LinesOf("SetTextureParams").size());
}

TEST_F(Texture2DTest, StoredFormRoundTripsPixelsAndSettings)
{
    Texture2D* texture = MakeTexture(8, 4, kTexFormatRGB565, true);
    texture->GetSettingsForWrite().m_WrapV = kTexWrapClamp;
    texture->GetSettingsForWrite().m_Aniso = 3;
    std::vector<uint8_t> pixels(texture->GetTextureData()->GetData(),
                                texture->GetTextureData()->GetData() + texture->GetTextureData()->GetDataSize());
    Texture2D* loaded = RoundTripAs(texture);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(8, loaded->GetDataWidth());
    EXPECT_EQ(4, loaded->GetDataHeight());
    EXPECT_EQ(4, loaded->CountMipmaps());
    EXPECT_EQ(kTexFormatRGB565, loaded->GetTextureFormat());
    EXPECT_EQ(kTexWrapClamp, loaded->GetSettings().m_WrapV);
    EXPECT_EQ(3, loaded->GetSettings().m_Aniso);
    // Loading awakes the texture: a readable one keeps its pixels after the upload.
    ASSERT_NE(nullptr, loaded->GetTextureData());
    EXPECT_EQ(pixels, std::vector<uint8_t>(loaded->GetTextureData()->GetData(),
                                           loaded->GetTextureData()->GetData() + loaded->GetTextureData()->GetDataSize()));
    EXPECT_TRUE(loaded->IsUploaded());
}

TEST_F(Texture2DTest, OtherByteOrderSwapsSixteenBitPixels)
{
    Texture2D* texture = MakeTexture(2, 2, kTexFormatRGB565, false);
    const std::vector<uint8_t> pixels(texture->GetTextureData()->GetData(), texture->GetTextureData()->GetData() + 8);
    const std::string path = m_Folder + "/bigendian.assets";
    SerializedFileWriteOptions options;
    options.bigEndian = true;
    SerializedFileWriter writer(m_Session, path.c_str(), options);
    writer.AddObject(*texture, 1);
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    Object::DeleteObject(texture);
    Texture2D* loaded = dynamic_cast<Texture2D*>(Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), 1)));
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetTextureData());
    EXPECT_EQ(pixels, std::vector<uint8_t>(loaded->GetTextureData()->GetData(), loaded->GetTextureData()->GetData() + 8));
}

TEST_F(Texture2DTest, FirstLayoutReadsMipFlagAndSingleWrapMode)
{
    Texture2D* texture = MakeTexture(256, 128, kTexFormatAlpha8, true);
    Texture2D* loaded = RoundTripAs(texture, [](TypeTreeDocument& document) {
        document.SetVersion("", 1);
        document.RetypePrimitive("m_MipCount", "bool");
        document.RenameField("m_MipCount", "m_MipMap");
        document.SetVersion("m_TextureSettings", 1);
        document.RemoveField("m_TextureSettings/m_WrapV");
        document.RemoveField("m_TextureSettings/m_WrapW");
        document.RenameField("m_TextureSettings/m_WrapU", "m_WrapMode");
        SetStoredInt(document, "m_TextureSettings/m_WrapMode", kTexWrapClamp);
    });
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(9, loaded->CountMipmaps());
    EXPECT_EQ(kTexWrapClamp, loaded->GetSettings().m_WrapU);
    EXPECT_EQ(kTexWrapClamp, loaded->GetSettings().m_WrapV);
    EXPECT_EQ(kTexWrapClamp, loaded->GetSettings().m_WrapW);
}

// Stored values that break the level-size rules leave the texture empty, with a message, before
// anything is allocated or uploaded.
TEST_F(Texture2DTest, StoredDataThatBreaksTheLevelRulesIsRefused)
{
    struct Row
    {
        const char* field;
        int32_t value;
        const char* reason;
    } rows[] = {
        {"m_Width", 100000, "width or height out of range"},
        {"m_Height", -4, "width or height out of range"},
        {"m_TextureFormat", 38, "invalid texture format"},
        {"m_MipCount", 9, "mip count out of range"},
        {"m_MipCount", 0, "mip count out of range"},
        {"m_CompleteImageSize", 16, "image size does not match the mip chain"},
        {"m_ImageCount", 2, "image data length does not match image size and count"},
        {"m_ImageCount", -1, "image count out of range"},
        {"m_Width", 4, "image size does not match the mip chain"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.field);
        Texture2D* texture = MakeTexture(8, 8, kTexFormatRGBA32, true);
        LogCapture log;
        Texture2D* loaded = RoundTripAs(texture, [&row](TypeTreeDocument& document) {
            SetStoredInt(document, row.field, row.value);
        });
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(1, log.Count(row.reason)) << log.Messages();
        EXPECT_EQ(0, loaded->GetDataWidth());
        EXPECT_EQ(nullptr, loaded->GetTextureData());
        EXPECT_FALSE(loaded->IsUploaded());
        Object::DeleteObject(loaded);
    }
}

TEST_F(Texture2DTest, EmptyPixelsUploadTheSubstituteNeverUninitialisedBytes)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
    LogCapture log;
    Texture2D* loaded = RoundTripAs(texture, [](TypeTreeDocument& document) {
        document.FindValue("image data/Array")->children.clear();
    });
    ASSERT_NE(nullptr, loaded);
    const GfxRecordingTexture* uploaded = Recording().FindTexture(loaded->GetTextureID());
    ASSERT_NE(nullptr, uploaded);
    EXPECT_EQ(1u, uploaded->width);
    EXPECT_EQ(4u, uploaded->size);
    EXPECT_EQ(1, log.Count("a 1x1 substitute is uploaded")) << log.Messages();
}

TEST_F(Texture2DTest, CopyOnWriteKeepsSharedPixelsIntact)
{
    Texture2D* a = MakeTexture(4, 4, kTexFormatAlpha8, false);
    Texture2D* b = NewObject<Texture2D>();
    b->ShareTextureData(a->GetTextureData());
    EXPECT_EQ(2, a->GetTextureData()->GetRefCount());
    b->UnshareTextureData();
    b->GetTextureData()->GetData()[0] = 0x42;
    EXPECT_NE(0x42, a->GetTextureData()->GetData()[0]);
    EXPECT_EQ(1, a->GetTextureData()->GetRefCount());
}

TEST_F(Texture2DTest, MasterLimitReuploadsLiveTextures)
{
    Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, true);
    texture->UploadTexture();
    Texture::SetMasterTextureLimit(1);
    EXPECT_EQ(32u, Recording().FindTexture(texture->GetTextureID())->width);
    Texture::SetMasterTextureLimit(0);
    EXPECT_EQ(64u, Recording().FindTexture(texture->GetTextureID())->width);
}

TEST_F(Texture2DTest, AnisotropicModesSetTheUserLimits)
{
    Texture::SetAnisotropicFiltering(kAnisoDisable);
    EXPECT_EQ(1, GetUserMaxAniso());
    Texture::SetAnisotropicFiltering(kAnisoForceEnable);
    EXPECT_EQ(9, GetUserMinAniso());
    EXPECT_EQ(16, GetUserMaxAniso());
    Texture::SetGlobalAnisotropicFilteringLimits(2, 8);
    EXPECT_EQ(2, GetUserMinAniso());
    EXPECT_EQ(8, GetUserMaxAniso());
    Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
    EXPECT_EQ(9, GetUserMinAniso());
    Texture::SetAnisotropicFiltering(kAnisoEnable);
    EXPECT_EQ(1, GetUserMinAniso());
    EXPECT_EQ(16, GetUserMaxAniso());
}
} // namespace

namespace
{
// Levels 1 and up are averages of level 0; a chain shorter than the full one is rebuilt without touching
// bytes past it.
TEST_F(Texture2DTest, RebuildMipMapAveragesLevelZero)
{
    Texture2D* texture = NewObject<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, kTexCreateMipmap, 1, -1, 0, 2));
    uint8_t* pixels = texture->GetTextureData()->GetData();
    const uint8_t level0[16] = {0, 100, 200, 255, 100, 100, 0, 255, 200, 0, 100, 255, 100, 200, 100, 255};
    memcpy(pixels, level0, 16);
    texture->RebuildMipMap();
    EXPECT_EQ(100, pixels[16]);
    EXPECT_EQ(100, pixels[17]);
    EXPECT_EQ(100, pixels[18]);
    EXPECT_EQ(255, pixels[19]);

    Texture2D* partial = NewObject<Texture2D>();
    ASSERT_TRUE(partial->InitTexture(8, 8, kTexFormatRGBA32, kTexCreateMipmap, 1, 2, 0, 2));
    ASSERT_EQ(2, partial->CountMipmaps());
    ASSERT_EQ(256u + 64u, partial->GetTextureData()->GetDataSize());
    memset(partial->GetTextureData()->GetData(), 40, 256);
    partial->RebuildMipMap();
    EXPECT_EQ(40, partial->GetTextureData()->GetData()[256 + 63]);

    Texture2D* compressed = NewObject<Texture2D>();
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatDXT1, kTexCreateMipmap, 1, -1, 0, 2));
    LogCapture log;
    compressed->RebuildMipMap();
    EXPECT_EQ(1, log.Count(kTextureRebuildCompressedMips));
}
} // namespace
