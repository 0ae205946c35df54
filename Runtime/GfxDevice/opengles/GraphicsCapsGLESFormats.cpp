// The graphics-format usage table of the OpenGL ES capability fill: one usage word per graphics format
// from the context level, the shader features and the extensions (bit 1 sample, bit 2 load-store, bit 3
// blend, bit 4 render; 26 = sample, blend and render).
#include <cstring>
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include "Runtime/GfxDevice/GraphicsFormatUsage.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/FormatTypes.h"

void FillGraphicsFormatUsageGLES(const GlesCapsSource& source, GraphicsCaps& caps, GLContextLevel level,
                                 bool clamped)
{
    auto has = [&](const char* name) { return source.HasExtension(name); };
    const uint32_t L = level;
    const bool desktop = IsDesktopGLLevel(level);
    const bool es3 = L >= 2 && L <= 4;
    const bool unclamped = !clamped;
    const GraphicsCapsGLES& gles = caps.gles;
    const uint32_t C = (caps.shaderCaps & kShaderCapsCompute) ? 4 : 0;
    const uint32_t CD = C != 0 && desktop ? 4 : 0;
    const uint32_t ne2 = L != 1 ? 2 : 0;
    const uint32_t ne26 = L != 1 ? 26 : 0;
    const uint32_t d24 = desktop ? 24 : 0;
    auto when = [](bool condition, uint32_t value) { return condition ? value : 0u; };

    const bool sRGB8 = L >= 2 || has("GL_EXT_sRGB");
    const bool rg = L != 1 || has("GL_EXT_texture_rg");
    const bool snorm = desktop || has("GL_EXT_render_snorm");
    const bool n16r = desktop || has("GL_EXT_texture_norm16");
    const bool n16s = !es3 || has("GL_EXT_texture_norm16");
    const bool halfS = L != 1 || (unclamped && has("GL_OES_texture_half_float"));
    const bool floatS = L != 1 || (unclamped && has("GL_OES_texture_float"));
    const bool pfS =
        L != 1 || (unclamped && (has("GL_APPLE_texture_packed_float") || has("GL_NV_packed_float")));
    bool halfR = false;
    if (desktop)
        halfR = true;
    else if (clamped)
        halfR = false;
    else if (has("GL_EXT_color_buffer_float"))
        halfR = !(L >= 1 && L <= 4 && gles.isAdrenoGPU &&
                  std::strstr(caps.rendererString.c_str(), "Adreno (TM) 3") != nullptr);
    else if (!has("GL_EXT_color_buffer_half_float"))
        halfR = false;
    else if (es3)
        halfR = true;
    else
        halfR = has("GL_EXT_texture_rg") && has("GL_OES_texture_half_float");
    const bool halfR2 =
        desktop || (unclamped && (has("GL_EXT_color_buffer_float") || has("GL_EXT_color_buffer_half_float")));
    const bool floatR =
        desktop || (unclamped && (has("WEBGL_color_buffer_float") || has("GL_EXT_color_buffer_float")));
    const bool floatRB = desktop || (unclamped && has("GL_EXT_color_buffer_float"));
    const bool fblend = has("EXT_float_blend");
    bool pfR = false;
    if (desktop || L == 4)
        pfR = true;
    else if (clamped)
        pfR = false;
    else if (L == 1)
        pfR = (has("GL_APPLE_texture_packed_float") && has("GL_APPLE_color_buffer_packed_float")) ||
              has("GL_NV_packed_float");
    else
        pfR = has("GL_EXT_color_buffer_float") || has("GL_APPLE_color_buffer_packed_float");
    const bool pfA = unclamped && (es3 || has("GL_APPLE_texture_packed_float")) &&
                     has("GL_APPLE_color_buffer_packed_float");
    const bool p2101010 = L != 1 || has("GL_EXT_texture_type_2_10_10_10_REV");
    const bool swz = gles.hasTextureSwizzle;
    const bool bgra = desktop || swz || has("GL_APPLE_texture_format_BGRA8888") ||
                      has("GL_EXT_texture_format_BGRA8888") || has("GL_IMG_texture_format_BGRA8888");
    const bool s3tc = desktop || (unclamped && (has("GL_EXT_texture_compression_s3tc") ||
                                                has("WEBGL_compressed_texture_s3tc") ||
                                                has("WEBKIT_WEBGL_compressed_texture_s3tc")));
    const bool s3tcSRGB =
        desktop || (unclamped && (has("GL_EXT_sRGB") || has("GL_NV_sRGB_formats") || gles.isIntelGPU ||
                                  has("WEBGL_compressed_texture_s3tc_srgb")));
    const bool rgtc =
        desktop ||
        (unclamped && (has("GL_ARB_texture_compression_rgtc") || has("GL_EXT_texture_compression_rgtc")));
    const bool bptc = L >= 9 || (unclamped && has("GL_ARB_texture_compression_bptc"));
    const bool pvrtc =
        unclamped && (has("GL_IMG_texture_compression_pvrtc") || has("WEBGL_compressed_texture_pvrtc"));
    const bool pvrtcSRGB = unclamped && has("GL_EXT_pvrtc_sRGB");
    const bool atc =
        unclamped && (has("GL_AMD_compressed_ATC_texture") || has("GL_ATI_texture_compression_atitc") ||
                      has("WEBGL_compressed_texture_atc"));
    const bool astc = (unclamped || L == 4) && (has("GL_KHR_texture_compression_astc_ldr") ||
                                                has("WEBGL_compressed_texture_astc_ldr"));
    const bool etc2 =
        !gles.isAMDGPU &&
        (L >= 10 || es3 ||
         (unclamped && (has("GL_ARB_ES3_compatibility") || has("WEBGL_compressed_texture_es3"))));
    const bool etc1 =
        etc2 ||
        (unclamped && (has("GL_OES_compressed_ETC1_RGB8_texture") || has("WEBGL_compressed_texture_etc1")));

    uint32_t* usage = caps.graphicsFormatUsage;
    auto set = [&](std::initializer_list<int> formats, uint32_t value)
    {
        for (int format : formats)
            if (format >= 0 && format < kGraphicsFormatCount)
                usage[format] = value;
    };
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        usage[format] = 0;
    set({1}, when(has("GL_EXT_texture_sRGB_R8"), 2));
    set({2}, when(has("GL_EXT_texture_sRGB_RG8"), 2));
    set({3, 4}, when(sRGB8, 26));
    set({5, 6}, when(rg, 26) | CD);
    set({7, 53, 54, 55, 87}, 26);
    set({8}, 26 | C);
    set({9, 10}, when(snorm, 24) | ne2 | CD);
    set({11}, ne2 | d24);
    set({12}, when(snorm, 24) | ne2 | C);
    set({13, 14, 17, 18, 29, 30, 33, 34, 38, 42}, ne26 | CD);
    set({15, 19, 31, 35, 39, 43, 90, 91, 92}, ne26);
    set({16, 20, 32, 36, 37, 40, 41, 44}, ne26 | C);
    set({21, 22, 24}, when(n16r, 24) | when(n16s, 2) | CD);
    set({23, 27}, when(n16s, 2) | d24);
    set({25, 26, 28}, when(n16s, 2) | when(snorm, 24) | CD);
    set({45, 46}, when(halfR, 24) | when(halfS && rg, 2) | CD);
    set({47}, d24 | when(halfS, 2));
    set({48}, when(halfS, 2) | when(halfR2, 24) | C);
    set({49}, when(floatRB, 16) | when(floatRB && fblend, 8) | when(floatS && rg, 2) | C);
    set({50}, when(floatRB, 16) | when(floatRB && fblend, 8) | when(floatS && rg, 2) | CD);
    set({51}, when(desktop, 16) | when(desktop && fblend, 8) | when(floatS, 2));
    set({52}, when(floatR, 16) | when(floatR && fblend, 8) | when(floatS, 2) | C);
    set({56, 57}, when(p2101010, 26) | CD);
    set({59}, when(pfS, 2) | when(pfA, 24));
    set({60}, when(pfS, 2) | when(pfR, 24) | CD);
    set({61}, when(L == 1 || swz, 2));
    set({62}, when(swz && n16s, 2));
    set({63, 65}, when(swz, 2));
    set({64, 66}, when(bgra, 2));
    set({67, 68, 69, 70, 71, 72, 73, 74, 76, 77}, ne2);
    set({88}, when(gles.hasDepth24, 26));
    set({89}, when(gles.hasPackedDepthStencil, 26));
    set({93, 95, 97}, when(s3tcSRGB, 2));
    set({94, 96, 98}, when(s3tc, 2));
    set({99, 100, 101, 102}, when(rgtc, 2));
    set({103, 104, 105, 106}, when(bptc, 2));
    set({107, 109, 111, 113}, when(pvrtcSRGB, 2));
    set({108, 110, 112, 114}, when(pvrtc, 2));
    set({115, 116}, when(atc, 2));
    set({117}, when(etc1, 2));
    set({118, 119, 120, 121, 122, 123, 124, 125, 126, 127}, when(etc2, 2));
    set({128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139}, when(astc, 2));
    set({141, 142}, 24);
    set({143}, when(caps.hasNativeDepthTexture, 16));
    set({144}, when(caps.hasNativeShadowMap, 16));
}

int GetGlesRenderTextureGraphicsFormat(int renderTextureFormat, bool srgb)
{
    // Linear / sRGB graphics format of each colour render-texture format (0: no sRGB variant).
    static constexpr int16_t kColorFormats[kRenderTextureFormatCount][2] = {
        {8, 4},   {143, 0}, {48, 0}, {144, 0}, {53, 0}, {55, 0}, {54, 0},  {141, 0}, {56, 0}, {142, 0},
        {24, 0},  {52, 0},  {50, 0}, {46, 0},  {49, 0}, {45, 0}, {5, 0},   {44, 0},  {42, 0}, {41, 0},
        {66, 64}, {145, 0}, {60, 0}, {22, 0},  {32, 0}, {6, 2},  {83, 82}, {81, 80},
    };
    if (renderTextureFormat < 0 || renderTextureFormat >= kRenderTextureFormatCount)
        return 0;
    const int16_t* row = kColorFormats[renderTextureFormat];
    return srgb && row[1] != 0 ? row[1] : row[0];
}

void FillLegacyFormatTablesGLES(GraphicsCaps& caps)
{
    for (int format = 0; format < kTextureFormatCount; ++format)
    {
        const GraphicsFormat graphics = GetGfxFormatForTextureFormat(static_cast<TextureFormat>(format), 0);
        caps.supportsTextureFormat[format] = graphics > 0 && graphics < kGraphicsFormatCount &&
                                             (caps.graphicsFormatUsage[graphics] & kUsageSample);
    }
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
    {
        const uint32_t usage = caps.graphicsFormatUsage[GetGlesRenderTextureGraphicsFormat(format, false)];
        caps.supportsRenderTextureFormat[format] = (usage & kUsageRender) != 0;
        caps.supportsRandomWriteOnRenderTextureFormat[format] = (usage & kUsageLoadStore) != 0;
        caps.supportsBlendingOnRenderTextureFormat[format] = (usage & kUsageBlend) != 0;
    }
}
