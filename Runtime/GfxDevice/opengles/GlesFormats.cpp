#include "Runtime/GfxDevice/opengles/GlesFormats.h"

namespace
{
// Enums of desktop GL and of extensions that the ES headers name differently or not at all.
constexpr GLenum kGL_R16 = 0x822A, kGL_RG16 = 0x822C, kGL_RGB16 = 0x8054, kGL_RGBA16 = 0x805B;
constexpr GLenum kGL_R16_SNORM = 0x8F98, kGL_RG16_SNORM = 0x8F99, kGL_RGB16_SNORM = 0x8F9A,
                 kGL_RGBA16_SNORM = 0x8F9B;
constexpr GLenum kGL_ALPHA8 = 0x803C, kGL_ALPHA16 = 0x803E;
constexpr GLenum kGL_BGRA = 0x80E1, kGL_BGRA8 = 0x93A1;
constexpr GLenum kGL_SRGB_ALPHA = 0x8C42;
constexpr GLenum kGL_HALF_FLOAT_OES = 0x8D61;
constexpr GLenum kGL_DEPTH_COMPONENT16_NONLINEAR_NV = 0x8E2C;
constexpr GLenum kGL_SR8 = 0x8FBD, kGL_SRG8 = 0x8FBE;
constexpr GLenum kGL_ETC1_RGB8_OES = 0x8D64;
constexpr GLenum kGL_ATC_RGB_AMD = 0x8C92, kGL_ATC_RGBA_INTERPOLATED_ALPHA_AMD = 0x87EE;
constexpr GLenum kGL_BUFFER_OBJECT_EXT = 0x9151, kGL_SHADER_OBJECT_EXT = 0x8B48,
                 kGL_PROGRAM_OBJECT_EXT = 0x8B40, kGL_VERTEX_ARRAY_OBJECT_EXT = 0x9154,
                 kGL_QUERY_OBJECT_EXT = 0x9153;

// Compressed rows 93 to 139 (after them: 140 none, 141-144 RGBA4, 145 none).
const GLenum kCompressedRows[] = {
    0x8C4C,
    0x83F0,
    0x8C4E,
    0x83F2,
    0x8C4F,
    0x83F3, // S3TC DXT1/3/5, sRGB then linear
    0x8DBB,
    0x8DBC,
    0x8DBD,
    0x8DBE, // RGTC1 and RGTC2, unsigned then signed
    0x8E8F,
    0x8E8E,
    0x8E8D,
    0x8E8C, // BPTC
    0x8A54,
    0x8C01,
    0x8A55,
    0x8C00,
    0x8A56,
    0x8C03,
    0x8A57,
    0x8C02, // PVRTC
    kGL_ATC_RGB_AMD,
    kGL_ATC_RGBA_INTERPOLATED_ALPHA_AMD,
    0, // ETC1 (by level)
    0x9275,
    0x9274,
    0x9277,
    0x9276,
    0x9279,
    0x9278, // ETC2
    0x9270,
    0x9271,
    0x9272,
    0x9273, // EAC
    0x93D0,
    0x93B0,
    0x93D2,
    0x93B2,
    0x93D4,
    0x93B4, // ASTC 4x4, 5x5, 6x6
    0x93D7,
    0x93B7,
    0x93DB,
    0x93BB,
    0x93DD,
    0x93BD, // ASTC 8x8, 10x10, 12x12
};
static_assert(sizeof(kCompressedRows) / sizeof(kCompressedRows[0]) == 47);
constexpr int kFirstCompressedRow = 93;
constexpr int kEtc1Row = 117;
} // namespace

GlesFormatCaps QueryGlesFormatCaps(const GlesApi& api)
{
    const GLContextLevel level = api.GetLevel();
    const bool es2 = level == kGLLevelES20;
    const bool desktop = IsDesktopGLLevel(level);
    GlesFormatCaps caps;
    caps.sRGBReadWrite = !es2 || api.HasExtension("GL_EXT_sRGB");
    caps.textureStorage = !es2 || api.HasExtension("GL_EXT_texture_storage");
    caps.textureSwizzle = !es2;
    caps.depth24 = !es2 || api.HasExtension("GL_OES_depth24");
    caps.depthNonLinear = api.HasExtension("GL_NV_depth_nonlinear");
    caps.packedDepthStencil = !es2 || api.HasExtension("GL_OES_packed_depth_stencil");
    caps.msaaResolve = !es2 || desktop;
    caps.debugKHR = desktop ? api.glDebugMessageInsert != nullptr : api.HasExtension("GL_KHR_debug");
    return caps;
}

void GlesTranslationTables::Build(const GlesFormatCaps& caps, GLContextLevel level)
{
    const bool es2 = level == kGLLevelES20;
    const bool desktop = IsDesktopGLLevel(level);
    const bool sized = !es2 || caps.textureStorage;
    const uint32_t T = caps.textureStorage ? kGlesFormatImmutable : 0;
    const GLenum srgb3 = sized ? GL_SRGB8 : GL_SRGB;
    const GLenum srgb3fmt = (sized || !caps.sRGBReadWrite) ? GL_RGB : GL_SRGB;
    const GLenum srgb4 = sized ? GL_SRGB8_ALPHA8 : kGL_SRGB_ALPHA;
    const GLenum srgb4fmt = (sized || !caps.sRGBReadWrite) ? GL_RGBA : kGL_SRGB_ALPHA;
    const GLenum half = es2 ? kGL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    GLenum bgraInternal, bgraFormat;
    if (caps.textureSwizzle)
    {
        bgraInternal = sized ? GL_RGBA8 : GL_RGBA;
        bgraFormat = GL_RGBA;
    }
    else
    {
        bgraFormat = kGL_BGRA;
        bgraInternal = desktop ? GL_RGBA8 : (caps.textureStorage ? kGL_BGRA8 : kGL_BGRA);
    }
    const GLenum alphaInternal = caps.textureSwizzle ? GL_R8 : GL_ALPHA;
    const GLenum alphaFormat = caps.textureSwizzle ? GL_RED : GL_ALPHA;
    const GLenum depth16 = caps.depthNonLinear ? kGL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    const GLenum depth24 = caps.depth24 ? GL_DEPTH_COMPONENT24 : depth16;
    const GLenum depth24type = caps.depth24 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;

    struct Row
    {
        int index;
        GLenum internalFormat, externalFormat, type;
    };
    const Row rows[] = {
        {1, kGL_SR8, GL_RED, GL_UNSIGNED_BYTE},
        {2, kGL_SRG8, GL_RG, GL_UNSIGNED_BYTE},
        {3, srgb3, srgb3fmt, GL_UNSIGNED_BYTE},
        {4, srgb4, srgb4fmt, GL_UNSIGNED_BYTE},
        {5, GL_R8, GL_RED, GL_UNSIGNED_BYTE},
        {6, GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
        {7, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {9, GL_R8_SNORM, GL_RED, GL_BYTE},
        {10, GL_RG8_SNORM, GL_RG, GL_BYTE},
        {11, GL_RGB8_SNORM, GL_RGB, GL_BYTE},
        {12, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
        {13, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE},
        {14, GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE},
        {15, GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
        {16, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
        {17, GL_R8I, GL_RED_INTEGER, GL_BYTE},
        {18, GL_RG8I, GL_RG_INTEGER, GL_BYTE},
        {19, GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
        {20, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
        {21, kGL_R16, GL_RED, GL_UNSIGNED_SHORT},
        {22, kGL_RG16, GL_RG, GL_UNSIGNED_SHORT},
        {23, kGL_RGB16, GL_RGB, GL_UNSIGNED_SHORT},
        {24, kGL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT},
        {25, kGL_R16_SNORM, GL_RED, GL_SHORT},
        {26, kGL_RG16_SNORM, GL_RG, GL_SHORT},
        {27, kGL_RGB16_SNORM, GL_RGB, GL_SHORT},
        {28, kGL_RGBA16_SNORM, GL_RGBA, GL_SHORT},
        {29, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
        {30, GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT},
        {31, GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT},
        {32, GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
        {33, GL_R16I, GL_RED_INTEGER, GL_SHORT},
        {34, GL_RG16I, GL_RG_INTEGER, GL_SHORT},
        {35, GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
        {36, GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
        {37, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
        {38, GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
        {39, GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT},
        {40, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
        {41, GL_R32I, GL_RED_INTEGER, GL_INT},
        {42, GL_RG32I, GL_RG_INTEGER, GL_INT},
        {43, GL_RGB32I, GL_RGB_INTEGER, GL_INT},
        {44, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
        {45, GL_R16F, GL_RED, half},
        {46, GL_RG16F, GL_RG, half},
        {47, GL_RGB16F, GL_RGB, half},
        {48, GL_RGBA16F, GL_RGBA, half},
        {49, GL_R32F, GL_RED, GL_FLOAT},
        {50, GL_RG32F, GL_RG, GL_FLOAT},
        {51, GL_RGB32F, GL_RGB, GL_FLOAT},
        {52, GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {53, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {54, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {55, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {56, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {57, GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {59, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
        {60, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
        {61, alphaInternal, alphaFormat, GL_UNSIGNED_BYTE},
        {62, kGL_R16, GL_RED, GL_UNSIGNED_SHORT},
        {63, srgb3, srgb3fmt, GL_UNSIGNED_BYTE},
        {64, srgb4, bgraFormat, GL_UNSIGNED_BYTE},
        {65, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {66, bgraInternal, bgraFormat, GL_UNSIGNED_BYTE},
        {67, GL_RGB8_SNORM, GL_RGB, GL_BYTE},
        {68, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
        {69, GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
        {70, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
        {71, GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
        {72, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
        {73, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {74, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {75, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {76, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {77, GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {84, srgb3, GL_RGBA, GL_UNSIGNED_BYTE},
        {85, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {86, GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {87, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
        {88, depth24, GL_DEPTH_COMPONENT, depth24type},
        {89, caps.packedDepthStencil ? GL_DEPTH24_STENCIL8 : depth24,
         static_cast<GLenum>(caps.packedDepthStencil ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT),
         caps.packedDepthStencil ? GL_UNSIGNED_INT_24_8 : depth24type},
        {90, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
        {91, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
        {92, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE},
        {141, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {142, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {143, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {144, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    };
    for (GlesFormatDesc& desc : m_Formats)
        desc = GlesFormatDesc();
    for (const Row& row : rows)
        m_Formats[row.index] = GlesFormatDesc{row.internalFormat, row.externalFormat, row.type, 0};
    for (int i = 0; i < static_cast<int>(sizeof(kCompressedRows) / sizeof(kCompressedRows[0])); ++i)
        m_Formats[kFirstCompressedRow + i].internalFormat = kCompressedRows[i];
    m_Formats[kEtc1Row].internalFormat = es2 ? kGL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2;
    // Every row takes the storage flag except the empty ones, the DXT rows under the Vivante workaround,
    // and the alpha-only row without swizzling.
    for (int i = 0; i < kGlesGraphicsFormatCount; ++i)
        if (m_Formats[i].internalFormat != 0)
            m_Formats[i].flags = T;
    if (caps.vivanteWorkarounds)
        for (int i = 93; i <= 98; ++i)
            m_Formats[i].flags = 0;
    if (!caps.textureSwizzle)
        m_Formats[61].flags = 0;

    const GlesVertexFormat normalised{GL_UNSIGNED_BYTE, 2};
    const GlesVertexFormat vertexFormats[kGlesVertexFormatCount] = {
        {GL_FLOAT, 0}, {half, 0},
        normalised,    normalised,
        {GL_BYTE, 2},  {GL_UNSIGNED_SHORT, 2},
        {GL_SHORT, 2}, {GL_UNSIGNED_BYTE, 1},
        {GL_BYTE, 1},  {GL_UNSIGNED_SHORT, 1},
        {GL_SHORT, 1}, {GL_UNSIGNED_INT, 1},
        {GL_INT, 1},
    };
    for (int i = 0; i < kGlesVertexFormatCount; ++i)
        m_VertexFormats[i] = vertexFormats[i];

    const GLenum labels[kGlesObjectKindCount] = {
        caps.debugKHR ? GL_BUFFER : kGL_BUFFER_OBJECT_EXT,
        caps.debugKHR ? GL_SHADER : kGL_SHADER_OBJECT_EXT,
        caps.debugKHR ? GL_PROGRAM : kGL_PROGRAM_OBJECT_EXT,
        caps.debugKHR ? GL_VERTEX_ARRAY : kGL_VERTEX_ARRAY_OBJECT_EXT,
        caps.debugKHR ? GL_QUERY : kGL_QUERY_OBJECT_EXT,
        GL_TRANSFORM_FEEDBACK,
        GL_SAMPLER,
        GL_TEXTURE,
        GL_RENDERBUFFER,
        GL_FRAMEBUFFER,
    };
    for (int i = 0; i < kGlesObjectKindCount; ++i)
        m_Labels[i] = labels[i];

    m_DrawTarget = caps.msaaResolve ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_ReadTarget = caps.msaaResolve ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

const GlesFormatDesc& GlesTranslationTables::GetFormatDesc(int graphicsFormat) const
{
    return m_Formats[graphicsFormat >= 0 && graphicsFormat < kGlesGraphicsFormatCount ? graphicsFormat : 0];
}

GlesVertexFormat GlesTranslationTables::GetVertexFormat(int componentFormat) const
{
    return componentFormat >= 0 && componentFormat < kGlesVertexFormatCount ? m_VertexFormats[componentFormat]
                                                                            : GlesVertexFormat();
}

GLenum GlesTranslationTables::GetLabelIdentifier(GlesObjectKind kind) const
{
    return kind >= 0 && kind < kGlesObjectKindCount ? m_Labels[kind] : 0;
}

GLenum GlesTranslationTables::GetTarget(int dimension, int index) const
{
    static const GLenum kDefaultTargets[] = {
        GL_TEXTURE_2D,    GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY,
        GL_TEXTURE_BUFFER};
    if (dimension < 2 || dimension > 7 || index != 0)
        return 0;
    return kDefaultTargets[dimension - 2];
}

int GlesTranslationTables::GetDimensionFromTarget(GLenum target) const
{
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        return 2;
    for (int dimension = 2; dimension <= 7; ++dimension)
        if (GetTarget(dimension, 0) == target)
            return dimension;
    return -1;
}

int GlesTranslationTables::GetDimensionFromSamplerType(GLenum samplerType) const
{
    switch (samplerType)
    {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_MULTISAMPLE:
    case GL_INT_SAMPLER_2D:
    case GL_INT_SAMPLER_2D_MULTISAMPLE:
    case GL_UNSIGNED_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
        return 2;
    case GL_SAMPLER_3D:
    case GL_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_3D:
        return 3;
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW:
    case GL_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_CUBE:
        return 4;
    case GL_SAMPLER_2D_ARRAY:
        return 5;
    case GL_SAMPLER_CUBE_MAP_ARRAY:
        return 6;
    case GL_SAMPLER_BUFFER:
    case GL_INT_SAMPLER_BUFFER:
    case GL_UNSIGNED_INT_SAMPLER_BUFFER:
        return 7;
    default:
        return -1;
    }
}

int GLFormatToGraphicsFormat(GLenum internalFormat)
{
    // The forward table's compressed rows that map back to themselves.
    static const int kCompressedBack[] = {93,  94,  95,  96,  97,  98,  99,  101, 103, 104, 105,
                                          106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116,
                                          119, 121, 123, 124, 125, 126, 127, 128, 129, 130, 131,
                                          132, 133, 134, 135, 136, 137, 138, 139};
    for (int row : kCompressedBack)
        if (row != 119 && kCompressedRows[row - kFirstCompressedRow] == internalFormat)
            return row;
    switch (internalFormat)
    {
    case GL_SRGB8:
        return 3;
    case kGL_SRGB_ALPHA:
    case GL_SRGB8_ALPHA8:
        return 4;
    case GL_R8:
        return 5;
    case GL_RG8:
        return 6;
    case GL_RGB8:
        return 7;
    case kGL_R16:
        return 21;
    case kGL_RG16:
        return 22;
    case kGL_RGB16:
        return 23;
    case kGL_RGBA16:
        return 24;
    case GL_R16F:
        return 45;
    case GL_RG16F:
        return 46;
    case GL_RGB16F:
        return 47;
    case GL_RGBA16F:
        return 48;
    case GL_R32F:
        return 49;
    case GL_RG32F:
        return 50;
    case GL_RGB32F:
        return 51;
    case GL_RGBA32F:
        return 52;
    case GL_RGB565:
        return 53;
    case GL_RGB5_A1:
        return 54;
    case GL_RGBA4:
        return 55;
    case GL_RGB10_A2:
        return 56;
    case GL_RGB9_E5:
        return 59;
    case GL_R11F_G11F_B10F:
        return 60;
    case GL_ALPHA:
    case kGL_ALPHA8:
        return 61;
    case kGL_ALPHA16:
        return 62;
    case kGL_BGRA8:
        return 66;
    case GL_DEPTH_COMPONENT16:
    case kGL_DEPTH_COMPONENT16_NONLINEAR_NV:
        return 87;
    case GL_DEPTH_COMPONENT24:
        return 88;
    case GL_DEPTH24_STENCIL8:
        return 89;
    case kGL_ETC1_RGB8_OES:
    case GL_COMPRESSED_RGB8_ETC2:
        return 119;
    default:
        return 8;
    }
}
