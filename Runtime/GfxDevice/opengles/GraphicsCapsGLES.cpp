#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Utilities/CommandLine.h"

int GlesApiCapsSource::GetInteger(GLenum name) const
{
    GLint value = 0;
    if (m_Api.glGetIntegerv != nullptr)
    {
        m_Api.glGetIntegerv(name, &value);
        // A query the context does not know leaves an error behind, not a value.
        if (m_Api.glGetError != nullptr && m_Api.glGetError() != GL_NO_ERROR)
            value = 0;
    }
    return value;
}

int GlesApiCapsSource::GetSystemMemoryMB() const
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>(
        std::min<long long>(static_cast<long long>(pages) * pageSize / (1024 * 1024), 1 << 30));
}

bool GlesApiCapsSource::HasCommandLineArgument(const char* name) const
{
    return ::HasCommandLineArgument(name);
}

int GetGlesVideoMemoryMB(int systemMemoryMB)
{
    if (systemMemoryMB <= 0)
        return 0;
    int64_t rounded = 1;
    while (rounded < systemMemoryMB)
        rounded <<= 1;
    return static_cast<int>(rounded / 4);
}

GlesVersionStrings ParseGlesVersionString(const char* version)
{
    const std::string text = version != nullptr ? version : "";
    std::vector<std::string> pieces;
    size_t at = 0;
    while (pieces.size() < 3)
    {
        at = text.find_first_not_of(' ', at);
        if (at == std::string::npos)
            break;
        const size_t end = text.find(' ', at);
        pieces.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end;
    }
    std::string rest;
    if (pieces.size() == 3)
    {
        const size_t start = text.find_first_not_of(' ', at);
        if (start != std::string::npos)
            rest = text.substr(start);
    }
    GlesVersionStrings result;
    result.driver = "n/a";
    if (pieces.size() >= 3 && pieces[0] == "OpenGL" && pieces[1] == "ES")
    {
        result.major = std::atoi(pieces[2].c_str());
        if (!rest.empty())
            result.driver = rest.c_str();
    }
    const bool startsWithOpenGL = !pieces.empty() && pieces[0] == "OpenGL";
    result.fixed = startsWithOpenGL ? text.c_str() : ("OpenGL " + text).c_str();
    return result;
}

namespace
{
GLContextLevel DetectLevel(GLContextLevel requested, int major, int minor)
{
    if (requested <= kGLLevelES31AEP)
        return major == 2 ? kGLLevelES20 : (major == 3 && minor == 0) ? kGLLevelES30 : kGLLevelGL45;
    if (major == 4)
        return static_cast<GLContextLevel>(std::min<int>(minor + 7, kGLLevelGL45));
    if (major == 3)
        return minor <= 2 ? kGLLevelGL32 : kGLLevelGL33;
    return kGLLevelGL45;
}

uint32_t BaseShaderCaps(GLContextLevel level)
{
    return GetGLContextLevelInfo(level).shaderCaps;
}
} // namespace

void InitGraphicsCapsGLES(const GlesCapsSource& source, GraphicsCaps& caps, GLContextLevel& level,
                          bool clamped)
{
    GraphicsCapsGLES& gles = caps.gles;
    auto has = [&](const char* name) { return source.HasExtension(name); };
    auto q = [&](GLenum name) { return source.GetInteger(name); };

    // Version and level.
    gles.majorVersion = gles.minorVersion = 0;
    GLContextLevel detected = kGLLevelES20;
    if (level == kGLLevelES20)
    {
        gles.majorVersion = 2;
        gles.minorVersion = 0;
    }
    else
    {
        gles.majorVersion = q(GL_MAJOR_VERSION);
        gles.minorVersion = q(GL_MINOR_VERSION);
        detected = DetectLevel(level, gles.majorVersion, gles.minorVersion);
    }
    level = std::min(level, detected);
    gles.level = static_cast<int32_t>(level);
    const uint32_t L = level;
    const bool desktop = IsDesktopGLLevel(level);
    const bool es3 = L >= 2 && L <= 4;
    const bool unclamped = !clamped;

    caps.defaultVertexChannels = 0x86;
    caps.shaderCaps = BaseShaderCaps(level);
    caps.vendorID = caps.rendererID = 0;
    caps.vendorString = source.GetString(0);
    caps.rendererString = source.GetString(1);
    caps.versionString = source.GetString(2);
    gles.isClamped = clamped;
    const GlesVersionStrings version = ParseGlesVersionString(caps.versionString.c_str());
    gles.versionStringMajor = version.major;
    caps.driverVersionString = version.driver;
    caps.fixedVersionString = version.fixed;

    // Vendor flags; every OpenGL ES GPU of this platform is treated as PowerVR.
    caps.uvStartsAtBottom = true;
    const char* renderer = caps.rendererString.c_str();
    auto rendererHas = [&](const char* text) { return std::strstr(renderer, text) != nullptr; };
    gles.isVideoCoreGPU = rendererHas("VideoCore");
    gles.isMaliGPU = rendererHas("Mali");
    gles.isAdrenoGPU = rendererHas("Adreno");
    gles.isTegraGPU = rendererHas("Tegra");
    gles.isIntelGPU = rendererHas("Intel");
    gles.isNvidiaGPU = rendererHas("NVIDIA");
    gles.isAMDGPU = rendererHas("AMD") || rendererHas("ATI");
    gles.isVivanteGPU = std::strstr(caps.vendorString.c_str(), "Vivante") != nullptr;
    gles.isPowerVRGPU = true;
    gles.discardOnRenderTargetBind = gles.isAdrenoGPU;
    gles.clearOnRenderTargetBind = gles.isPowerVRGPU || gles.isMaliGPU;
    caps.hasTiledGPU = caps.hasCameraDepthFromPass = caps.hasStaticDefaultVertexBuffers = true;
    caps.clearsPartialTargetsNatively = caps.hasGPUSkinning = caps.hasComputeSkinning = false;

    // The OpenGL ES sub-record.
    gles.maxAttributes = std::min(q(GL_MAX_VERTEX_ATTRIBS), 15);
    gles.hasVertexTextures = q(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    gles.hasUniformBuffer = desktop || es3 || (unclamped && has("GL_ARB_uniform_buffer_object"));
    gles.maxUniformBlockSize = gles.hasUniformBuffer ? q(GL_MAX_UNIFORM_BLOCK_SIZE) : 0;
    gles.maxUniformBufferBindings =
        gles.hasUniformBuffer ? std::min(q(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64) : 0;
    gles.maxVertexUniforms =
        L == 1 ? q(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : q(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gles.minBufferSize = 64;
    gles.instancingBatchLimit = (gles.isAdrenoGPU || gles.isPowerVRGPU) ? 128 : -1;
    gles.instancingArraySize = (gles.isAdrenoGPU || gles.isPowerVRGPU) ? 128 : 2;
    gles.hasDrawBuffers = L >= 2 || has("WEBGL_draw_buffers") ||
                          (has("GL_NV_draw_buffers") && has("GL_NV_fbo_color_attachments"));
    gles.hasDepth24 = L != 1 || has("GL_OES_depth24");
    gles.hasTextureSwizzle =
        !rendererHas("Radeon HD 2") && !rendererHas("Radeon HD 3") && !rendererHas("Radeon HD 4") &&
        ((L >= 6 && L <= 12) || es3 ||
         (unclamped && (has("GL_ARB_texture_swizzle") || has("GL_EXT_texture_swizzle"))));
    gles.hasTextureStorage = (L >= 9 || es3)                                  ? true
                             : clamped                                        ? false
                             : has("GL_ARB_texture_storage")                  ? true
                             : !has("GL_EXT_texture_storage")                 ? false
                             : (L == 1 && !has("GL_APPLE_texture_max_level")) ? gles.versionStringMajor > 2
                                                                              : true;
    gles.hasTextureBaseLevel = L != 1;
    gles.hasTextureMaxLevel = L != 1 || (unclamped && has("GL_APPLE_texture_max_level"));
    gles.hasSamplerObjects = (L >= 6 && L <= 12) || es3 || (unclamped && has("GL_ARB_sampler_objects"));
    gles.hasMapBufferRange =
        desktop || es3 || (unclamped && (has("GL_EXT_map_buffer_range") || has("GL_ARB_map_buffer_range")));
    gles.hasCopyBuffer = desktop || es3 || (unclamped && has("GL_ARB_copy_buffer"));
    gles.copyBufferTargets = gles.hasCopyBuffer ? 2 : 1;
    gles.hasES31Features = gles.hasMultiSampledTextures = L >= 3;
    gles.hasPackedDepthStencil =
        L >= 2 || has("GL_OES_packed_depth_stencil") || has("GL_EXT_packed_depth_stencil");
    gles.hasSyncObjects = L >= 2;
    gles.isDesktopLevel = gles.hasDesktopFeatures = desktop;
    gles.hasTextureStorageMultisample = L == 3 || L == 4 || L >= 10;
    gles.hasTextureSRGBDecode = unclamped && has("GL_EXT_texture_sRGB_decode");
    gles.hasDebugLabel = has("GL_EXT_debug_label");
    if (desktop)
        gles.hasBlitFramebuffer = gles.hasMSAAResolve = true;
    else if (es3 || clamped)
    {
        gles.hasBlitFramebuffer = es3;
        gles.hasMSAAResolve = gles.hasBlitFramebuffer || has("GL_APPLE_framebuffer_multisample");
    }
    else if (has("GL_NV_framebuffer_blit") && has("GL_NV_read_buffer"))
        gles.hasBlitFramebuffer = gles.hasMSAAResolve = true;
    else
    {
        gles.hasBlitFramebuffer = has("GL_ARB_framebuffer_blit");
        gles.hasMSAAResolve = gles.hasBlitFramebuffer || has("GL_APPLE_framebuffer_multisample");
    }
    gles.drawFramebufferTarget =
        gles.hasMSAAResolve && gles.isVivanteGPU ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasInvalidateFramebuffer =
        L >= 10 || es3 ||
        (unclamped && (has("GL_ARB_invalidate_subdata") || has("GL_EXT_discard_framebuffer")));
    gles.useVivanteWorkarounds = gles.isVivanteGPU;
    gles.hasRenderToMipLevels = L != 1 || has("GL_OES_fbo_render_mipmap");
    // OpenGL ES 2.0 may lack high fragment precision; the shader precision query is not asked here.
    gles.hasHighPrecisionFragment = L != 1;

    gles.hasRenderToMipLevels = L != 1 || has("GL_OES_fbo_render_mipmap");
    gles.hasBlitFramebufferScaled = unclamped && has("GL_EXT_framebuffer_multisample_blit_scaled");
    gles.hasDepthOnlyDrawBufferFix =
        desktop && (!has("GL_ARB_ES2_compatibility") || gles.isIntelGPU || gles.isAMDGPU);
    gles.hasTextureBuffer =
        (L >= 10 && L <= 12) || (unclamped && (L == 3 || L == 4) && has("GL_EXT_texture_buffer"));
    gles.hasTextureView =
        (L >= 10 && L <= 12) || (unclamped && (has("GL_ARB_texture_view") || has("GL_OES_texture_view") ||
                                               has("GL_EXT_texture_view")));
    gles.hasDirectStateAccess =
        L == 12 || (unclamped && (has("GL_EXT_direct_state_access") || has("GL_ARB_direct_state_access")));
    gles.usesDesktopContext = desktop || source.HasCommandLineArgument("force-desktop-glcontext");
    gles.hasMapBuffer =
        desktop || (unclamped && (has("GL_OES_mapbuffer") || has("GL_ARB_vertex_buffer_object")));
    gles.hasDrawIndirect =
        L == 3 || L == 4 || (L >= 7 && L <= 12) || (unclamped && has("GL_ARB_draw_indirect"));
    gles.hasDrawBaseVertex = desktop || (unclamped && (has("GL_EXT_draw_elements_base_vertex") ||
                                                       has("GL_OES_draw_elements_base_vertex") ||
                                                       has("GL_ARB_draw_elements_base_vertex")));
    gles.hasMultiview = unclamped && es3 && has("GL_OVR_multiview");
    gles.hasClipDistance = desktop || (unclamped && has("GL_EXT_clip_cull_distance"));
    gles.hasDepthClamp = desktop || (unclamped && has("GL_ARB_depth_clamp"));
    gles.hasShaderTextureLOD = L != 1 || has("GL_EXT_shader_texture_lod");
    gles.isAdreno4To6 =
        gles.isAdrenoGPU && L >= 1 && L <= 4 &&
        (rendererHas("Adreno (TM) 4") || rendererHas("Adreno (TM) 5") || rendererHas("Adreno (TM) 6"));
    gles.keepTessControlShaderAttached = gles.isAdrenoGPU;
    gles.useMaliBufferWorkarounds = gles.isMaliGPU;
    gles.hasES2Compatibility =
        (L >= 1 && L <= 4) || (L >= 8 && L <= 12) || (unclamped && has("GL_ARB_ES2_compatibility"));
    // Timer queries that can be disjoint: not when clamped, nor on GPUs whose drivers misreport them.
    const auto disjointTimerQuery = [&](bool clampedContext)
    {
        return !clampedContext && !gles.isNvidiaGPU && !gles.isTegraGPU && !gles.isAdrenoGPU &&
               has("GL_EXT_disjoint_timer_query");
    };
    gles.hasDisjointTimerQuery = disjointTimerQuery(clamped);
    gles.hasCoverageSample = unclamped && has("GL_NV_coverage_sample");
    // Always off on this platform.
    gles.hasFramebufferSRGBControl = gles.hasDebugKHR = gles.dynamicVBORingMode = gles.discardWithClear =
        gles.multiSampleDisabled = gles.keepShadersAttached = gles.clearAlphaBeforePresent = false;
    if (L == 1)
        gles.maxTransformFeedbackBufferBindings = 0;
    else if ((L >= 7 && L <= 12) || ((L == 5 || L == 6) && unclamped && has("GL_ARB_transform_feedback3")))
        gles.maxTransformFeedbackBufferBindings =
            std::min(q(0x8E70 /* GL_MAX_TRANSFORM_FEEDBACK_BUFFERS */), 4);
    else
        gles.maxTransformFeedbackBufferBindings = 1;
    // The program types the context runs, best first.
    gles.supportedShaderTypeCount = 0;
    auto addShaderType = [&](int32_t type)
    { gles.supportedShaderTypes[gles.supportedShaderTypeCount++] = type; };
    if (desktop)
    {
        addShaderType(kGpuProgramGLCore32);
        if (L >= 8)
            addShaderType(kGpuProgramGLCore41);
        if (L >= 10)
            addShaderType(kGpuProgramGLCore43);
    }
    else if (L == 1)
        addShaderType(kGpuProgramGLES);
    else
    {
        addShaderType(kGpuProgramGLES3);
        if (L == 3 || L == 4)
            addShaderType(kGpuProgramGLES31);
        if (L == 4)
            addShaderType(kGpuProgramGLES31AEP);
    }
    // A 16-bit default framebuffer (5, 6 and 5 bits) on OpenGL ES.
    gles.backbufferColorFormat =
        L >= 1 && L <= 4 && q(GL_RED_BITS) == 5 && q(GL_GREEN_BITS) == 6 && q(GL_BLUE_BITS) == 5 ? 4 : 0;

    // Top-level limits and flags.
    caps.maxAnisoLevel = unclamped && (has("GL_EXT_texture_filter_anisotropic") ||
                                       has("WEBKIT_EXT_texture_filter_anisotropic"))
                             ? q(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)
                             : 1;
    caps.hasAnisoFilter = caps.maxAnisoLevel > 1;
    caps.maxTexUnits = std::min(q(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxConstantBufferSize = gles.maxUniformBlockSize;
    caps.maxTextureSize = q(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = q(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = q(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasMipLevelBias = desktop;
    caps.hasMipMaxLevel = L != 1 || (unclamped && has("GL_APPLE_texture_max_level"));
    caps.hasSeparateMRTBlendStates = (L >= 7) || (desktop && has("GL_ARB_draw_buffers_blend"));
    caps.hasBlendMinMax = L != 1 || has("GL_EXT_blend_minmax");
    caps.hasBlendAdvanced = (L == 4 || unclamped) &&
                            (has("GL_KHR_blend_equation_advanced") || has("GL_NV_blend_equation_advanced"));
    caps.hasBlendAdvancedCoherent = unclamped && (has("GL_KHR_blend_equation_advanced_coherent") ||
                                                  has("GL_NV_blend_equation_advanced_coherent"));
    caps.has32BitIndexBuffer = desktop || es3 || (unclamped && has("GL_OES_element_index_uint"));
    caps.hasMultiSampledTextures = L >= 3;
    caps.hasHalfFloatTextureFiltering =
        L != 1 || has("GL_OES_texture_half_float_linear") || has("GL_ARB_texture_float");
    caps.hasFloatTextureFiltering =
        desktop || has("GL_OES_texture_float_linear") || has("GL_ARB_texture_float");
    caps.hasDesktopFormatFiltering = !(L >= 1 && L <= 4);
    caps.cubeShadowMapsInARGB32 = L >= 1 && L <= 4;
    caps.has3DTextures = L != 1 || has("GL_OES_texture_3D");
    caps.hasTimerQuery =
        (L >= 6 && L <= 12) ||
        (unclamped && (has("GL_ARB_timer_query") || has("GL_NV_timer_query") || disjointTimerQuery(false)));
    caps.hasMirrorOnceWrap =
        L == 11 || L == 12 ||
        (unclamped &&
         (has("GL_EXT_texture_mirror_clamp_to_edge") || has("GL_ARB_texture_mirror_clamp_to_edge") ||
          has("GL_EXT_texture_mirror_clamp") || has("GL_ATI_texture_mirror_once")));
    caps.hasStereoscopic3D = desktop && q(0x0C33 /* GL_STEREO */) == 1;
    caps.singlePassStereoSupport = desktop ? 1 : gles.hasMultiview ? 3 : 0;
    caps.hasMultiSampleAutoResolveArray =
        unclamped && es3 && has("GL_OVR_multiview_multisampled_render_to_texture");
    caps.videoMemoryMB = GetGlesVideoMemoryMB(source.GetSystemMemoryMB());
    caps.activeTier = source.GetDeviceGeneration() > 17 ? 1 : 0;
    caps.npotSupport = L != 1 ? 2 : (clamped || gles.isVideoCoreGPU) ? 1 : has("GL_OES_texture_npot") ? 2 : 1;
    caps.npotRenderTextureSupport = caps.npotSupport;
    caps.hasSRGBReadWrite = L != 1 || (has("GL_EXT_sRGB") && has("GL_EXT_pvrtc_sRGB"));
    caps.hasShadows = caps.hasRawShadowDepthSampling = caps.hasNativeShadowMap =
        has("GL_EXT_shadow_samplers");
    caps.hasNativeDepthTexture = L != 1 || has("GL_OES_depth_texture") || has("GL_GOOGLE_depth_texture") ||
                                 has("WEBGL_depth_texture") || has("GL_WEBGL_depth_texture") ||
                                 has("GL_ARB_depth_texture");
    caps.hasStencilInDepthTexture =
        caps.hasNativeDepthTexture && !gles.noDepthTextureCubeMap && gles.hasPackedDepthStencil;
    caps.copyTextureSupport =
        (L == 4 || L >= 10 ||
         (unclamped && (has("GL_ARB_copy_image") || has("GL_OES_copy_image") || has("GL_EXT_copy_image"))))
            ? 31
            : 0;
    caps.hasSparseTextures = unclamped && (has("GL_ARB_sparse_texture") || has("GL_EXT_sparse_texture"));
    caps.noShadowCascades = L == 1;
    for (uint32_t& dimensions : caps.vertexFormatDimensions)
        dimensions = 15;
    caps.vertexFormatDimensions[1] =
        (desktop || es3 || (unclamped && has("GL_OES_vertex_half_float"))) ? 15 : 0;

    // Shader features.
    if (L != 1 && !gles.isVivanteGPU)
        caps.shaderCaps |= kShaderCaps2DArray;
    if (L >= 7 || (unclamped && L >= 5 &&
                   (has("GL_ARB_texture_cube_map_array") || has("GL_OES_texture_cube_map_array") ||
                    has("GL_EXT_texture_cube_map_array"))))
        caps.shaderCaps |= kShaderCapsCubeArray;
    const bool compute =
        L >= 10 || L == 3 || L == 4 ||
        (unclamped && has("GL_ARB_compute_shader") && has("GL_ARB_shader_image_load_store") &&
         has("GL_ARB_shader_storage_buffer_object"));
    if (compute)
    {
        caps.shaderCaps |= kShaderCapsCompute;
        gles.maxShaderStorageBufferBindings = std::min(q(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min(q(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 24);
    }
    if (desktop ||
        ((L == 4 || unclamped) &&
         (has("GL_ARB_geometry_shader4") || has("GL_OES_geometry_shader") || has("GL_EXT_geometry_shader"))))
        caps.shaderCaps |= kShaderCapsGeometry;
    if (L >= 7 ||
        ((L == 4 || unclamped) && (has("GL_ARB_tessellation_shader") || has("GL_OES_tessellation_shader") ||
                                   has("GL_EXT_tessellation_shader"))))
        caps.shaderCaps |= kShaderCapsTessellation;
    caps.shaderCaps &= ~static_cast<uint32_t>(kShaderCapsInstancing);
    if (gles.hasUniformBuffer &&
        (desktop || es3 ||
         (unclamped && (has("GL_NV_draw_instanced") || has("GL_EXT_draw_instanced") ||
                        has("GL_ARB_draw_instanced") || has("ANGLE_instanced_arrays")))))
        caps.shaderCaps |= kShaderCapsInstancing;
    caps.maxTextureArraySlices = (caps.shaderCaps & kShaderCaps2DArray) ? q(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    caps.has3DRenderTextures = caps.has3DTextures && (caps.shaderCaps & kShaderCaps2DArray) != 0;
    caps.shaderCaps &= ~static_cast<uint32_t>(kShaderCapsMRT4 | kShaderCapsMRT8);
    caps.maxRenderTargets = 1;
    if (gles.hasDrawBuffers)
    {
        caps.maxRenderTargets = std::clamp(q(GL_MAX_COLOR_ATTACHMENTS), 1, 8);
        if (caps.maxRenderTargets >= 4)
            caps.shaderCaps |= kShaderCapsMRT4;
        if (caps.maxRenderTargets >= 8)
            caps.shaderCaps |= kShaderCapsMRT8;
    }
    caps.maxRandomWriteTargets = 0;
    if (caps.shaderCaps & kShaderCapsCompute)
    {
        caps.maxRandomWriteTargets = std::min(gles.maxShaderStorageBufferBindings, q(GL_MAX_IMAGE_UNITS));
        if (caps.maxRandomWriteTargets >= 1)
            caps.shaderCaps |= kShaderCapsRandomWrite;
        else
            caps.shaderCaps &= ~static_cast<uint32_t>(kShaderCapsRandomWrite);
    }

    // Multisampling.
    caps.hasMultiSampleAutoResolve = unclamped && (has("GL_EXT_multisampled_render_to_texture") ||
                                                   has("GL_IMG_multisampled_render_to_texture"));
    if (L >= 2)
        caps.hasMultiSample = true;
    else if (clamped || caps.hasMultiSampleAutoResolve)
        caps.hasMultiSample = caps.hasMultiSampleAutoResolve;
    else if (has("GL_ARB_framebuffer_object") || has("GL_APPLE_framebuffer_multisample"))
        caps.hasMultiSample = true;
    else
        caps.hasMultiSample = has("GL_NV_framebuffer_multisample") && has("GL_NV_framebuffer_blit");
    if (!caps.hasMultiSample && !caps.hasMultiSampleAutoResolve)
        gles.maxAASamples = 1;
    else
    {
        gles.maxAASamples = has("GL_IMG_multisampled_render_to_texture") ? q(0x9135 /* GL_MAX_SAMPLES_IMG */)
                                                                         : q(GL_MAX_SAMPLES);
        if (gles.maxAASamples == 0)
        {
            caps.hasMultiSample = caps.hasMultiSampleAutoResolve = false;
            gles.maxAASamples = 1;
        }
    }

    FillGraphicsFormatUsageGLES(source, caps, level, clamped);
}
