// Render surfaces of the OpenGL ES device over GL objects that the platform layer owns.
#include <algorithm>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
GlesRenderSurface* PreparePlatformSurface(GfxDeviceGLES& device, RenderSurfaceBase* existing, bool color,
                                          int width, int height, int samples)
{
    RenderSurfaceBase* surface = existing != nullptr ? existing : device.AllocRenderSurface(color);
    GlesRenderSurface* gles = static_cast<GlesRenderSurface*>(surface);
    gles->width = width;
    gles->height = height;
    gles->volumeDepth = 1;
    gles->samples = std::clamp(samples, 1, std::max(1, GetGraphicsCaps().gles.maxAASamples));
    gles->dimension = 2;
    gles->backBuffer = 1;
    gles->colorSurface = color ? 1 : 0;
    gles->flags = 0;
    gles->texture = gles->multisample = 0;
    gles->target = GL_TEXTURE_2D;
    gles->levels = 1;
    return gles;
}
} // namespace

RenderSurfaceBase* GfxDeviceGLES::RecreatePlatformColorSurface(RenderSurfaceBase* existing, GLuint texture,
                                                               GLuint renderbuffer, GLenum internalFormat,
                                                               int width, int height, int samples)
{
    GlesRenderSurface* gles = PreparePlatformSurface(*this, existing, true, width, height, samples);
    // A texture is sampled and attached as such; a renderbuffer is attached as one.
    gles->texture = texture;
    gles->multisample = texture == 0 ? renderbuffer : 0;
    gles->textureID = 0;
    (void)internalFormat;
    return gles;
}

RenderSurfaceBase* GfxDeviceGLES::RecreatePlatformDepthSurface(RenderSurfaceBase* existing,
                                                               GLuint renderbuffer, GLenum internalFormat,
                                                               int width, int height, int samples)
{
    GlesRenderSurface* gles = PreparePlatformSurface(*this, existing, false, width, height, samples);
    gles->texture = renderbuffer;
    (void)internalFormat;
    return gles;
}

RenderSurfaceBase* GfxDeviceGLES::RecreateDummySurface(RenderSurfaceBase* existing, bool color, int width,
                                                       int height)
{
    GlesRenderSurface* gles = PreparePlatformSurface(*this, existing, color, width, height, 1);
    // No storage: never attached, never rendered into.
    gles->flags = kSurfaceCreationFailed;
    return gles;
}

void GfxDeviceGLES::RegisterPlatformFramebuffer(GLuint framebuffer, RenderSurfaceBase* color,
                                                RenderSurfaceBase* depth)
{
    for (RenderSurfaceBase* surface : {color, depth})
        if (surface != nullptr)
            static_cast<GlesRenderSurface*>(surface)->framebuffer = framebuffer;
}

void GfxDeviceGLES::DestroyPlatformSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    // Framebuffers the device made with it go; its GL objects stay with the platform.
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        if (std::find(it->first.first.begin(), it->first.first.end(), surface) == it->first.first.end())
        {
            ++it;
            continue;
        }
        m_Api.ForgetFramebuffer(it->second);
        m_Api.glDeleteFramebuffers(1, &it->second);
        it = m_Framebuffers.erase(it);
    }
    bool bound = m_ActiveTargets.depth == surface;
    for (RenderSurfaceBase*& color : m_ActiveTargets.color)
        if (color == surface)
        {
            color = nullptr;
            bound = true;
        }
    if (m_ActiveTargets.depth == surface)
        m_ActiveTargets.depth = nullptr;
    if (bound)
        BindActiveTargets();
    DeallocRenderSurface(surface);
    surface = nullptr;
}

bool GfxDeviceGLES::BlitSurface(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    const GlesRenderSurface* from = static_cast<const GlesRenderSurface*>(source);
    const GlesRenderSurface* to = static_cast<const GlesRenderSurface*>(color);
    if (from == nullptr || to == nullptr || m_Level == kGLLevelES20 || m_Api.glBlitFramebuffer == nullptr)
        return false;
    auto framebufferOf = [this](const GlesRenderSurface* surface, RenderSurfaceBase* depthSurface) -> GLuint
    {
        if (surface->backBuffer != 0)
            return surface->framebuffer;
        GfxRenderTargetSetup setup;
        setup.color[0] = const_cast<GlesRenderSurface*>(surface);
        setup.depth = depthSurface;
        return FramebufferFor(setup);
    };
    const GLuint read = framebufferOf(from, nullptr);
    const GLuint draw = framebufferOf(to, depth);
    if (read == 0 || draw == 0)
        return false;
    const bool scaled = from->width != to->width || from->height != to->height;
    m_Api.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
    m_Api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    if (m_ScissorEnabled)
        m_Api.SetCapability(GL_SCISSOR_TEST, false);
    m_Api.glBlitFramebuffer(0, 0, from->width, from->height, 0, 0, to->width, to->height, GL_COLOR_BUFFER_BIT,
                            scaled ? GL_LINEAR : GL_NEAREST);
    if (m_ScissorEnabled)
        m_Api.SetCapability(GL_SCISSOR_TEST, true);
    BindActiveTargets();
    return true;
}
