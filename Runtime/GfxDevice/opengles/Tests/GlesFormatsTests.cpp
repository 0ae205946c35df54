#include <gtest/gtest.h>
#include "Runtime/GfxDevice/opengles/GlesFormats.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
GlesTranslationTables Build(const GlesFormatCaps& caps, GLContextLevel level)
{
    GlesTranslationTables tables;
    tables.Build(caps, level);
    return tables;
}

GlesFormatCaps FullCaps()
{
    GlesFormatCaps caps;
    caps.sRGBReadWrite = caps.textureStorage = caps.textureSwizzle = caps.depth24 = caps.packedDepthStencil =
        true;
    caps.msaaResolve = caps.debugKHR = true;
    return caps;
}

// Compressed rows against the names of the GL headers.
TEST(GlesFormats, CompressedRowsMatchTheHeaderNames)
{
    const GlesTranslationTables tables = Build(FullCaps(), kGLLevelES30);
    struct Case
    {
        int format;
        GLenum internalFormat;
    };
    const Case cases[] = {
        {93, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT},
        {98, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
        {99, GL_COMPRESSED_RED_RGTC1_EXT},
        {102, GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT},
        {103, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT},
        {106, GL_COMPRESSED_RGBA_BPTC_UNORM_EXT},
        {107, GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT},
        {114, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
        {117, GL_COMPRESSED_RGB8_ETC2},
        {120, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2},
        {127, GL_COMPRESSED_SIGNED_RG11_EAC},
        {128, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4},
        {131, GL_COMPRESSED_RGBA_ASTC_5x5},
        {134, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8},
        {137, GL_COMPRESSED_RGBA_ASTC_10x10},
        {139, GL_COMPRESSED_RGBA_ASTC_12x12},
    };
    for (const Case& c : cases)
    {
        const GlesFormatDesc& desc = tables.GetFormatDesc(c.format);
        EXPECT_EQ(c.internalFormat, desc.internalFormat) << c.format;
        EXPECT_EQ(0u, desc.externalFormat) << c.format;
        EXPECT_EQ(kGlesFormatImmutable, desc.flags) << c.format;
    }
    for (int empty : {0, 58, 78, 83, 140, 145, -1, 146})
        EXPECT_EQ(0u, tables.GetFormatDesc(empty).internalFormat) << empty;
}

TEST(GlesFormats, VariableRowsFollowLevelAndCapabilities)
{
    GlesFormatCaps es2 = {};
    es2.sRGBReadWrite = true;
    const GlesTranslationTables plainEs2 = Build(es2, kGLLevelES20);
    EXPECT_EQ(0x8C42u, plainEs2.GetFormatDesc(4).internalFormat); // GL_SRGB_ALPHA
    EXPECT_EQ(0x8C42u, plainEs2.GetFormatDesc(4).externalFormat);
    EXPECT_EQ(0u, plainEs2.GetFormatDesc(4).flags);
    es2.sRGBReadWrite = false;
    EXPECT_EQ(static_cast<GLenum>(GL_RGBA), Build(es2, kGLLevelES20).GetFormatDesc(4).externalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_ETC1_RGB8_OES), plainEs2.GetFormatDesc(117).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_HALF_FLOAT_OES), plainEs2.GetFormatDesc(48).type);
    EXPECT_EQ(static_cast<GLenum>(GL_HALF_FLOAT_OES), plainEs2.GetVertexFormat(1).type);
    EXPECT_EQ(static_cast<GLenum>(GL_DEPTH_COMPONENT16), plainEs2.GetFormatDesc(89).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER), plainEs2.GetFramebufferTarget(1));
    EXPECT_EQ(static_cast<GLenum>(GL_BUFFER_OBJECT_EXT), plainEs2.GetLabelIdentifier(kGlesObjectBuffer));

    GlesFormatCaps storageNoSwizzle = FullCaps();
    storageNoSwizzle.textureSwizzle = false;
    const GlesTranslationTables noSwizzle = Build(storageNoSwizzle, kGLLevelES30);
    EXPECT_EQ(static_cast<GLenum>(GL_ALPHA), noSwizzle.GetFormatDesc(61).internalFormat);
    EXPECT_EQ(0u, noSwizzle.GetFormatDesc(61).flags);
    EXPECT_EQ(static_cast<GLenum>(GL_BGRA8_EXT), noSwizzle.GetFormatDesc(66).internalFormat);

    GlesFormatCaps vivante = FullCaps();
    vivante.vivanteWorkarounds = true;
    const GlesTranslationTables vivanteTables = Build(vivante, kGLLevelES30);
    for (int row = 93; row <= 98; ++row)
        EXPECT_EQ(0u, vivanteTables.GetFormatDesc(row).flags) << row;
    EXPECT_EQ(kGlesFormatImmutable, vivanteTables.GetFormatDesc(99).flags);

    const GlesTranslationTables full = Build(FullCaps(), kGLLevelES30);
    EXPECT_EQ(static_cast<GLenum>(GL_HALF_FLOAT), full.GetVertexFormat(1).type);
    EXPECT_EQ(static_cast<GLenum>(GL_R8), full.GetFormatDesc(61).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_DEPTH24_STENCIL8), full.GetFormatDesc(89).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_INT_24_8), full.GetFormatDesc(89).type);
    EXPECT_EQ(static_cast<GLenum>(GL_READ_FRAMEBUFFER), full.GetFramebufferTarget(1));
    EXPECT_EQ(static_cast<GLenum>(GL_BUFFER), full.GetLabelIdentifier(kGlesObjectBuffer));
    EXPECT_EQ(2u, full.GetVertexFormat(2).flags);
    EXPECT_EQ(1u, full.GetVertexFormat(12).flags);
    EXPECT_EQ(0u, full.GetVertexFormat(13).type);
}

TEST(GlesFormats, TargetsDimensionsAndSamplerTypes)
{
    const GlesTranslationTables tables = Build(FullCaps(), kGLLevelES31);
    for (int dimension = 2; dimension <= 7; ++dimension)
    {
        EXPECT_EQ(1, tables.GetTargetCount(dimension));
        EXPECT_EQ(dimension, tables.GetDimensionFromTarget(tables.GetTarget(dimension, 0)));
    }
    EXPECT_EQ(2, tables.GetDimensionFromTarget(GL_TEXTURE_2D_MULTISAMPLE));
    EXPECT_EQ(-1, tables.GetDimensionFromTarget(GL_RENDERBUFFER));
    EXPECT_EQ(0u, tables.GetTarget(2, 1));
    EXPECT_EQ(4, tables.GetDimensionFromSamplerType(GL_SAMPLER_CUBE_SHADOW));
    EXPECT_EQ(6, tables.GetDimensionFromSamplerType(GL_SAMPLER_CUBE_MAP_ARRAY));
    EXPECT_EQ(7, tables.GetDimensionFromSamplerType(GL_UNSIGNED_INT_SAMPLER_BUFFER));
    EXPECT_EQ(-1, tables.GetDimensionFromSamplerType(GL_FLOAT_VEC4));
    EXPECT_TRUE(GlesTranslationTables::IsMultisampleSamplerType(GL_SAMPLER_2D_MULTISAMPLE));
}

TEST(GlesFormats, InternalFormatsMapBackToGraphicsFormats)
{
    struct Case
    {
        GLenum internalFormat;
        int format;
    };
    const Case cases[] = {
        {GL_SRGB8_ALPHA8, 4},
        {GL_RGBA16F, 48},
        {GL_DEPTH24_STENCIL8, 89},
        {GL_ETC1_RGB8_OES, 119},
        {GL_COMPRESSED_RGB8_ETC2, 119},
        {GL_COMPRESSED_RGBA_ASTC_12x12, 139},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 94},
        // Formats without a row of their own, and unknown values, give RGBA8.
        {GL_COMPRESSED_SRGB8_ETC2, 8},
        {GL_COMPRESSED_SIGNED_RED_RGTC1_EXT, 8},
        {GL_RGBA8, 8},
        {0x1234, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format, GLFormatToGraphicsFormat(c.internalFormat)) << std::hex << c.internalFormat;
}

// The device's own tables follow what its context offers at the pinned level.
TEST(GlesContext, DeviceTablesFollowTheContextLevel)
{
    GfxDeviceGLES& device = GetGlesTestDevice();
    const bool es2 = GetGlesTestLevel() == kGLLevelES20;
    const GlesTranslationTables& tables = device.GetTranslationTables();
    EXPECT_EQ(static_cast<GLenum>(es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT), tables.GetVertexFormat(1).type);
    EXPECT_EQ(static_cast<GLenum>(es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2),
              tables.GetFormatDesc(117).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_DEPTH24_STENCIL8), tables.GetFormatDesc(89).internalFormat);
}
} // namespace
