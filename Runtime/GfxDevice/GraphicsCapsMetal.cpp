// The Metal capability fill: the record's fields and the older format tables from the Metal device's
// answers (feature sets, OS version, sample counts, name). The format usage words stay untouched.
#include <cctype>
#include <string_view>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// What a range of formats gets: always, only with GPU family 2 (F(1)), or only with family 3 v2 (F(7)).
enum MetalFormatRule : uint8_t
{
    kMetalAlways,
    kMetalWithFamily2,
    kMetalWithFamily3v2,
};
struct MetalFormatRange
{
    int first;
    int last;
    MetalFormatRule rule;
};

// Texture formats Metal samples; every other one is unsupported.
constexpr MetalFormatRange kMetalTextureFormats[] = {
    {kTexFormatAlpha8, kTexFormatAlpha16, kMetalAlways},
    {kTexFormatRGBA4444, kTexFormatRGB9E5Float, kMetalAlways},
    {kTexFormatPVRTC_RGB_2BPP, kTexFormatETC_RGB, kMetalAlways},
    {kTexFormatEAC_R, kTexFormatETC2_RGBA, kMetalAlways},
    {kTexFormatASTC_4X4, kTexFormatASTC_RGBA_12X12, kMetalWithFamily2},
    {kTexFormatRG16, kTexFormatR8, kMetalAlways},
};
// Render-texture formats Metal renders into.
constexpr MetalFormatRange kMetalRenderTextureFormats[] = {
    {kRTFormatARGB32, kRTFormatRInt, kMetalAlways},
    {kRTFormatRGB111110Float, kRTFormatRG16, kMetalAlways},
    {kRTFormatBGRA10101010_XR, kRTFormatBGR101010_XR, kMetalWithFamily3v2},
};
// Render-texture formats Metal cannot blend into.
constexpr RenderTextureFormat kMetalNoBlendingFormats[] = {
    kRTFormatARGBFloat, kRTFormatARGBInt, kRTFormatRGInt, kRTFormatRInt, kRTFormatRGBAUShort};

template <size_t N>
void ApplyFormatRanges(bool* table, int count, const MetalFormatRange (&ranges)[N], bool family2,
                       bool family3v2)
{
    for (int i = 0; i < count; ++i)
        table[i] = false;
    for (const MetalFormatRange& r : ranges)
    {
        const bool value = r.rule == kMetalAlways || (r.rule == kMetalWithFamily2 ? family2 : family3v2);
        for (int i = r.first; i <= r.last; ++i)
            table[i] = value;
    }
}

// Whether the device name contains the text, ignoring case.
bool NameContains(std::string_view name, std::string_view text)
{
    if (text.size() > name.size())
        return false;
    for (size_t at = 0; at + text.size() <= name.size(); ++at)
    {
        size_t i = 0;
        while (i < text.size() && std::tolower(static_cast<unsigned char>(name[at + i])) == text[i])
            ++i;
        if (i == text.size())
            return true;
    }
    return false;
}
} // namespace

void InitGraphicsCapsMetal(GraphicsCaps& caps, const MetalDeviceCapsAnswers& device)
{
    const char* name = device.deviceName != nullptr ? device.deviceName : "";
    PrintConsole("Initializing Metal device caps: %s\n", name);
    const bool f1 = device.featureSetGPUFamily2v1;
    const bool f4 = device.featureSetGPUFamily3v1;
    const bool f7 = device.featureSetGPUFamily3v2;
    const int os = device.osVersion;
    caps.metal.isAMD = NameContains(name, "amd");
    caps.metal.isApple = NameContains(name, "apple");
    caps.metal.isIntel = NameContains(name, "intel");
    caps.metal.isNVIDIA = NameContains(name, "nvidia");

    caps.rendererString = name;
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.fixedVersionString = "Metal";
    caps.driverVersionString = "Metal";
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.shaderCaps = 0xCFF7u | (f1 ? static_cast<uint32_t>(kShaderCapsMRT8) : 0u);
    caps.activeTier = 1;
    caps.defaultVertexChannels = 0x86;
    caps.videoMemoryMB = device.videoMemoryMB;
    caps.usesReversedZBuffer = true;
    caps.maxAnisoLevel = 16;
    caps.hasAnisoFilter = true;
    caps.maxTexUnits = 31;
    caps.maxConstantBufferSize = 65536;
    caps.maxTextureSize = 4096;
    caps.maxCubeMapSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxRenderTargets = f1 ? 8 : 4;
    caps.maxRandomWriteTargets = 8;
    caps.hasMipMaxLevel = true;
    caps.hasMultiSample = true;
    caps.hasMemorylessRenderTextures = os > 99999;
    // Takes the store-and-resolve flag as it stands before this fill sets it (false on a first fill).
    if (os > 99999)
        caps.hasMemorylessMultiSample = caps.metal.hasStoreAndMultisampleResolve;
    caps.hasSeparateMRTBlendStates = true;
    caps.has32BitIndexBuffer = !(caps.metal.isIntel && os <= 101303);
    caps.hasTimerQuery = false;
    caps.hasMirrorOnceWrap = false;
    caps.has3DTextures = true;
    caps.npotSupport = 2;
    caps.npotRenderTextureSupport = 2;
    caps.hasSRGBReadWrite = true;
    caps.isGPUFamily3v2 = f7;
    caps.clearsPartialTargetsNatively = false;
    caps.has3DRenderTextures = true;
    caps.hasNativeDepthTexture = true;
    caps.hasStencilInDepthTexture = true;
    caps.hasTiledGPU = true;
    caps.hasCameraDepthFromPass = true;
    caps.hasStaticDefaultVertexBuffers = true;
    caps.hasGPUSkinning = false;
    caps.hasComputeSkinning = false;
    for (int i = 0; i < 13; ++i)
        caps.vertexFormatDimensions[i] = (i == 0 || i >= 11) ? 15 : 14; // no single-component formats
    caps.hasNativeRenderPass = true;
    caps.singlePassStereoSupport = 0;
    caps.copyTextureSupport = 31;
    caps.noShadowCascades = false;

    ApplyFormatRanges(caps.supportsTextureFormat, kTextureFormatCount, kMetalTextureFormats, f1, f7);
    ApplyFormatRanges(caps.supportsRenderTextureFormat, kRenderTextureFormatCount, kMetalRenderTextureFormats,
                      f1, f7);
    for (RenderTextureFormat format : kMetalNoBlendingFormats)
        caps.supportsBlendingOnRenderTextureFormat[format] = false;
    uint64_t sampleCounts = 0;
    for (int n = 1; n <= 32; ++n)
        if (device.supportsSampleCount[n])
            sampleCounts |= uint64_t(1) << n;
    for (uint64_t& mask : caps.supportedSampleCounts)
        mask = sampleCounts;

    caps.metal.hasStoreAndMultisampleResolve = f7;
    caps.metal.disableStoreAndResolve = false;
    caps.metal.isGPUFamily3 = f4;
    caps.metal.isGPUFamily3ForIndirect = f4;
    caps.metal.isPreFamily3GPU = !f7 && !f4;
    caps.metal.osAtLeast9 = os > 89999;
    caps.metal.osBefore8_1 = os < 80100;
    caps.metal.hasSetVertexBufferOffset = device.encoderHasSetVertexBufferOffset;
    caps.metal.hasTextureViews = device.textureHasNewTextureView;
    caps.metal.isGPUFamily2 = f1;
}
