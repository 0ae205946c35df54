#include <gtest/gtest.h>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
// A context described by a table of answers.
class FakeCapsSource : public GlesCapsSource
{
  public:
    std::set<std::string> extensions;
    std::map<GLenum, int> integers;
    std::string strings[3] = {"Vendor", "Renderer", "OpenGL ES 3.2 Mesa 22.3.6"};
    bool HasExtension(const char* name) const override { return extensions.count(name) != 0; }
    int GetInteger(GLenum name) const override
    {
        const auto found = integers.find(name);
        return found != integers.end() ? found->second : 0;
    }
    const char* GetString(int index) const override { return strings[index].c_str(); }
    int memoryMB = 0;
    int generation = 0;
    std::set<std::string> arguments;
    int GetSystemMemoryMB() const override { return memoryMB; }
    int GetDeviceGeneration() const override { return generation; }
    bool HasCommandLineArgument(const char* name) const override { return arguments.count(name) != 0; }
};

TEST(GraphicsCapsGLES, LevelComesDownToWhatTheDriverOffers)
{
    struct Case
    {
        GLContextLevel requested;
        int major, minor;
        GLContextLevel expected;
    };
    const Case cases[] = {
        {kGLLevelES31, 3, 0, kGLLevelES30},
        {kGLLevelES31, 3, 1, kGLLevelES31},
        {kGLLevelES31, 3, 2, kGLLevelES31},
        {kGLLevelES30, 2, 0, kGLLevelES20},
        {kGLLevelGL45, 4, 1, kGLLevelGL41},
        {kGLLevelGL45, 3, 3, kGLLevelGL33},
        {kGLLevelGL45, 3, 2, kGLLevelGL32},
        {kGLLevelGL45, 4, 6, kGLLevelGL45},
        // An ES 2.0 request never asks for the version.
        {kGLLevelES20, 3, 2, kGLLevelES20},
    };
    for (const Case& c : cases)
    {
        FakeCapsSource source;
        source.integers = {{GL_MAJOR_VERSION, c.major}, {GL_MINOR_VERSION, c.minor}};
        GraphicsCaps caps;
        GLContextLevel level = c.requested;
        InitGraphicsCapsGLES(source, caps, level, false);
        EXPECT_EQ(c.expected, level) << c.requested << " on " << c.major << "." << c.minor;
        EXPECT_EQ(static_cast<int32_t>(c.expected), caps.gles.level);
        if (c.requested == kGLLevelES20)
        {
            EXPECT_EQ(2, caps.gles.majorVersion);
        }
    }
}

// Feature rows by level and extension: each case names a context, a clamped flag and extensions and the
// flags it must give.
TEST(GraphicsCapsGLES, FeatureRowsByLevelAndExtensions)
{
    struct Case
    {
        GLContextLevel level;
        int major, minor;
        bool clamped;
        std::set<std::string> extensions;
        const char* renderer;
        bool drawIndirect, baseVertex, textureBuffer, textureView, mapBuffer, timerQuery, disjointTimer,
            multiview, clipDistance, mirrorOnce;
        int transformFeedbackBuffers;
        std::vector<int32_t> shaderTypes;
    };
    const Case cases[] = {
        {kGLLevelES20,
         2,
         0,
         false,
         {"GL_OES_mapbuffer", "GL_EXT_disjoint_timer_query"},
         "Renderer",
         false,
         false,
         false,
         false,
         true,
         true,
         true,
         false,
         false,
         false,
         0,
         {kGpuProgramGLES}},
        // Clamped: no extension counts; an Adreno never reports disjoint timers.
        {kGLLevelES20,
         2,
         0,
         true,
         {"GL_OES_mapbuffer", "GL_EXT_disjoint_timer_query"},
         "Renderer",
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         0,
         {kGpuProgramGLES}},
        {kGLLevelES30,
         3,
         0,
         false,
         {"GL_EXT_disjoint_timer_query", "GL_OVR_multiview"},
         "Adreno (TM) 540",
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         false,
         false,
         1,
         {kGpuProgramGLES3}},
        {kGLLevelES31,
         3,
         1,
         false,
         {"GL_EXT_texture_buffer", "GL_OES_draw_elements_base_vertex", "GL_EXT_clip_cull_distance",
          "GL_OES_texture_view"},
         "Renderer",
         true,
         true,
         true,
         true,
         false,
         false,
         false,
         false,
         true,
         false,
         1,
         {kGpuProgramGLES3, kGpuProgramGLES31}},
        {kGLLevelES31AEP,
         3,
         2,
         false,
         {},
         "Renderer",
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         1,
         {kGpuProgramGLES3, kGpuProgramGLES31, kGpuProgramGLES31AEP}},
        {kGLLevelGL45,
         4,
         5,
         false,
         {},
         "Renderer",
         true,
         true,
         true,
         true,
         true,
         true,
         false,
         false,
         true,
         true,
         4,
         {kGpuProgramGLCore32, kGpuProgramGLCore41, kGpuProgramGLCore43}},
        {kGLLevelGL45,
         3,
         3,
         false,
         {},
         "Renderer",
         false,
         true,
         false,
         false,
         true,
         true,
         false,
         false,
         true,
         false,
         1,
         {kGpuProgramGLCore32}},
    };
    for (const Case& c : cases)
    {
        FakeCapsSource source;
        source.extensions = c.extensions;
        source.strings[1] = c.renderer;
        source.integers = {{GL_MAJOR_VERSION, c.major}, {GL_MINOR_VERSION, c.minor}, {0x8E70, 8}};
        GraphicsCaps caps;
        GLContextLevel level = c.level;
        InitGraphicsCapsGLES(source, caps, level, c.clamped);
        const GraphicsCapsGLES& gles = caps.gles;
        SCOPED_TRACE(testing::Message() << "level " << level << (c.clamped ? " clamped" : ""));
        EXPECT_EQ(c.drawIndirect, gles.hasDrawIndirect);
        EXPECT_EQ(c.baseVertex, gles.hasDrawBaseVertex);
        EXPECT_EQ(c.textureBuffer, gles.hasTextureBuffer);
        EXPECT_EQ(c.textureView, gles.hasTextureView);
        EXPECT_EQ(c.mapBuffer, gles.hasMapBuffer);
        EXPECT_EQ(c.timerQuery, caps.hasTimerQuery);
        EXPECT_EQ(c.disjointTimer, gles.hasDisjointTimerQuery);
        EXPECT_EQ(c.multiview, gles.hasMultiview);
        EXPECT_EQ(c.multiview ? 3 : IsDesktopGLLevel(level) ? 1 : 0, caps.singlePassStereoSupport);
        EXPECT_EQ(c.clipDistance, gles.hasClipDistance);
        EXPECT_EQ(c.mirrorOnce, caps.hasMirrorOnceWrap);
        EXPECT_EQ(c.transformFeedbackBuffers, gles.maxTransformFeedbackBufferBindings);
        ASSERT_EQ(static_cast<int>(c.shaderTypes.size()), gles.supportedShaderTypeCount);
        for (size_t i = 0; i < c.shaderTypes.size(); ++i)
            EXPECT_EQ(c.shaderTypes[i], gles.supportedShaderTypes[i]) << i;
        EXPECT_FALSE(gles.discardWithClear);
        EXPECT_EQ(level != kGLLevelES20, gles.hasRenderToMipLevels);
    }
}

TEST(GraphicsCapsGLES, MemoryTierAndDesktopContextFromTheSource)
{
    struct Case
    {
        int memoryMB, generation;
        bool forceDesktop;
        int videoMB, tier;
    };
    for (const Case& c : {Case{0, 0, false, 0, 0}, Case{3000, 18, true, 1024, 1},
                          Case{4096, 17, false, 1024, 0}, Case{4097, 30, false, 2048, 1}})
    {
        FakeCapsSource source;
        source.memoryMB = c.memoryMB;
        source.generation = c.generation;
        if (c.forceDesktop)
            source.arguments.insert("force-desktop-glcontext");
        source.integers = {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}};
        GraphicsCaps caps;
        GLContextLevel level = kGLLevelES30;
        InitGraphicsCapsGLES(source, caps, level, false);
        EXPECT_EQ(c.videoMB, static_cast<int>(caps.videoMemoryMB)) << c.memoryMB;
        EXPECT_EQ(c.tier, caps.activeTier) << c.generation;
        EXPECT_EQ(c.forceDesktop, caps.gles.usesDesktopContext);
    }
}

// The older per-format flags follow the usage table: texture formats by sampling, render-texture formats by
// rendering, random writes and blending.
TEST(GraphicsCapsGLES, OlderFormatTablesFollowTheUsageTable)
{
    struct Case
    {
        GLContextLevel level;
        int major, minor;
        std::set<std::string> extensions;
        bool r8Texture, alpha8Texture, floatTarget, floatBlend, rgba8RandomWrite;
    };
    const Case cases[] = {
        {kGLLevelES20, 2, 0, {}, false, true, false, false, false},
        {kGLLevelES20, 2, 0, {"GL_EXT_texture_rg"}, true, true, false, false, false},
        {kGLLevelES30, 3, 0, {"GL_EXT_color_buffer_float"}, true, true, true, false, false},
        {kGLLevelES31, 3, 1, {"GL_EXT_color_buffer_float", "EXT_float_blend"}, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        FakeCapsSource source;
        source.extensions = c.extensions;
        source.integers = {{GL_MAJOR_VERSION, c.major}, {GL_MINOR_VERSION, c.minor}};
        GraphicsCaps caps;
        GLContextLevel level = c.level;
        InitGraphicsCapsGLES(source, caps, level, false);
        FillLegacyFormatTablesGLES(caps);
        SCOPED_TRACE(testing::Message()
                     << "level " << level << " with " << c.extensions.size() << " extensions");
        EXPECT_EQ(c.r8Texture, caps.supportsTextureFormat[kTexFormatR8]);
        EXPECT_EQ(c.alpha8Texture, caps.supportsTextureFormat[kTexFormatAlpha8]);
        EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatRGBA32]);
        EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatNone]);
        EXPECT_EQ(c.floatTarget, caps.supportsRenderTextureFormat[kRTFormatARGBFloat]);
        EXPECT_EQ(c.floatBlend, caps.supportsBlendingOnRenderTextureFormat[kRTFormatARGBFloat]);
        EXPECT_EQ(c.rgba8RandomWrite, caps.supportsRandomWriteOnRenderTextureFormat[kRTFormatARGB32]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGB32]);
        EXPECT_TRUE(caps.supportsBlendingOnRenderTextureFormat[kRTFormatARGB32]);
    }
    EXPECT_EQ(4, GetGlesRenderTextureGraphicsFormat(kRTFormatARGB32, true));
    EXPECT_EQ(143, GetGlesRenderTextureGraphicsFormat(kRTFormatDepth, true));
    EXPECT_EQ(0, GetGlesRenderTextureGraphicsFormat(kRenderTextureFormatCount, false));
}

TEST(GraphicsCapsGLES, VersionStrings)
{
    const GlesVersionStrings es = ParseGlesVersionString("OpenGL ES 3.0  Mesa   22.3.6 (git)");
    EXPECT_EQ(3, es.major);
    EXPECT_STREQ("Mesa   22.3.6 (git)", es.driver.c_str());
    EXPECT_STREQ("OpenGL ES 3.0  Mesa   22.3.6 (git)", es.fixed.c_str());
    const GlesVersionStrings desktop = ParseGlesVersionString("4.5 (Core Profile) Mesa 22.3.6");
    EXPECT_EQ(0, desktop.major);
    EXPECT_STREQ("n/a", desktop.driver.c_str());
    EXPECT_STREQ("OpenGL 4.5 (Core Profile) Mesa 22.3.6", desktop.fixed.c_str());
    EXPECT_STREQ("n/a", ParseGlesVersionString("OpenGL ES 2.0").driver.c_str());
    EXPECT_EQ(0, ParseGlesVersionString("").major);
}

TEST(GraphicsCapsGLES, RenderTargetsAndMultisamplingByTheDriversAnswers)
{
    struct Case
    {
        int colorAttachments;
        int expectedTargets;
        uint32_t expectedBits;
    };
    for (const Case& c :
         {Case{0, 1, 0u}, Case{4, 4, kShaderCapsMRT4}, Case{16, 8, kShaderCapsMRT4 | kShaderCapsMRT8}})
    {
        FakeCapsSource source;
        source.integers = {
            {GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}, {GL_MAX_COLOR_ATTACHMENTS, c.colorAttachments}};
        GraphicsCaps caps;
        GLContextLevel level = kGLLevelES30;
        InitGraphicsCapsGLES(source, caps, level, false);
        EXPECT_EQ(c.expectedTargets, caps.maxRenderTargets) << c.colorAttachments;
        EXPECT_EQ(c.expectedBits, caps.shaderCaps & (kShaderCapsMRT4 | kShaderCapsMRT8))
            << c.colorAttachments;
        // No sample count: multisampling off.
        EXPECT_FALSE(caps.hasMultiSample);
        EXPECT_EQ(1, caps.gles.maxAASamples);
    }
}

TEST(GraphicsCapsGLES, ClampedContextsIgnoreOnlyTheUnclampedRules)
{
    FakeCapsSource source;
    source.extensions = {"GL_EXT_shadow_samplers", "GL_OES_packed_depth_stencil", "GL_OES_element_index_uint",
                         "GL_EXT_texture_filter_anisotropic"};
    source.integers = {{GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16}};
    for (const bool clamped : {false, true})
    {
        GraphicsCaps caps;
        GLContextLevel level = kGLLevelES20;
        InitGraphicsCapsGLES(source, caps, level, clamped);
        EXPECT_TRUE(caps.hasShadows) << clamped;
        EXPECT_TRUE(caps.gles.hasPackedDepthStencil) << clamped;
        EXPECT_EQ(!clamped, caps.has32BitIndexBuffer) << clamped;
        EXPECT_EQ(clamped ? 1 : 16, caps.maxAnisoLevel) << clamped;
        EXPECT_TRUE(caps.gles.isPowerVRGPU);
        EXPECT_EQ(128, caps.gles.instancingArraySize);
        EXPECT_TRUE(caps.gles.clearOnRenderTargetBind);
    }
}

TEST(GraphicsCapsGLES, FormatUsageFollowsLevelComputeAndExtensions)
{
    // OpenGL ES 2.0 without GL_EXT_texture_rg: no RG formats; alpha-only formats sample anyway.
    {
        FakeCapsSource source;
        GraphicsCaps caps;
        GLContextLevel level = kGLLevelES20;
        InitGraphicsCapsGLES(source, caps, level, false);
        EXPECT_EQ(0u, caps.graphicsFormatUsage[5]);
        EXPECT_EQ(0u, caps.graphicsFormatUsage[6]);
        EXPECT_EQ(2u, caps.graphicsFormatUsage[61]);
        EXPECT_EQ(26u, caps.graphicsFormatUsage[8]);
        EXPECT_EQ(0u, caps.graphicsFormatUsage[13]);
    }
    // OpenGL ES 3.1 with compute: load-store on the C formats only; float formats sample (and load-store)
    // without a float colour-buffer extension.
    {
        FakeCapsSource source;
        source.integers = {{GL_MAJOR_VERSION, 3},
                           {GL_MINOR_VERSION, 1},
                           {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 8},
                           {GL_MAX_IMAGE_UNITS, 8}};
        GraphicsCaps caps;
        GLContextLevel level = kGLLevelES31;
        InitGraphicsCapsGLES(source, caps, level, false);
        ASSERT_NE(0u, caps.shaderCaps & kShaderCapsCompute);
        for (int format : {8, 12, 16, 20, 32, 36, 37, 40, 41, 44, 48, 49, 52})
            EXPECT_NE(0u, caps.graphicsFormatUsage[format] & 4) << format;
        for (int format : {5, 13, 50, 60})
            EXPECT_EQ(0u, caps.graphicsFormatUsage[format] & 4) << format;
        EXPECT_EQ(6u, caps.graphicsFormatUsage[49]);
        EXPECT_EQ(2u, caps.graphicsFormatUsage[50]);
        EXPECT_EQ(2u, caps.graphicsFormatUsage[51]);
        EXPECT_EQ(6u, caps.graphicsFormatUsage[52]);
        EXPECT_EQ(2u, caps.graphicsFormatUsage[119]) << "ETC2 is core in OpenGL ES 3";
        EXPECT_EQ(0u, caps.graphicsFormatUsage[94]) << "no S3TC without its extension";
    }
}

// The fill against Mesa at the pinned level.
TEST(GlesContext, CapabilitiesMatchTheContext)
{
    GfxDeviceGLES& device = GetGlesTestDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLContextLevel level = GetGlesTestLevel();
    EXPECT_EQ(level, device.GetLevel());
    EXPECT_EQ(static_cast<int32_t>(level), caps.gles.level);
    GLint maxTexture = 0;
    device.GetApi().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    EXPECT_EQ(maxTexture, caps.maxTextureSize);
    EXPECT_NE(std::string::npos, std::string(caps.rendererString.c_str()).find("llvmpipe"));
    EXPECT_EQ(level == kGLLevelES31 || IsDesktopGLLevel(level), (caps.shaderCaps & kShaderCapsCompute) != 0);
    EXPECT_EQ(level != kGLLevelES20, (caps.shaderCaps & kShaderCapsInstancing) != 0);
    EXPECT_EQ(IsGLESLevel(level) ? GetGLContextLevelInfo(level).major : 0, caps.gles.versionStringMajor);
    EXPECT_EQ(level != kGLLevelES20, caps.gles.hasTextureStorage);
    // OpenGL ES 2.0 multisamples only through extensions Mesa does not offer there.
    EXPECT_EQ(level != kGLLevelES20, caps.hasMultiSample);
    EXPECT_GE(caps.gles.maxAASamples, level != kGLLevelES20 ? 4 : 1);
    // Mesa offers S3TC and ASTC unless MESA_EXTENSION_OVERRIDE hides them.
    const char* override = std::getenv("MESA_EXTENSION_OVERRIDE");
    const std::string hidden = override != nullptr ? override : "";
    EXPECT_EQ(26u, caps.graphicsFormatUsage[8] & 26u);
    EXPECT_EQ(hidden.find("-GL_EXT_texture_compression_s3tc") != std::string::npos ? 0u : 2u,
              caps.graphicsFormatUsage[94]);
    EXPECT_EQ(hidden.find("-GL_KHR_texture_compression_astc_ldr") != std::string::npos ? 0u : 2u,
              caps.graphicsFormatUsage[128]);
}
} // namespace
