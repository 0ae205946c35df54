#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2DArray.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/Graphics/Texture/TextureCopy.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class TextureCopyTest : public TextureTest
{
};

TEST_F(TextureCopyTest, FullCopyChecksInOrderAndKeepsCpuDataInStep)
{
    Texture2D* a = MakeTexture(8, 8, kTexFormatRGBA32, true);
    Texture2D* b = NewObject<Texture2D>();
    ASSERT_TRUE(b->InitTexture(8, 8, kTexFormatRGBA32, kTexCreateMipmap, 1, -1, 0, 2));
    Texture2D* small = MakeTexture(4, 4, kTexFormatRGBA32, true);
    Texture2D* flat = MakeTexture(8, 8, kTexFormatRGBA32, false);
    LogCapture log;
    EXPECT_FALSE(CopyTextureFull(nullptr, b));
    EXPECT_FALSE(CopyTextureFull(a, small));
    EXPECT_FALSE(CopyTextureFull(a, flat));
    EXPECT_FALSE(CopyTextureFull(a, a));
    EXPECT_EQ(1, log.Count("Graphics.CopyTexture called with null source texture"));
    EXPECT_EQ(1, log.Count("mismatching texture sizes (src 8x8x1 dst 4x4x1)"));
    EXPECT_EQ(1, log.Count("mismatching mip counts (src 4 dst 1)"));
    EXPECT_EQ(1, log.Count("called with identical source and destination texture."));
    ASSERT_TRUE(CopyTextureFull(a, b));
    EXPECT_EQ(0, memcmp(a->GetTextureData()->GetData(), b->GetTextureData()->GetData(), a->GetTextureData()->GetDataSize()));
    EXPECT_EQ(1u, LinesOf("CopyTexture").size());
}

TEST_F(TextureCopyTest, SliceCopiesOneMipOfOneElement)
{
    Texture2DArray* src = NewObject<Texture2DArray>();
    Texture2DArray* dst = NewObject<Texture2DArray>();
    ASSERT_TRUE(src->InitTexture(4, 4, 3, kTexFormatR8, true));
    ASSERT_TRUE(dst->InitTexture(4, 4, 2, kTexFormatR8, true));
    for (uint64_t i = 0; i < src->GetDataSize(); ++i)
        src->GetPixelData()[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(CopyTextureSlice(src, 2, 1, dst, 0, 1));
    // Slice 2, mip 1 (after the 16-byte level 0) into slice 0, mip 1.
    EXPECT_EQ(0, memcmp(src->GetPixelData() + 2 * 21 + 16, dst->GetPixelData() + 16, 4));
    EXPECT_EQ(0xFF, dst->GetPixelData()[0]) << "mip 0 untouched";
    LogCapture log;
    EXPECT_FALSE(CopyTextureSlice(src, 3, 0, dst, 0, 0));
    EXPECT_FALSE(CopyTextureSlice(src, 0, 0, dst, 0, 3));
    EXPECT_FALSE(CopyTextureSlice(src, 0, 1, src, 0, 1));
    EXPECT_FALSE(CopyTextureSlice(src, 0, 0, dst, 0, 1));
    EXPECT_EQ(1, log.Count("invalid source element index (got 3, have 3 elements/layers)"));
    EXPECT_EQ(1, log.Count("invalid destination mip level (got 3, have 3 mips)"));
    EXPECT_EQ(1, log.Count("identical source and destination element (srcElement 0, srcMip 1, dstElement 0, dstMip 1)."));
    EXPECT_EQ(1, log.Count("mismatching sizes (src 4x4 dst 2x2)"));
    EXPECT_TRUE(CopyTextureSliceAllMips(src, 1, dst, 1));
    EXPECT_EQ(0, memcmp(src->GetPixelData() + 21, dst->GetPixelData() + 21, 21));
}

// An array or volume source is never converted (nothing would be rendered into the result); a render
// texture destination is refused before the null checks.
TEST_F(TextureCopyTest, ConversionRefusesArrayAndVolumeSources)
{
    GetGraphicsCaps().copyTextureSupport = 31;
    Texture3D* volume = NewObject<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    Texture3D* volumeDst = NewObject<Texture3D>();
    ASSERT_TRUE(volumeDst->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    Texture2DArray* array = NewObject<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    Texture2D* plane = MakeTexture(4, 4, kTexFormatRGBA32, false);
    RenderTexture* target = NewObject<RenderTexture>();
    LogCapture log;
    EXPECT_FALSE(ConvertTextureFull(volume, volumeDst));
    EXPECT_FALSE(ConvertTextureSlice(array, 1, plane, 0));
    EXPECT_EQ(2, log.Count("Graphics.ConvertTexture called with unsupported source and destination texture types"));
    EXPECT_FALSE(ConvertTextureFull(nullptr, target));
    EXPECT_EQ(1, log.Count("Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead."));
    EXPECT_FALSE(ConvertTextureFull(plane, volumeDst));
    EXPECT_EQ(1, log.Count("Graphics.ConvertTexture called with mismatched texture types (src=2 dst=3)"));
    GetGraphicsCaps().copyTextureSupport = 0;
    EXPECT_FALSE(ConvertTextureFull(plane, plane));
    EXPECT_EQ(1, log.Count("Graphics.ConvertTexture is not supported on the target device."));
}
} // namespace
