// Render surfaces, framebuffers and multisample resolves of the OpenGL ES device.
#include <algorithm>
#include <cstdio>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
GlesRenderSurface* AsGles(RenderSurfaceBase* surface)
{
    return static_cast<GlesRenderSurface*>(surface);
}

bool FailSurface(const char* what, const RenderSurfaceBase* surface)
{
    char message[160];
    std::snprintf(message, sizeof(message), "OPENGL: cannot create the %s surface of %dx%d with %d samples",
                  what, surface->width, surface->height, surface->samples);
    ErrorString(message);
    return false;
}
} // namespace

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format)
{
    GlesRenderSurface* gles = AsGles(surface);
    const GlesFormatDesc& desc = m_Tables.GetFormatDesc(static_cast<int>(format));
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t dimension = surface->dimension;
    const bool layered = dimension == 3 || dimension == 5;
    const int32_t layers = layered ? surface->volumeDepth : 1;
    const int32_t maxLayers = dimension == 5 ? caps.maxTextureArraySlices : dimension == 3 ? 2048 : 1;
    const bool dimensionOk = dimension == 2 || (dimension == 4 && surface->width == surface->height) ||
                             (layered && m_Level != kGLLevelES20 && m_Api.glTexImage3D != nullptr &&
                              (dimension == 5 || caps.has3DTextures));
    if (desc.internalFormat == 0 || desc.externalFormat == 0 || surface->width <= 0 || surface->height <= 0 ||
        surface->width > caps.maxRenderTextureSize || surface->height > caps.maxRenderTextureSize ||
        surface->samples > std::max(1, caps.gles.maxAASamples) || !dimensionOk ||
        (dimension != 2 && surface->samples > 1) || layers < 1 || layers > maxLayers)
        return FailSurface("colour", surface);
    gles->target = dimension == 3   ? GL_TEXTURE_3D
                   : dimension == 4 ? GL_TEXTURE_CUBE_MAP
                   : dimension == 5 ? GL_TEXTURE_2D_ARRAY
                                    : GL_TEXTURE_2D;
    // A full chain down to 1x1 (volumes: also down to one slice) with the mip flag.
    int32_t largest = std::max(surface->width, surface->height);
    if (dimension == 3)
        largest = std::max(largest, layers);
    gles->levels = 1;
    if (surface->flags & kGlesSurfaceMipMaps)
        while ((largest >> gles->levels) > 0)
            ++gles->levels;
    m_Api.glGenTextures(1, &gles->texture);
    m_Api.BindTexture(0, gles->target, gles->texture);
    AllocateSurfaceTexture(desc, *gles, layers);
    GlesSamplingState sampling;
    sampling.wrapU = sampling.wrapV = sampling.wrapW = 1;
    ApplyGlesSamplingState(m_Api, gles->target, sampling);
    if (surface->samples > 1)
    {
        m_Api.glGenRenderbuffers(1, &gles->multisample);
        m_Api.glBindRenderbuffer(GL_RENDERBUFFER, gles->multisample);
        m_Api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->samples, desc.internalFormat,
                                               surface->width, surface->height);
        m_Api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    // The surface's texture id samples the single-sample texture.
    if (surface->textureID != 0 && GetTextureRecord(surface->textureID) == nullptr)
    {
        GlesTextureRecord* record =
            new GlesTextureRecord{gles->texture,  gles->target,    static_cast<int32_t>(format),
                                  surface->width, surface->height, dimension == 4 ? 6 : layers,
                                  gles->levels};
        m_TextureRecords.insert(record);
        m_TextureIds.Set(surface->textureID, reinterpret_cast<intptr_t>(record));
    }
    return true;
}

void GfxDeviceGLES::AllocateSurfaceTexture(const GlesFormatDesc& desc, const GlesRenderSurface& surface,
                                           int32_t layers)
{
    const GLenum target = surface.target;
    const bool layered = target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY;
    if (m_Level != kGLLevelES20)
    {
        m_Api.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        m_Api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, surface.levels - 1);
    }
    if ((desc.flags & kGlesFormatImmutable) && m_Api.glTexStorage2D != nullptr && m_Level != kGLLevelES20)
    {
        if (layered)
            m_Api.glTexStorage3D(target, surface.levels, desc.internalFormat, surface.width, surface.height,
                                 layers);
        else
            m_Api.glTexStorage2D(target, surface.levels, desc.internalFormat, surface.width, surface.height);
        return;
    }
    // Every level is specified, so any of them can be rendered to.
    const GLint internal =
        static_cast<GLint>(m_Level == kGLLevelES20 ? desc.externalFormat : desc.internalFormat);
    for (int32_t level = 0; level < surface.levels; ++level)
    {
        const int32_t width = std::max(surface.width >> level, 1);
        const int32_t height = std::max(surface.height >> level, 1);
        if (layered)
        {
            const int32_t depth = target == GL_TEXTURE_3D ? std::max(layers >> level, 1) : layers;
            m_Api.glTexImage3D(target, level, internal, width, height, depth, 0, desc.externalFormat,
                               desc.type, nullptr);
            continue;
        }
        const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
        for (int face = 0; face < faces; ++face)
            m_Api.glTexImage2D(faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target, level, internal,
                               width, height, 0, desc.externalFormat, desc.type, nullptr);
    }
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format)
{
    GlesRenderSurface* gles = AsGles(surface);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (surface->width <= 0 || surface->height <= 0 || surface->width > caps.maxRenderTextureSize ||
        surface->height > caps.maxRenderTextureSize || surface->samples > std::max(1, caps.gles.maxAASamples))
        return FailSurface("depth", surface);
    const GLenum internal = caps.gles.hasPackedDepthStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16;
    m_Api.glGenRenderbuffers(1, &gles->texture);
    m_Api.glBindRenderbuffer(GL_RENDERBUFFER, gles->texture);
    if (surface->samples > 1)
        m_Api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->samples, internal, surface->width,
                                               surface->height);
    else
        m_Api.glRenderbufferStorage(GL_RENDERBUFFER, internal, surface->width, surface->height);
    m_Api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return true;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    GlesRenderSurface* gles = AsGles(surface);
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        bool uses = false;
        for (const RenderSurfaceBase* attached : it->first.first)
            uses = uses || attached == surface;
        if (!uses)
        {
            ++it;
            continue;
        }
        m_Api.ForgetFramebuffer(it->second);
        m_Api.glDeleteFramebuffers(1, &it->second);
        it = m_Framebuffers.erase(it);
    }
    // Other contexts delete theirs when they are current again.
    for (auto& [context, objects] : m_OtherContexts)
        for (auto it = objects.framebuffers.begin(); it != objects.framebuffers.end();)
        {
            if (std::find(it->first.first.begin(), it->first.first.end(), surface) == it->first.first.end())
            {
                ++it;
                continue;
            }
            objects.orphanedFramebuffers.push_back(it->second);
            it = objects.framebuffers.erase(it);
        }
    if (surface->colorSurface)
    {
        const GlesTextureRecord* record =
            surface->textureID != 0 ? GetTextureRecord(surface->textureID) : nullptr;
        if (record != nullptr && record->name == gles->texture)
        {
            m_TextureIds.Erase(surface->textureID);
            m_TextureRecords.erase(const_cast<GlesTextureRecord*>(record));
            delete record;
        }
        m_Api.ForgetTexture(gles->texture);
        m_Api.glDeleteTextures(1, &gles->texture);
    }
    else
        m_Api.glDeleteRenderbuffers(1, &gles->texture);
    if (gles->multisample != 0)
        m_Api.glDeleteRenderbuffers(1, &gles->multisample);
    gles->texture = gles->multisample = 0;
    // A destroyed surface that is still bound leaves the back buffer bound.
    for (RenderSurfaceBase*& color : m_ActiveTargets.color)
        if (color == surface)
            color = nullptr;
    if (m_ActiveTargets.depth == surface)
        m_ActiveTargets.depth = nullptr;
    BindActiveTargets();
}

GLuint GfxDeviceGLES::FramebufferFor(const GfxRenderTargetSetup& setup)
{
    const uint32_t count = std::min<uint32_t>(std::max<uint32_t>(setup.colorCount, 1), kGfxMaxRenderTargets);
    GlesFramebufferKey key{{setup.color, setup.color + count},
                           {setup.mipLevel, setup.cubeFace, setup.depthSlice}};
    key.first.push_back(setup.depth);
    const auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
        return found->second;
    GLuint framebuffer = 0;
    m_Api.glGenFramebuffers(1, &framebuffer);
    m_Api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLenum drawBuffers[kGfxMaxRenderTargets] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        const GlesRenderSurface* color = static_cast<const GlesRenderSurface*>(setup.color[i]);
        if (color == nullptr)
            continue;
        drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
        if (color->multisample != 0)
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER,
                                            color->multisample);
        else
            AttachColorTexture(GL_COLOR_ATTACHMENT0 + i, *color, setup);
    }
    if (const GlesRenderSurface* depth = static_cast<const GlesRenderSurface*>(setup.depth))
    {
        m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->texture);
        if (GetGraphicsCaps().gles.hasPackedDepthStencil)
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                            depth->texture);
    }
    if (count > 1 && m_Api.glDrawBuffers != nullptr)
        m_Api.glDrawBuffers(static_cast<GLsizei>(count), drawBuffers);
    const GLenum status = m_Api.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "OPENGL: framebuffer incomplete (status 0x%04X)", status);
        ErrorString(message);
    }
    m_Framebuffers.emplace(std::move(key), framebuffer);
    return framebuffer;
}

void GfxDeviceGLES::AttachColorTexture(GLenum attachment, const GlesRenderSurface& surface,
                                       const GfxRenderTargetSetup& setup)
{
    int32_t level = setup.mipLevel;
    if (level != 0 && !GetGraphicsCaps().gles.hasRenderToMipLevels)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        level = 0;
    }
    level = std::clamp(level, 0, std::max(surface.levels - 1, 0));
    switch (surface.target)
    {
    case GL_TEXTURE_CUBE_MAP:
    {
        const int32_t face = setup.cubeFace;
        const GLenum faceTarget = face < 0   ? GL_TEXTURE_CUBE_MAP_POSITIVE_X
                                  : face > 5 ? GL_TEXTURE_CUBE_MAP_NEGATIVE_Z
                                             : GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face);
        m_Api.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, faceTarget, surface.texture, level);
        break;
    }
    case GL_TEXTURE_3D:
    case GL_TEXTURE_2D_ARRAY:
    {
        const int32_t layers =
            surface.target == GL_TEXTURE_3D ? std::max(surface.volumeDepth >> level, 1) : surface.volumeDepth;
        if (setup.depthSlice == -1 && m_Api.glFramebufferTexture != nullptr &&
            (m_Level >= kGLLevelES31AEP || IsDesktopGLLevel(m_Level)))
            m_Api.glFramebufferTexture(GL_FRAMEBUFFER, attachment, surface.texture, level);
        else
            m_Api.glFramebufferTextureLayer(GL_FRAMEBUFFER, attachment, surface.texture, level,
                                            std::clamp(setup.depthSlice, 0, layers - 1));
        break;
    }
    default:
        m_Api.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, surface.texture, level);
    }
}

void GfxDeviceGLES::GenerateMips(RenderSurfaceBase* surface)
{
    if (surface == nullptr || !surface->colorSurface || surface->backBuffer != 0 ||
        (surface->flags & kSurfaceCreationFailed))
        return;
    const GlesRenderSurface* gles = AsGles(surface);
    if (gles->levels < 2 || gles->texture == 0)
        return;
    m_Api.BindTexture(0, gles->target, gles->texture);
    m_Api.glGenerateMipmap(gles->target);
}

GLuint GfxDeviceGLES::ActiveTargetsFramebuffer()
{
    const RenderSurfaceBase* color = m_ActiveTargets.color[0];
    if (color == nullptr || (color->flags & kSurfaceCreationFailed) != 0)
        return m_BackBufferFramebuffer;
    // A platform surface's own framebuffer, else the device's back buffer.
    if (color->backBuffer != 0)
    {
        const GLuint framebuffer = static_cast<const GlesRenderSurface*>(color)->framebuffer;
        return framebuffer != 0 ? framebuffer : m_BackBufferFramebuffer;
    }
    return FramebufferFor(m_ActiveTargets);
}

void GfxDeviceGLES::BindActiveTargets()
{
    const GLuint framebuffer = ActiveTargetsFramebuffer();
    if (framebuffer == m_BackBufferFramebuffer)
        BindBackBuffer();
    else
        m_Api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void GfxDeviceGLES::InvalidateAttachments(const GfxRenderTargetSetup& setup, uint32_t colorMask, bool depth)
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer || m_Api.glInvalidateFramebuffer == nullptr)
        return;
    GLenum attachments[kGfxMaxRenderTargets + 2];
    GLsizei count = 0;
    for (uint32_t i = 0; i < kGfxMaxRenderTargets; ++i)
        if ((colorMask & (1u << i)) && setup.color[i] != nullptr)
            attachments[count++] = GL_COLOR_ATTACHMENT0 + i;
    if (depth && setup.depth != nullptr)
    {
        attachments[count++] = GL_DEPTH_ATTACHMENT;
        attachments[count++] = GL_STENCIL_ATTACHMENT;
    }
    if (count == 0)
        return;
    m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
    ++m_InvalidateCalls;
}

void GfxDeviceGLES::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    // The outgoing set-up's attachments whose contents nobody reads later.
    const GfxRenderTargetSetup& old = m_ActiveTargets;
    uint32_t discardColors = 0;
    for (uint32_t i = 0; i < kGfxMaxRenderTargets && i < std::max<uint32_t>(old.colorCount, 1); ++i)
        if (old.colorStore[i] == kGfxStoreDontCare)
            discardColors |= 1u << i;
    const bool discardDepth = old.depthStore == kGfxStoreDontCare;
    if (discardColors != 0 || discardDepth)
        InvalidateAttachments(old, discardColors, discardDepth);
    GfxDevice::SetRenderTargetsImpl(setup);
    BindActiveTargets();
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr || (surface->flags & kSurfaceCreationFailed))
        return;
    GfxRenderTargetSetup setup;
    (surface->colorSurface ? setup.color[0] : setup.depth) = surface;
    if (surface->backBuffer != 0)
    {
        setup.color[0] = GfxDevice::m_BackBufferColor;
        BindBackBuffer();
    }
    else if (!surface->colorSurface)
        return; // a depth surface alone has no framebuffer of its own here
    else
        m_Api.BindFramebuffer(GL_FRAMEBUFFER, FramebufferFor(setup));
    InvalidateAttachments(setup, surface->colorSurface ? 1u : 0u, !surface->colorSurface);
    BindActiveTargets();
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    GlesRenderSurface* from = AsGles(source);
    GlesRenderSurface* to = AsGles(destination != nullptr ? destination : source);
    if (from == nullptr || from->multisample == 0 || to->colorSurface == 0 ||
        m_Api.glBlitFramebuffer == nullptr || (from->flags & kSurfaceCreationFailed) ||
        (to->flags & kSurfaceCreationFailed))
        return;
    // Read from the multisample renderbuffer, draw into the destination's texture.
    GfxRenderTargetSetup readSetup;
    readSetup.color[0] = from;
    GLuint readFramebuffer = FramebufferFor(readSetup);
    GLuint drawFramebuffer = 0;
    m_Api.glGenFramebuffers(1, &drawFramebuffer);
    m_Api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    m_Api.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to->texture, 0);
    m_Api.BindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    m_Api.glBlitFramebuffer(0, 0, from->width, from->height, 0, 0, to->width, to->height, GL_COLOR_BUFFER_BIT,
                            GL_NEAREST);
    m_Api.ForgetFramebuffer(drawFramebuffer);
    m_Api.glDeleteFramebuffers(1, &drawFramebuffer);
    BindActiveTargets();
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x,
                                          int32_t y, int32_t width, int32_t height)
{
    GlesRenderSurface* target = AsGles(color);
    if (target == nullptr || target->texture == 0 || (target->flags & kSurfaceCreationFailed) || x < 0 ||
        y < 0)
        return;
    const int32_t copyWidth = std::min(width, target->width);
    const int32_t copyHeight = std::min(height, target->height);
    if (copyWidth <= 0 || copyHeight <= 0)
        return;
    m_Api.BindTexture(0, GL_TEXTURE_2D, target->texture);
    m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, copyWidth, copyHeight);
}
