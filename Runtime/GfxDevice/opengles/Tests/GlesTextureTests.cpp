#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
constexpr TextureID kTexture = 956901;
constexpr uint32_t kFormatRGBA8 = 8;

class GlesTextureTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    void SetUp() override
    {
        if (GetGlesTestLevel() == kGLLevelES20 || IsDesktopGLLevel(GetGlesTestLevel()))
            GTEST_SKIP() << "the shader is written for OpenGL ES 3";
    }
    void TearDown() override { device.DeleteTexture(kTexture); }

    // A full-screen quad sampling the texture on unit 0.
    std::vector<uint8_t> DrawTextured(TextureID texture,
                                      const std::string& shader = ReadGlesTestShader("Textured300es.glsl"))
    {
        GlslProgramGLES program(device.GetApi());
        EXPECT_TRUE(program.Create(shader.c_str(), "Textured"));
        EXPECT_EQ(0x9u, program.GetChannelMask());
        const float vertices[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1,
                                  1,  -1, 1, 0, 1, 1,  1, 1, -1, 1, 0, 1};
        GfxBufferDesc desc;
        desc.size = sizeof(vertices);
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* buffer = device.CreateBuffer(desc, vertices, 0);
        GlesVertexDeclaration declaration;
        declaration.channels[0].dimension = 2;
        declaration.channels[3].dimension = 2;
        declaration.channels[3].offset = 8;
        GfxVertexStream stream;
        stream.buffer = buffer;
        stream.stride = 16;
        GfxDrawRange range;
        range.vertexCount = 6;
        const GfxTextureBinding binding{0, 0, 0, static_cast<int32_t>(texture)};

        device.BeginFrame();
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        device.SetProgram(&program);
        device.SetTextures(1, 1, &binding);
        device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, &declaration, 0x9);
        device.SetProgram(nullptr);
        device.EndFrame();
        device.DeleteBuffer(buffer);
        return ReadBackBuffer(device);
    }
};

uint32_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kGlesTestSize + x) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A 2×2 texture with point sampling covers the four quadrants, one texel each (rows bottom-up).
TEST_F(GlesTextureTest, UploadedTexelsAreSampledIntoTheirQuadrants)
{
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    device.UploadTexture2D(kTexture, 2, texels, sizeof(texels), 2, 2, kFormatRGBA8, 1, 0, 0);
    const GlesTextureRecord* record = device.GetTextureRecord(kTexture);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_2D), record->target);
    GlesSamplingState point;
    point.filter = 0;
    point.wrapU = point.wrapV = 1;
    ASSERT_TRUE(device.SetTextureSampling(kTexture, point));

    const std::vector<uint8_t> pixels = DrawTextured(kTexture);
    std::map<uint32_t, int> counts;
    for (int y = 0; y < kGlesTestSize; ++y)
        for (int x = 0; x < kGlesTestSize; ++x)
            ++counts[PixelAt(pixels, x, y)];
    EXPECT_EQ(1024, counts[0xFF0000FFu]);
    EXPECT_EQ(1024, counts[0x00FF00FFu]);
    EXPECT_EQ(1024, counts[0x0000FFFFu]);
    EXPECT_EQ(1024, counts[0xFFFFFFFFu]);
    EXPECT_EQ(0xFF0000FFu, PixelAt(pixels, 0, 0));
    EXPECT_EQ(0x00FF00FFu, PixelAt(pixels, 63, 0));
    EXPECT_EQ(0x0000FFFFu, PixelAt(pixels, 0, 63));
}

// A linear sampler object overrides the texture's point sampling: with clamping, only pixels whose
// coordinate lies before the first texel centre (16 of 64 per axis) keep a texel's exact colour.
TEST_F(GlesTextureTest, SamplerObjectOverridesTheTexturesOwnSampling)
{
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    device.UploadTexture2D(kTexture, 2, texels, sizeof(texels), 2, 2, kFormatRGBA8, 1, 0, 0);
    GlesSamplingState point;
    point.filter = 0;
    ASSERT_TRUE(device.SetTextureSampling(kTexture, point));
    GlesSamplingState linear;
    linear.wrapU = linear.wrapV = linear.wrapW = 1;
    ASSERT_TRUE(device.SetTextureSampler(0, &linear));
    std::vector<uint8_t> pixels = DrawTextured(kTexture);
    EXPECT_EQ(256, CountGlesPixels(pixels, {255, 0, 0, 255}));
    EXPECT_EQ(256, CountGlesPixels(pixels, {255, 255, 255, 255}));

    // Anisotropic states have no sampler object: the texture's point sampling shows again.
    GlesSamplingState anisotropic = linear;
    anisotropic.anisotropy = 4;
    EXPECT_EQ(kGlesSamplerKeyCount, GetGlesSamplerKey(anisotropic));
    ASSERT_TRUE(device.SetTextureSampler(0, &anisotropic));
    pixels = DrawTextured(kTexture);
    EXPECT_EQ(1024, CountGlesPixels(pixels, {255, 0, 0, 255}));
    EXPECT_TRUE(device.SetTextureSampler(0, nullptr));
    EXPECT_FALSE(device.SetTextureSampler(-1, &linear));
    // A state reset unbinds sampler objects.
    ASSERT_TRUE(device.SetTextureSampler(0, &linear));
    device.InvalidateState();
    EXPECT_EQ(1024, CountGlesPixels(DrawTextured(kTexture), {255, 0, 0, 255}));
    // Keys are distinct per state.
    GlesSamplingState mirrored = linear;
    mirrored.wrapW = 2;
    EXPECT_NE(GetGlesSamplerKey(linear), GetGlesSamplerKey(mirrored));
    EXPECT_LT(GetGlesSamplerKey(mirrored), kGlesSamplerKeyCount);
}

// A 2x2x2 texture sampled at depth 0.75 with point sampling: the second slice's texels fill the quadrants.
TEST_F(GlesTextureTest, VolumeTextureSlicesAreSampledByDepth)
{
    const std::string shader = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
void main() { uv = in_TEXCOORD0; gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump sampler3D _Volume;
in highp vec2 uv;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = texture(_Volume, vec3(uv, 0.75)); }
#endif
)";
    const uint8_t texels[] = {
        0,   0, 0, 255, 0, 0,   0, 255, 0, 0, 0,   255, 0,   0,   0,   255, // slice 0: black
        255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    {
        LogCapture capture;
        device.UploadTexture3D(kTexture, texels, sizeof(texels) - 1, 2, 2, 2, kFormatRGBA8, 1, 0);
        EXPECT_EQ(nullptr, device.GetTextureRecord(kTexture));
        EXPECT_TRUE(capture.Has("shorter than its 32-byte mip chain", kLogModeError));
    }
    device.UploadTexture3D(kTexture, texels, sizeof(texels), 2, 2, 2, kFormatRGBA8, 1, 0);
    const GlesTextureRecord* record = device.GetTextureRecord(kTexture);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_3D), record->target);
    EXPECT_EQ(2, record->depth);
    GlesSamplingState point;
    point.filter = 0;
    point.wrapU = point.wrapV = point.wrapW = 1;
    ASSERT_TRUE(device.SetTextureSampling(kTexture, point));
    const std::vector<uint8_t> pixels = DrawTextured(kTexture, shader);
    EXPECT_EQ(0xFF0000FFu, PixelAt(pixels, 0, 0));
    EXPECT_EQ(0x00FF00FFu, PixelAt(pixels, 63, 0));
    EXPECT_EQ(0x0000FFFFu, PixelAt(pixels, 0, 63));
    EXPECT_EQ(1024, CountGlesPixels(pixels, {255, 255, 255, 255}));

    // The same texels as a two-layer array, sampled at layer 1; with two levels the layers do not halve.
    std::string arrayShader = shader;
    arrayShader.replace(arrayShader.find("sampler3D"), 9, "sampler2DArray");
    arrayShader.replace(arrayShader.find("vec3(uv, 0.75)"), 14, "vec3(uv, 1.0)");
    std::vector<uint8_t> twoLevels(texels, texels + sizeof(texels));
    twoLevels.insert(twoLevels.end(), 8, 0);
    device.UploadTextureArray(kTexture, twoLevels.data(), static_cast<uint32_t>(twoLevels.size()), 2, 2, 2,
                              kFormatRGBA8, 2);
    ASSERT_NE(nullptr, device.GetTextureRecord(kTexture));
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_2D_ARRAY), device.GetTextureRecord(kTexture)->target);
    ASSERT_TRUE(device.SetTextureSampling(kTexture, point));
    const std::vector<uint8_t> layer = DrawTextured(kTexture, arrayShader);
    EXPECT_EQ(0x0000FFFFu, PixelAt(layer, 0, 63));
    EXPECT_EQ(1024, CountGlesPixels(layer, {255, 0, 0, 255}));
    {
        LogCapture capture;
        device.UploadTextureArray(kTexture, twoLevels.data(), static_cast<uint32_t>(twoLevels.size()) - 1, 2,
                                  2, 2, kFormatRGBA8, 2);
        EXPECT_TRUE(capture.Has("shorter than its 40-byte mip chain", kLogModeError));
    }
}

// A texture made with GL directly is sampled through its id; forgetting the id leaves the GL texture.
TEST_F(GlesTextureTest, NativeTexturesAreSampledButNotDeleted)
{
    GlesApi& api = device.GetApi();
    GLuint name = 0;
    api.glGenTextures(1, &name);
    api.BindTexture(0, GL_TEXTURE_2D, name);
    const uint8_t white[] = {255, 255, 255, 255};
    api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    EXPECT_FALSE(device.RegisterNativeTexture(kTexture, name, 9));
    EXPECT_FALSE(device.RegisterNativeTexture(kTexture, 0, 2));
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(device.RegisterNativeTexture(kTexture, name, 2));
        EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_2D), device.GetTextureRecord(kTexture)->target);
        EXPECT_EQ(0xFFFFFFFFu, PixelAt(DrawTextured(kTexture), 10, 10)) << round;
        device.UnregisterNativeTexture(kTexture);
        EXPECT_EQ(nullptr, device.GetTextureRecord(kTexture));
    }
    api.ForgetTexture(name);
    api.glDeleteTextures(1, &name);
}

TEST_F(GlesTextureTest, CopiesTakeEveryTexelAndRefuseOtherShapes)
{
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const uint8_t black[16] = {};
    device.UploadTexture2D(kTexture, 2, texels, sizeof(texels), 2, 2, kFormatRGBA8, 1, 0, 0);
    device.UploadTexture2D(kTexture + 1, 2, black, sizeof(black), 2, 2, kFormatRGBA8, 1, 0, 0);
    device.UploadTexture2D(kTexture + 2, 2, black, 4, 1, 1, kFormatRGBA8, 1, 0, 0);
    {
        LogCapture capture;
        device.CopyTexture(kTexture, kTexture + 2);
        EXPECT_EQ(1, capture.Count("different shapes"));
    }
    // Both paths: GL's image copy, and the framebuffer copy of contexts without it.
    GlesApi& api = device.GetApi();
    const PFNGLCOPYIMAGESUBDATAPROC imageCopy = api.glCopyImageSubData;
    for (PFNGLCOPYIMAGESUBDATAPROC copy : {imageCopy, PFNGLCOPYIMAGESUBDATAPROC(nullptr)})
    {
        device.UploadTexture2D(kTexture + 1, 2, black, sizeof(black), 2, 2, kFormatRGBA8, 1, 0, 0);
        api.glCopyImageSubData = copy;
        device.CopyTexture(kTexture, kTexture + 1);
        api.glCopyImageSubData = imageCopy;
        GlesSamplingState point;
        point.filter = 0;
        ASSERT_TRUE(device.SetTextureSampling(kTexture + 1, point));
        const std::vector<uint8_t> pixels = DrawTextured(kTexture + 1);
        EXPECT_EQ(1024, CountGlesPixels(pixels, {255, 0, 0, 255})) << (copy != nullptr);
        EXPECT_EQ(1024, CountGlesPixels(pixels, {255, 255, 255, 255})) << (copy != nullptr);
        EXPECT_EQ(0x00FF00FFu, PixelAt(pixels, 63, 0)) << (copy != nullptr);
    }
    device.DeleteTexture(kTexture + 1);
    device.DeleteTexture(kTexture + 2);
}

TEST_F(GlesTextureTest, MipChainLongerThanTheDataIsRefusedBeforeReading)
{
    // 4×4 RGBA8 with 3 levels takes 64 + 16 + 4 bytes.
    std::vector<uint8_t> texels(83, 0x7F);
    LogCapture capture;
    device.UploadTexture2D(kTexture, 2, texels.data(), static_cast<uint32_t>(texels.size()), 4, 4,
                           kFormatRGBA8, 3, 0, 0);
    EXPECT_EQ(nullptr, device.GetTextureRecord(kTexture));
    EXPECT_TRUE(capture.Has("shorter than its 84-byte mip chain", kLogModeError));
    texels.push_back(0x7F);
    device.UploadTexture2D(kTexture, 2, texels.data(), static_cast<uint32_t>(texels.size()), 4, 4,
                           kFormatRGBA8, 3, 0, 0);
    ASSERT_NE(nullptr, device.GetTextureRecord(kTexture));
    EXPECT_EQ(3, device.GetTextureRecord(kTexture)->levels);
    // Unknown formats and dimensions are refused too.
    device.UploadTexture2D(kTexture + 1, 2, texels.data(), 84, 4, 4, 0, 1, 0, 0);
    device.UploadTexture2D(kTexture + 1, 3, texels.data(), 84, 4, 4, kFormatRGBA8, 1, 0, 0);
    EXPECT_EQ(nullptr, device.GetTextureRecord(kTexture + 1));
}

TEST_F(GlesTextureTest, TextureNamesBecomeDebugLabels)
{
    const uint8_t white[] = {255, 255, 255, 255};
    device.UploadTexture2D(kTexture, 2, white, sizeof(white), 1, 1, kFormatRGBA8, 1, 0, 0);
    device.SetTextureName(kTexture, "Splash");
    const GLenum identifier = device.GetTranslationTables().GetLabelIdentifier(kGlesObjectTexture);
    EXPECT_EQ("Splash", device.GetApi().GetObjectLabel(identifier, device.GetTextureRecord(kTexture)->name));
    device.SetTextureName(kTexture + 5, "NoSuchTexture"); // no record: nothing happens
}

TEST_F(GlesTextureTest, DeletedTexturesSampleAsNothing)
{
    const uint8_t white[] = {255, 255, 255, 255};
    device.UploadTexture2D(kTexture, 2, white, sizeof(white), 1, 1, kFormatRGBA8, 1, 0, 0);
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(DrawTextured(kTexture), 10, 10));
    device.DeleteTexture(kTexture);
    EXPECT_EQ(nullptr, device.GetTextureRecord(kTexture));
    EXPECT_FALSE(device.SetTextureSampling(kTexture, GlesSamplingState()));
    // Texture 0 is incomplete: sampling answers opaque black.
    EXPECT_EQ(0x000000FFu, PixelAt(DrawTextured(kTexture), 10, 10));
}
} // namespace
