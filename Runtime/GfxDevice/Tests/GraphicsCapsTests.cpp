// The capability record: its defaults, the Metal fill and its format tables, the deferred-path rule and
// the format usage queries.
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
struct MetalDevice
{
    MetalDeviceCapsAnswers answers;
    explicit MetalDevice(const char* name, bool f1, bool f4, bool f7, int os)
    {
        answers.deviceName = name;
        answers.featureSetGPUFamily2v1 = f1;
        answers.featureSetGPUFamily3v1 = f4;
        answers.featureSetGPUFamily3v2 = f7;
        answers.osVersion = os;
    }
};

std::unique_ptr<GraphicsCaps> FilledMetalCaps(const MetalDevice& device, int physicalMemoryMB = 0)
{
    auto caps = std::make_unique<GraphicsCaps>();
    LogCapture capture(LogCapture::kCaptureConsole);
    InitGraphicsCapsMetal(*caps, device.answers);
    FinishGraphicsCaps(*caps, physicalMemoryMB, true);
    return caps;
}

TEST(GraphicsCaps, DefaultsBeforeAnyFill)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(&caps, &GetGraphicsCaps());
    const GraphicsCaps fresh;
    EXPECT_EQ(256, fresh.maxTextureSize);
    EXPECT_EQ(64, fresh.maxCubeMapSize);
    EXPECT_EQ(128, fresh.maxRenderTextureSize);
    EXPECT_EQ(1, fresh.maxRenderTargets);
    EXPECT_EQ(1u, fresh.shaderCaps);
    EXPECT_EQ(0u, fresh.shaderCaps & kShaderCapsCompute);
    EXPECT_EQ(2, fresh.activeTier);
    EXPECT_EQ(4u, fresh.defaultVertexChannels);
    EXPECT_FLOAT_EQ(16.0f, fresh.videoMemoryMB);
    EXPECT_TRUE(fresh.hasMipLevelBias && fresh.hasBlendMinMax && fresh.has32BitIndexBuffer &&
                fresh.hasMirrorOnceWrap);
    EXPECT_TRUE(fresh.hasMultiSampledTextures && fresh.clearsPartialTargetsNatively &&
                fresh.hasNativeShadowMap);
    EXPECT_FALSE(fresh.hasDeferredLighting || fresh.hasDeferredShading || fresh.uvStartsAtBottom);
    EXPECT_FALSE(fresh.hasBlendLogicOps || fresh.hasDynamicResolution || fresh.hasSeparateMRTBlendStates);
    EXPECT_TRUE(fresh.rendererString.empty());
    for (int f = 0; f < kTextureFormatCount; ++f)
        EXPECT_FALSE(fresh.supportsTextureFormat[f]);
    for (int f = 0; f < kRenderTextureFormatCount; ++f)
    {
        EXPECT_EQ(f == kRTFormatDefault || f == kRTFormatDefaultHDR, fresh.supportsRenderTextureFormat[f])
            << f;
        EXPECT_TRUE(fresh.supportsBlendingOnRenderTextureFormat[f] &&
                    fresh.supportsRandomWriteOnRenderTextureFormat[f]);
    }
    for (uint64_t mask : fresh.supportedSampleCounts)
        EXPECT_EQ(~uint64_t(0), mask);
    for (uint32_t usage : fresh.graphicsFormatUsage)
        EXPECT_EQ(0u, usage);
    EXPECT_EQ(0, fresh.gles.level);
    EXPECT_FALSE(fresh.metal.isGPUFamily2);
}

TEST(GraphicsCaps, ReleaseStringsEmptiesTheFiveStrings)
{
    GraphicsCaps caps;
    caps.rendererString = "a GPU with a name longer than the inline storage";
    caps.vendorString = caps.versionString = caps.fixedVersionString = caps.driverVersionString = "x";
    caps.maxTextureSize = 4096;
    caps.ReleaseStrings();
    EXPECT_TRUE(caps.rendererString.empty() && caps.vendorString.empty() && caps.versionString.empty() &&
                caps.fixedVersionString.empty() && caps.driverVersionString.empty());
    EXPECT_EQ(4096, caps.maxTextureSize);
}

TEST(GraphicsCapsMetal, FamilyTwoDeviceDescribesItself)
{
    MetalDevice device("Apple A9 GPU", true, true, true, 110200);
    device.answers.supportsSampleCount[1] = device.answers.supportsSampleCount[2] = true;
    device.answers.supportsSampleCount[4] = true;
    LogCapture capture(LogCapture::kCaptureConsole);
    auto caps = FilledMetalCaps(device);
    EXPECT_EQ(8, caps->maxRenderTargets);
    EXPECT_EQ(0xCFF7u | kShaderCapsMRT8, caps->shaderCaps);
    EXPECT_STREQ("Apple A9 GPU", caps->rendererString.c_str());
    EXPECT_STREQ("Apple", caps->vendorString.c_str());
    EXPECT_STREQ("Metal", caps->fixedVersionString.c_str());
    EXPECT_TRUE(caps->usesReversedZBuffer && caps->hasNativeRenderPass && caps->hasTiledGPU);
    EXPECT_FALSE(caps->clearsPartialTargetsNatively || caps->hasMirrorOnceWrap);
    EXPECT_EQ(1, caps->activeTier);
    EXPECT_EQ(31, caps->copyTextureSupport);
    EXPECT_TRUE(caps->metal.isApple && caps->metal.isGPUFamily2 && caps->metal.hasStoreAndMultisampleResolve);
    EXPECT_FALSE(caps->metal.isPreFamily3GPU || caps->metal.isIntel);
    EXPECT_TRUE(caps->metal.osAtLeast9 && !caps->metal.osBefore8_1);
    for (uint64_t mask : caps->supportedSampleCounts)
        EXPECT_EQ(22u, mask); // 1, 2 and 4 samples: 0b10110
    EXPECT_EQ(15u, caps->vertexFormatDimensions[0]);
    EXPECT_EQ(14u, caps->vertexFormatDimensions[5]);
    EXPECT_EQ(15u, caps->vertexFormatDimensions[12]);
    EXPECT_TRUE(caps->hasDeferredLighting && caps->hasDeferredShading);
}

TEST(GraphicsCapsMetal, FormatTables)
{
    auto withFamily2 = FilledMetalCaps(MetalDevice("Apple A8", true, false, false, 100000));
    auto without = FilledMetalCaps(MetalDevice("Apple A7", false, false, false, 100000));
    // 1: always, 2: with GPU family 2 only.
    const int expectedTexture[kTextureFormatCount] = {
        0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1,
        1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 1, 1, 0, 0};
    for (int f = 0; f < kTextureFormatCount; ++f)
    {
        EXPECT_EQ(expectedTexture[f] != 0, withFamily2->supportsTextureFormat[f]) << f;
        EXPECT_EQ(expectedTexture[f] == 1, without->supportsTextureFormat[f]) << f;
    }
    auto newest = FilledMetalCaps(MetalDevice("Apple A10", true, true, true, 100000));
    for (int f = 0; f < kRenderTextureFormatCount; ++f)
    {
        const bool always = f <= 19 || (f >= 22 && f <= 25);
        EXPECT_EQ(always, without->supportsRenderTextureFormat[f]) << f;
        EXPECT_EQ(always || f >= 26, newest->supportsRenderTextureFormat[f]) << f;
        const bool noBlend = f == 11 || f == 17 || f == 18 || f == 19 || f == 24;
        EXPECT_EQ(!noBlend, newest->supportsBlendingOnRenderTextureFormat[f]) << f;
        EXPECT_TRUE(newest->supportsRandomWriteOnRenderTextureFormat[f]);
    }
    for (uint32_t usage : newest->graphicsFormatUsage)
        EXPECT_EQ(0u, usage);
    // Without family 2: four targets, no eight-target bit and no deferred shading.
    EXPECT_EQ(4, without->maxRenderTargets);
    EXPECT_EQ(0u, without->shaderCaps & kShaderCapsMRT8);
    EXPECT_TRUE(without->hasDeferredLighting);
    EXPECT_FALSE(without->hasDeferredShading);
    EXPECT_TRUE(without->metal.isPreFamily3GPU);
}

TEST(GraphicsCapsMetal, IntelThirtyTwoBitIndicesAndMemoryless)
{
    struct Case
    {
        const char* name;
        int os;
        bool has32BitIndices;
    } cases[] = {
        {"Intel Iris Pro", 101303, false},
        {"Intel Iris Pro", 101304, true},
        {"AMD Radeon", 101303, true},
        {"inTEL HD", 90000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.has32BitIndices,
                  FilledMetalCaps(MetalDevice(c.name, true, true, true, c.os))->has32BitIndexBuffer)
            << c.name << " " << c.os;

    // Memoryless multisampling takes the store-and-resolve flag of the previous fill.
    GraphicsCaps caps;
    MetalDevice device("Apple A11", true, true, true, 110000);
    LogCapture capture(LogCapture::kCaptureConsole);
    InitGraphicsCapsMetal(caps, device.answers);
    EXPECT_TRUE(caps.hasMemorylessRenderTextures);
    EXPECT_FALSE(caps.hasMemorylessMultiSample);
    InitGraphicsCapsMetal(caps, device.answers);
    EXPECT_TRUE(caps.hasMemorylessMultiSample);
    EXPECT_EQ("Initializing Metal device caps: Apple A11\nInitializing Metal device caps: Apple A11\n",
              capture.ConsoleText());
}

TEST(GraphicsCaps, DeferredPathsFollowMemoryAndTargets)
{
    struct Case
    {
        uint32_t shaderCaps;
        bool depthRT;
        int memoryMB;
        int maxRenderTargets;
        bool lighting;
        bool shading;
    } cases[] = {
        {0x80, true, 449, 4, false, false},  {0x80, true, 450, 4, true, true},
        {0x80, true, 0, 4, true, true},      {0x80, true, 450, 3, true, false},
        {0x7F, true, 4096, 8, false, false}, {0x80, false, 4096, 8, false, false},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderCaps = c.shaderCaps;
        caps.supportsRenderTextureFormat[kRTFormatDepth] = c.depthRT;
        caps.maxRenderTargets = c.maxRenderTargets;
        FinishGraphicsCaps(caps, c.memoryMB, false);
        EXPECT_EQ(c.lighting, caps.hasDeferredLighting) << c.memoryMB << " MB";
        EXPECT_EQ(c.shading, caps.hasDeferredShading) << c.memoryMB << " MB, " << c.maxRenderTargets;
        caps.metal.isGPUFamily2 = false;
        FinishGraphicsCaps(caps, c.memoryMB, true);
        EXPECT_FALSE(caps.hasDeferredShading);
    }
}

int gCapsReadyCalls = 0;
void CountCapsReady()
{
    ++gCapsReadyCalls;
}

TEST(GraphicsCaps, FinishingAnnouncesTheFinalCapabilities)
{
    gCapsReadyCalls = 0;
    ASSERT_TRUE(GlobalCallbacks::Get().graphicsCapsReady.Register(CountCapsReady));
    GraphicsCaps caps;
    FinishGraphicsCaps(caps, 0, false);
    EXPECT_TRUE(GlobalCallbacks::Get().graphicsCapsReady.Unregister(CountCapsReady));
    FinishGraphicsCaps(caps, 0, false);
    EXPECT_EQ(1, gCapsReadyCalls);
}

TEST(GraphicsCaps, FormatUsageQueriesWalkTheFallbackChain)
{
    GraphicsCaps caps;
    caps.graphicsFormatUsage[kFormatR8_UNorm] = kUsageBlend;
    caps.graphicsFormatUsage[kFormatR8G8B8A8_UNorm] = kUsageSample | kUsageRender;
    EXPECT_EQ(kFormatR8G8B8A8_UNorm, caps.FindSupportedFormat(kFormatR8_UNorm, kUsageSample));
    EXPECT_FALSE(caps.IsFormatSupported(kFormatR8_UNorm, 0, kUsageSample));
    EXPECT_TRUE(caps.IsFormatSupported(kFormatR8_UNorm, 1, kUsageSample));
    EXPECT_FALSE(caps.IsFormatSupported(kFormatR8_UNorm, 2, kUsageSample));
    EXPECT_EQ(kFormatR8_UNorm, caps.FindSupportedFormat(kFormatR8_UNorm, kUsageBlend));
    EXPECT_EQ(kFormatNone, caps.FindSupportedFormat(kFormatR8_UNorm, kUsageLoadStore));
    EXPECT_EQ(kFormatNone, caps.FindSupportedFormat(kFormatNone, kUsageSample));
    EXPECT_TRUE(caps.HasGraphicsFormatUsage(kFormatR8G8B8_UNorm, kGraphicsFormatUsageRender, true));
    EXPECT_FALSE(caps.HasGraphicsFormatUsage(kFormatR8G8B8_UNorm, kGraphicsFormatUsageRender, false));
}

TEST(GraphicsCaps, CheckedFormatQueriesRejectValuesOutsideTheirEnumerations)
{
    GraphicsCaps caps;
    caps.supportsTextureFormat[kTexFormatR8] = true;
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_TRUE(caps.SupportsTextureFormatChecked(kTexFormatR8));
    EXPECT_FALSE(caps.SupportsTextureFormatChecked(0));
    EXPECT_FALSE(caps.SupportsTextureFormatChecked(66));
    EXPECT_EQ(2, capture.Count(kGraphicsCapsInvalidTextureFormat));
    EXPECT_TRUE(caps.SupportsRenderTextureFormatChecked(kRTFormatDefault));
    EXPECT_FALSE(caps.SupportsRenderTextureFormatChecked(28));
    EXPECT_FALSE(caps.SupportsRenderTextureFormatChecked(-1));
    EXPECT_EQ(2, capture.Count(kGraphicsCapsInvalidRenderTextureFormat));
    EXPECT_TRUE(caps.SupportsBlendingOnRenderTextureFormatChecked(kRTFormatDefaultHDR));
    EXPECT_FALSE(caps.SupportsBlendingOnRenderTextureFormatChecked(kRTFormatARGB32)); // not supported at all
    EXPECT_FALSE(caps.SupportsBlendingOnRenderTextureFormatChecked(28));
    EXPECT_EQ(1, capture.Count(kGraphicsCapsInvalidBlendingFormat));
}
} // namespace
