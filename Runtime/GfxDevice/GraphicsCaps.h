#pragma once
// The capability record: what the GPU, its driver and the graphics API can do. One instance exists for
// the process (GetGraphicsCaps); it holds its defaults until a back end fills it once while the device is
// created (InitGraphicsCapsMetal; the OpenGL ES fill lives with its back end), after which
// FinishGraphicsCaps derives the deferred-path flags. Afterwards it is read-only from every thread,
// except activeTier, which the device's SetActiveTier rewrites.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/GraphicsFormatUsage.h"
#include "Runtime/Graphics/FormatTypes.h"

// Named bits of GraphicsCaps::shaderCaps.
enum ShaderCapsBits : uint32_t
{
    kShaderCapsMRT4 = 0x10,
    kShaderCapsDeferredBase = 0x80, // the deferred paths may be used
    kShaderCaps2DArray = 0x400,
    kShaderCapsInstancing = 0x800,
    kShaderCapsGeometry = 0x1000,
    kShaderCapsCubeArray = 0x2000,
    kShaderCapsCompute = 0x4000,
    kShaderCapsRandomWrite = 0x8000,
    kShaderCapsTessellation = 0x30000,
    kShaderCapsMRT8 = 0x200000,
};

// The OpenGL ES sub-record: written only by the OpenGL ES fill; zero otherwise.
struct GraphicsCapsGLES
{
    int32_t level = 0;
    bool isClamped = false;
    int32_t maxAttributes = 0;
    int32_t maxAASamples = 0;
    int32_t hasVertexTextures = 0;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxTransformFeedbackBufferBindings = 0;
    int32_t maxShaderStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniforms = 0;
    int64_t minBufferSize = 0;
    int32_t instancingBatchLimit = 0; // -1 = none
    int32_t instancingArraySize = 0;
    int32_t versionStringMajor = 0;
    int32_t supportedShaderTypes[10] = {};
    int32_t supportedShaderTypeCount = 0;
    int32_t backbufferColorFormat = 0;
    int32_t copyBufferTargets = 0;
    bool isVideoCoreGPU = false;
    bool isPowerVRGPU = false;
    bool isMaliGPU = false;
    bool isAdrenoGPU = false;
    bool isTegraGPU = false;
    bool isIntelGPU = false;
    bool isNvidiaGPU = false;
    bool isAMDGPU = false;
    bool isVivanteGPU = false;
    bool discardOnRenderTargetBind = false;
    bool clearOnRenderTargetBind = false;
    bool hasTextureSRGBDecode = false;
    bool hasFramebufferSRGBControl = false;
    bool hasTextureView = false;
    bool useProgramBinaryCache = false;
    bool hasUniformBuffer = false;
    bool hasDebugKHR = false;
    bool hasDebugLabel = false;
    bool hasBlitFramebuffer = false;
    bool hasMSAAResolve = false;
    uint32_t drawFramebufferTarget = 0;
    bool hasBlitFramebufferScaled = false;
    bool hasInvalidateFramebuffer = false;
    bool hasDrawBuffers = false;
    bool hasDepthOnlyDrawBufferFix = false;
    bool hasDepth24 = false;
    bool hasTextureSwizzle = false;
    bool hasTextureStorage = false;
    bool hasTextureBuffer = false;
    bool hasTextureBaseLevel = false;
    bool hasDirectStateAccess = false;
    bool usesDesktopContext = false;
    bool hasSamplerObjects = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasCopyBuffer = false;
    bool dynamicVBORingMode = false;
    bool hasES31Features = false;
    bool hasDrawIndirect = false;
    bool hasDrawBaseVertex = false;
    bool hasPackedDepthStencil = false;
    bool hasSyncObjects = false;
    bool isDesktopLevel = false;
    bool hasMultiview = false;
    bool hasClipDistance = false;
    bool hasDepthClamp = false;
    bool hasMultiSampledTextures = false;
    bool hasTextureStorageMultisample = false;
    bool needsStripTranspose = false;
    bool forceProgramRebind = false;
    bool hasHighPrecisionFragment = false;
    bool hasShaderTextureLOD = false;
    bool replaceShaderTextureLOD = false;
    bool unbindBuffersAfterUpdate = false;
    bool finishBeforeFirstUpload = false;
    bool colorMaskZeroWorkaround = false;
    bool keepTessControlShaderAttached = false;
    bool isAdreno4To6 = false;
    bool useVivanteWorkarounds = false;
    bool rebindArrayBufferWorkaround = false;
    bool hasTextureMaxLevel = false;
    bool noDepthTextureCubeMap = false;
    bool discardWithClear = false;
    bool multiSampleDisabled = false;
    bool keepShadersAttached = false;
    bool isAdrenoES3 = false;
    bool useMaliBufferWorkarounds = false;
    bool clearAlphaBeforePresent = false;
    bool hasDesktopFeatures = false;
    bool hasES2Compatibility = false;
    bool hasDisjointTimerQuery = false;
    bool hasCoverageSample = false;
    bool hasRenderToMipLevels = false;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
};

// The Metal sub-record: written only by the Metal fill.
struct GraphicsCapsMetal
{
    bool hasStoreAndMultisampleResolve = false;
    bool disableStoreAndResolve = false;
    bool isPreFamily3GPU = false;
    bool isGPUFamily3 = false;
    bool isGPUFamily3ForIndirect = false;
    bool osAtLeast9 = false;
    bool osBefore8_1 = false;
    bool keepComputePipelines = false;
    bool hasSetVertexBufferOffset = false;
    bool hasTextureViews = false;
    bool isAMD = false;
    bool isApple = false;
    bool isIntel = false;
    bool isNVIDIA = false;
    bool isGPUFamily2 = false;
};

struct GraphicsCaps
{
    GraphicsCaps();

    core::string rendererString;
    core::string vendorString;
    core::string versionString;
    core::string fixedVersionString;
    core::string driverVersionString;
    int32_t vendorID = 0;
    int32_t rendererID = 0;
    uint32_t shaderCaps = 1;
    int32_t activeTier = 2;
    uint32_t defaultVertexChannels = 4;
    float videoMemoryMB = 16.0f;
    bool uvStartsAtBottom = false;
    bool usesReversedZBuffer = false;
    int32_t maxAnisoLevel = 1;
    int32_t maxTexUnits = 8;
    int32_t maxConstantBufferSize = 0;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 64;
    int32_t maxRenderTextureSize = 128;
    int32_t maxTextureArraySlices = 1;
    int32_t maxRenderTargets = 1;
    int32_t maxRandomWriteTargets = 0;
    bool hasAnisoFilter = false;
    bool hasMipLevelBias = true;
    bool hasMipMaxLevel = false;
    bool hasStereoscopic3D = false;
    bool hasMultiSample = false;
    bool hasMultiSampleAutoResolve = false;
    bool hasMultiSampleAutoResolveArray = false;
    bool hasMemorylessRenderTextures = false;
    bool hasMemorylessMultiSample = false;
    bool hasSeparateMRTBlendStates = false;
    bool hasBlendMinMax = true;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasBlendLogicOps = false; // the logical blend operations
    bool has32BitIndexBuffer = true;
    bool hasTimerQuery = false;
    bool hasMultiSampledTextures = true;
    uint32_t graphicsFormatUsage[kGraphicsFormatCount] = {};
    bool supportsTextureFormat[kTextureFormatCount] = {};
    bool supportsRenderTextureFormat[kRenderTextureFormatCount] = {};
    bool supportsBlendingOnRenderTextureFormat[kRenderTextureFormatCount] = {};
    bool supportsRandomWriteOnRenderTextureFormat[kRenderTextureFormatCount] = {};
    uint64_t supportedSampleCounts[kSampleCountTableSize] = {};
    bool hasHalfFloatTextureFiltering = true;
    bool hasFloatTextureFiltering = true;
    bool hasDesktopFormatFiltering = true;
    bool hasMirrorOnceWrap = true;
    bool cubeShadowMapsInARGB32 = false;
    bool has3DTextures = false;
    int32_t npotSupport = 0;             // 0 none, 1 restricted, 2 full
    int32_t npotRenderTextureSupport = 0; // above 0: post-processing can run
    bool hasSRGBReadWrite = false;
    bool isGPUFamily3v2 = false;
    bool clearsPartialTargetsNatively = true;
    bool hasRenderToCubemap = true;
    bool has3DRenderTextures = false;
    bool hasShadows = true;
    bool hasRawShadowDepthSampling = true;
    bool hasNativeDepthTexture = false;
    bool hasStencilInDepthTexture = false;
    bool hasNativeShadowMap = true;
    bool hasTiledGPU = false;
    bool hasCameraDepthFromPass = false;
    bool hasGPUSkinning = false;
    bool hasComputeSkinning = false;
    uint32_t vertexFormatDimensions[13] = {}; // per vertex component format: bit d-1 = d components
    bool hasStaticDefaultVertexBuffers = false;
    bool supportsAsyncCompute = false;
    bool supportsGPUFence = false;
    bool hasNativeRenderPass = false;
    bool hasDeferredLighting = false;
    bool hasDeferredShading = false;
    int32_t singlePassStereoSupport = 0; // 0 none, 1 instancing, 3 multiview
    int32_t hasSparseTextures = 0;
    int32_t copyTextureSupport = 0; // 31: every kind of copy
    bool noShadowCascades = false;
    bool sRGBWriteNeedsSRGBTarget = false;
    bool hasDynamicResolution = false; // render textures may be scaled dynamically
    GraphicsCapsGLES gles;
    GraphicsCapsMetal metal;

    // Empties the five strings and gives their memory back (the device shut-down calls it).
    void ReleaseStrings();

    // Usage queries on graphicsFormatUsage. FindSupportedFormat answers the format itself when its bit
    // is set, else the first format along its fallback chain that has it, else kFormatNone.
    bool HasGraphicsFormatUsage(GraphicsFormat format, GraphicsFormatUsage usage, bool followFallback) const;
    GraphicsFormat FindSupportedFormat(GraphicsFormat format, uint32_t usageBit) const;
    // Mode 0: the format's own bit; mode 1: the format or a fallback; other modes: false.
    bool IsFormatSupported(GraphicsFormat format, int mode, uint32_t usageBit) const;

    // The managed format queries: out-of-range values log their fixed message and answer false.
    bool SupportsTextureFormatChecked(int format) const;
    bool SupportsRenderTextureFormatChecked(int format) const;
    bool SupportsBlendingOnRenderTextureFormatChecked(int format) const;
};

// The process-wide record (created on first use, destroyed at runtime clean-up).
GraphicsCaps& GetGraphicsCaps();

// Runs once after a back end's fill: the deferred-path flags from shaderCaps, render-texture support,
// the physical memory in MB (0 = unknown) and maxRenderTargets (on Metal deferred shading also needs
// GPU family 2); then announces the final capabilities (GlobalCallbacks::graphicsCapsReady).
void FinishGraphicsCaps(GraphicsCaps& caps, int physicalMemoryMB, bool isMetal);

// What the Metal capability fill asks of the Metal device. A back end (or a test) supplies the answers.
struct MetalDeviceCapsAnswers
{
    const char* deviceName = "";
    bool featureSetGPUFamily2v1 = false; // F(1)
    bool featureSetGPUFamily3v1 = false; // F(4)
    bool featureSetGPUFamily3v2 = false; // F(7)
    int osVersion = 0;                   // major * 10000 + minor * 100 + patch
    bool supportsSampleCount[33] = {};   // [n]: supportsTextureSampleCount n (1 to 32)
    float videoMemoryMB = 0.0f;          // the device's memory size in MB
    bool encoderHasSetVertexBufferOffset = false;
    bool textureHasNewTextureView = false;
};
// Fills caps from the answers (the Metal back end calls it just before it constructs its device).
void InitGraphicsCapsMetal(GraphicsCaps& caps, const MetalDeviceCapsAnswers& device);

// Texts of the format queries.
inline constexpr const char kGraphicsCapsInvalidTextureFormat[] =
    "Failed SupportsTextureFormat; format is not a valid TextureFormat";
inline constexpr const char kGraphicsCapsInvalidRenderTextureFormat[] =
    "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat";
inline constexpr const char kGraphicsCapsInvalidBlendingFormat[] =
    "Failed SupportsBlendingOnRenderTextureFormat; format is not a valid RenderTextureFormat";
