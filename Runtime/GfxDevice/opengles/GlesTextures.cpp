#include "Runtime/GfxDevice/opengles/GlesTextures.h"

namespace
{
uint32_t ComponentCount(GLenum format)
{
    switch (format)
    {
    case GL_RED:
    case GL_RED_INTEGER:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
        return 1;
    case GL_RG:
    case GL_RG_INTEGER:
    case GL_LUMINANCE_ALPHA:
    case GL_DEPTH_STENCIL:
        return 2;
    case GL_RGB:
    case GL_RGB_INTEGER:
    case GL_SRGB:
        return 3;
    case GL_RGBA:
    case GL_RGBA_INTEGER:
    case 0x8C42 /* GL_SRGB_ALPHA */:
    case 0x80E1 /* GL_BGRA */:
        return 4;
    default:
        return 0;
    }
}

uint32_t BytesPerPixel(GLenum format, GLenum type)
{
    switch (type)
    {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_4_4_4_4:
        return 2;
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_24_8:
        return 4;
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV:
        return 8;
    default:
        break;
    }
    const uint32_t components = ComponentCount(format);
    switch (type)
    {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return components;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
    case 0x8D61 /* GL_HALF_FLOAT_OES */:
        return components * 2;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        return components * 4;
    default:
        return 0;
    }
}

// The position of an ASTC format among the 14 footprints (linear or sRGB), -1 for other formats.
int AstcFootprintIndex(GLenum internalFormat)
{
    if (internalFormat >= 0x93B0 && internalFormat <= 0x93BD)
        return static_cast<int>(internalFormat - 0x93B0);
    if (internalFormat >= 0x93D0 && internalFormat <= 0x93DD)
        return static_cast<int>(internalFormat - 0x93D0);
    return -1;
}

// Bytes of a block of the compressed formats this back end uploads.
uint32_t BlockBytes(GLenum internalFormat)
{
    switch (internalFormat)
    {
    case 0x83F0:
    case 0x8C4C: // DXT1
    case 0x8DBB:
    case 0x8DBC: // RGTC1
    case 0x8D64: // ETC1
    case 0x9274:
    case 0x9275:
    case 0x9276:
    case 0x9277: // ETC2 RGB, punch-through
    case 0x9270:
    case 0x9271: // EAC R11
        return 8;
    case 0x83F2:
    case 0x83F3:
    case 0x8C4E:
    case 0x8C4F: // DXT3, DXT5
    case 0x8DBD:
    case 0x8DBE: // RGTC2
    case 0x8E8C:
    case 0x8E8D:
    case 0x8E8E:
    case 0x8E8F: // BPTC
    case 0x9278:
    case 0x9279: // ETC2 EAC RGBA
    case 0x9272:
    case 0x9273: // EAC RG11
        return 16;
    default:
        // Every ASTC block is 16 bytes, whatever its footprint.
        return AstcFootprintIndex(internalFormat) >= 0 ? 16 : 0;
    }
}

// The block's width and height in pixels: ASTC by its footprint, 4 x 4 for the other block formats.
void BlockFootprint(GLenum internalFormat, uint32_t& width, uint32_t& height)
{
    // The ASTC footprints in the order of their GL enumerants (linear from 0x93B0, sRGB from 0x93D0).
    static const uint8_t kAstc[14][2] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                                         {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
    const int astc = AstcFootprintIndex(internalFormat);
    width = astc >= 0 ? kAstc[astc][0] : 4;
    height = astc >= 0 ? kAstc[astc][1] : 4;
}

const GLenum kWraps[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT};
} // namespace

uint64_t GetGlesTextureLevelSize(const GlesFormatDesc& desc, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || desc.internalFormat == 0)
        return 0;
    if (desc.externalFormat == 0)
    {
        uint32_t blockWidth = 4, blockHeight = 4;
        BlockFootprint(desc.internalFormat, blockWidth, blockHeight);
        const uint64_t blocks = static_cast<uint64_t>((width + blockWidth - 1) / blockWidth) *
                                ((height + blockHeight - 1) / blockHeight);
        return blocks * BlockBytes(desc.internalFormat);
    }
    return static_cast<uint64_t>(width) * height * BytesPerPixel(desc.externalFormat, desc.type);
}

int AllocateGlesTextureStorage(GlesApi& api, const GlesFormatDesc& desc, GLuint name, GLenum target,
                               int levels, int32_t width, int32_t height)
{
    if (levels < 1)
        levels = 1;
    api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (api.GetLevel() != kGLLevelES20)
    {
        api.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    }
    if ((desc.flags & kGlesFormatImmutable) && api.glTexStorage2D != nullptr)
    {
        api.glTexStorage2D(target, levels, desc.internalFormat, width, height);
        return levels;
    }
    // Level 0 only; the uploads give the rest of the chain.
    const bool compressed = desc.externalFormat == 0;
    const GLenum internal = api.GetLevel() == kGLLevelES20 ? desc.externalFormat : desc.internalFormat;
    const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    for (int face = 0; face < faces; ++face)
    {
        const GLenum faceTarget = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
        if (!compressed)
            api.glTexImage2D(faceTarget, 0, static_cast<GLint>(internal), width, height, 0,
                             desc.externalFormat, desc.type, nullptr);
    }
    return levels;
}

void UploadGlesTextureLevel(GlesApi& api, const GlesFormatDesc& desc, GLenum target, int face, int level,
                            int32_t width, int32_t height, uint64_t size, const void* data)
{
    const GLenum uploadTarget = face >= 0 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
    const bool compressed = desc.externalFormat == 0;
    api.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (desc.flags & kGlesFormatImmutable)
    {
        if (compressed)
            api.glCompressedTexSubImage2D(uploadTarget, level, 0, 0, width, height, desc.internalFormat,
                                          static_cast<GLsizei>(size), data);
        else
            api.glTexSubImage2D(uploadTarget, level, 0, 0, width, height, desc.externalFormat, desc.type,
                                data);
        return;
    }
    if (compressed)
        api.glCompressedTexImage2D(uploadTarget, level, desc.internalFormat, width, height, 0,
                                   static_cast<GLsizei>(size), data);
    else
    {
        const GLenum internal = api.GetLevel() == kGLLevelES20 ? desc.externalFormat : desc.internalFormat;
        api.glTexImage2D(uploadTarget, level, static_cast<GLint>(internal), width, height, 0,
                         desc.externalFormat, desc.type, data);
    }
}

template <class SetParameter>
void ForEachSamplingParameter(GlesApi& api, const GlesSamplingState& state, SetParameter set)
{
    auto wrap = [](int32_t mode) { return kWraps[mode >= 0 && mode <= 3 ? mode : 0]; };
    set(GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap(state.wrapU)));
    set(GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap(state.wrapV)));
    if (api.GetLevel() != kGLLevelES20)
        set(GL_TEXTURE_WRAP_R, static_cast<GLint>(wrap(state.wrapW)));
    const int filter = state.filter >= 0 && state.filter <= 2 ? state.filter : 1;
    static const GLenum kMag[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    static const GLenum kMinMips[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                      GL_LINEAR_MIPMAP_LINEAR};
    static const GLenum kMinNoMips[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    set(GL_TEXTURE_MAG_FILTER, static_cast<GLint>(kMag[filter]));
    set(GL_TEXTURE_MIN_FILTER, static_cast<GLint>((state.hasMips ? kMinMips : kMinNoMips)[filter]));
}

void ApplyGlesSamplingState(GlesApi& api, GLenum target, const GlesSamplingState& state)
{
    ForEachSamplingParameter(api, state,
                             [&](GLenum name, GLint value) { api.glTexParameteri(target, name, value); });
    if (state.anisotropy > 0 && api.HasExtension("GL_EXT_texture_filter_anisotropic"))
        api.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(state.anisotropy));
}

uint32_t GetGlesSamplerKey(const GlesSamplingState& state)
{
    const auto inRange = [](int32_t value, int32_t last) { return value >= 0 && value <= last; };
    if (state.anisotropy > 0 || !inRange(state.filter, 2) || !inRange(state.wrapU, 3) ||
        !inRange(state.wrapV, 3) || !inRange(state.wrapW, 3))
        return kGlesSamplerKeyCount;
    return static_cast<uint32_t>(state.filter) | static_cast<uint32_t>(state.wrapU) << 2 |
           static_cast<uint32_t>(state.wrapV) << 4 | static_cast<uint32_t>(state.wrapW) << 6 |
           (state.hasMips ? 1u << 8 : 0u);
}

GLuint CreateGlesSampler(GlesApi& api, const GlesSamplingState& state)
{
    GLuint sampler = 0;
    api.glGenSamplers(1, &sampler);
    ForEachSamplingParameter(
        api, state, [&](GLenum name, GLint value) { api.glSamplerParameteri(sampler, name, value); });
    return sampler;
}
