#pragma once
// Translation between engine terms and GL enums for one context: graphics format to GL format rows,
// GL internal format back to graphics format, texture dimensions to GL targets and back, GLSL sampler
// types to dimensions, vertex component formats to GL types, and object kinds to debug-label identifiers.
// Built once per device for its level and capabilities; read-only afterwards.
#include <cstdint>
#include "Runtime/GfxDevice/opengles/GlesApi.h"

// The capabilities that choose the variable rows of the tables.
struct GlesFormatCaps
{
    bool sRGBReadWrite = false;
    bool textureStorage = false;
    bool textureSwizzle = false;
    bool depth24 = false;
    bool depthNonLinear = false;
    bool packedDepthStencil = false;
    bool vivanteWorkarounds = false;
    bool msaaResolve = false;
    bool debugKHR = false;
};
// The capabilities the context offers at its level (core features of the level and its extensions).
GlesFormatCaps QueryGlesFormatCaps(const GlesApi& api);

// One texture format row: internal format (or compressed format), external format and component type
// (both 0 for compressed formats); flags bit 0: immutable storage.
struct GlesFormatDesc
{
    uint32_t internalFormat = 0;
    uint32_t externalFormat = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
};
inline constexpr int kGlesGraphicsFormatCount = 146;
inline constexpr int kGlesVertexFormatCount = 13;
inline constexpr uint32_t kGlesFormatImmutable = 1;

enum GlesVertexFormatFlags : uint32_t
{
    kGlesVertexFormatInteger = 1u << 0,
    kGlesVertexFormatNormalized = 1u << 1,
};
struct GlesVertexFormat
{
    uint32_t type = 0;  // 0 for a format number outside the table
    uint32_t flags = 0; // GlesVertexFormatFlags
};

// Object kinds of debug labels.
enum GlesObjectKind : int
{
    kGlesObjectBuffer = 0,
    kGlesObjectShader,
    kGlesObjectProgram,
    kGlesObjectVertexArray,
    kGlesObjectQuery,
    kGlesObjectTransformFeedback,
    kGlesObjectSampler,
    kGlesObjectTexture,
    kGlesObjectRenderbuffer,
    kGlesObjectFramebuffer,
    kGlesObjectKindCount,
};

// Texture dimensions: 2 2D, 3 volume, 4 cube, 5 2D array, 6 cube array, 7 buffer.
class GlesTranslationTables
{
  public:
    void Build(const GlesFormatCaps& caps, GLContextLevel level);

    const GlesFormatDesc& GetFormatDesc(int graphicsFormat) const;
    GlesVertexFormat GetVertexFormat(int componentFormat) const;
    // 0 draw, 1 read.
    GLenum GetFramebufferTarget(int which) const { return which == 1 ? m_ReadTarget : m_DrawTarget; }
    GLenum GetLabelIdentifier(GlesObjectKind kind) const;
    int GetTargetCount(int dimension) const { return dimension >= 2 && dimension <= 7 ? 1 : 0; }
    GLenum GetTarget(int dimension, int index) const;
    int GetDimensionFromTarget(GLenum target) const;
    int GetDimensionFromSamplerType(GLenum samplerType) const;
    static bool IsMultisampleSamplerType(GLenum samplerType)
    {
        return samplerType == GL_SAMPLER_2D_MULTISAMPLE;
    }

  private:
    GlesFormatDesc m_Formats[kGlesGraphicsFormatCount];
    GlesVertexFormat m_VertexFormats[kGlesVertexFormatCount];
    GLenum m_Labels[kGlesObjectKindCount] = {};
    GLenum m_DrawTarget = GL_FRAMEBUFFER;
    GLenum m_ReadTarget = GL_FRAMEBUFFER;
};

// The graphics format of a GL internal format (8, RGBA8, for every format without one of its own).
int GLFormatToGraphicsFormat(GLenum internalFormat);
