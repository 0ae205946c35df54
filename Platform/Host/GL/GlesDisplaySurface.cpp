#include "Platform/Host/GL/GlesDisplaySurface.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
VelmoDisplaySurfaceGLES& AsGles(VelmoDisplaySurfaceBase& record)
{
    return reinterpret_cast<VelmoDisplaySurfaceGLES&>(record);
}
const VelmoDisplaySurfaceGLES& AsGles(const VelmoDisplaySurfaceBase& record)
{
    return reinterpret_cast<const VelmoDisplaySurfaceGLES&>(record);
}
constexpr GLenum kColorFormat = 0x8058; // GL_RGBA8

void DeleteFramebuffer(GlesApi& gl, uint32_t& name)
{
    if (name == 0)
        return;
    gl.ForgetFramebuffer(name);
    gl.glDeleteFramebuffers(1, &name);
    name = 0;
}
void DeleteRenderbuffer(GlesApi& gl, uint32_t& name)
{
    if (name == 0)
        return;
    gl.glDeleteRenderbuffers(1, &name);
    name = 0;
}
} // namespace

bool InitRenderingGLES(int api, const GlesApi& gl, GlesSurfaceSupport& support)
{
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        ErrorString("InitRenderingGLES: api == apiOpenGLES2 || api == apiOpenGLES3 failed");
        return false;
    }
    if (api == apiOpenGLES3)
    {
        support.discard = support.msaa = support.packedDepthStencil = true;
        return true;
    }
    support.discard = gl.HasExtension("GL_EXT_discard_framebuffer");
    support.msaa = gl.HasExtension("GL_APPLE_framebuffer_multisample");
    support.packedDepthStencil = gl.HasExtension("GL_OES_packed_depth_stencil");
    return true;
}

bool GlesDisplaySurfaceOps::HasSystemSurface(const VelmoDisplaySurfaceBase& record) const
{
    return AsGles(record).systemFB != 0;
}

void GlesDisplaySurfaceOps::MultisampleStorage(GLsizei samples, GLenum format, GLsizei width, GLsizei height)
{
    GlesApi& gl = m_Device.GetApi();
    // OpenGL ES 3 has multisampled storage; an ES 2 context only through the extension that comes with the
    // discard one, else the renderbuffer stays without storage.
    if (m_Device.GetLevel() != kGLLevelES20 || m_Support.discard)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
}

void GlesDisplaySurfaceOps::Discard(GLenum target, bool color)
{
    GlesApi& gl = m_Device.GetApi();
    if (!m_Support.discard || gl.glInvalidateFramebuffer == nullptr)
        return;
    const GLenum all[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    gl.glInvalidateFramebuffer(target, color ? 3 : 2, color ? all : all + 1);
}

void GlesDisplaySurfaceOps::CreateSystemSurface(VelmoDisplaySurfaceBase& base)
{
    DestroySystemSurface(base);
    VelmoDisplaySurfaceGLES& record = AsGles(base);
    GlesApi& gl = m_Device.GetApi();
    record.colorFormat = kColorFormat;
    gl.glGenRenderbuffers(1, &record.systemColorRB);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, record.systemColorRB);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, record.colorFormat, static_cast<GLsizei>(base.systemWidth),
                             static_cast<GLsizei>(base.systemHeight));
    gl.glGenFramebuffers(1, &record.systemFB);
    gl.BindFramebuffer(GL_FRAMEBUFFER, record.systemFB);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, record.systemColorRB);
}

void GlesDisplaySurfaceOps::DestroySystemSurface(VelmoDisplaySurfaceBase& base)
{
    VelmoDisplaySurfaceGLES& record = AsGles(base);
    GlesApi& gl = m_Device.GetApi();
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    DeleteRenderbuffer(gl, record.systemColorRB);
    // In direct mode the depth buffer belongs to the system framebuffer.
    if (record.targetFB == 0 && record.msaaFB == 0)
        DeleteRenderbuffer(gl, record.depthRB);
    DeleteFramebuffer(gl, record.systemFB);
}

void GlesDisplaySurfaceOps::CreateTargetSurface(VelmoDisplaySurfaceBase& base)
{
    DestroyTargetSurface(base);
    VelmoDisplaySurfaceGLES& record = AsGles(base);
    GlesApi& gl = m_Device.GetApi();
    const GLsizei width = static_cast<GLsizei>(base.targetWidth),
                  height = static_cast<GLsizei>(base.targetHeight);
    // No texture cache on this host: a cache-backed target is an ordinary texture.
    if (base.targetWidth != base.systemWidth || base.targetHeight != base.systemHeight ||
        base.useTextureCache)
    {
        gl.glGenTextures(1, &record.targetColorRT);
        gl.BindTexture(0, GL_TEXTURE_2D, record.targetColorRT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, m_Device.GetLevel() == kGLLevelES20 ? GL_RGBA : GL_RGBA8, width,
                        height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glGenFramebuffers(1, &record.targetFB);
        gl.BindFramebuffer(GL_FRAMEBUFFER, record.targetFB);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record.targetColorRT,
                                  0);
    }
    if (m_Support.msaa && base.msaaSamples > 1)
    {
        gl.glGenRenderbuffers(1, &record.msaaColorRB);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, record.msaaColorRB);
        gl.glGenFramebuffers(1, &record.msaaFB);
        gl.BindFramebuffer(GL_FRAMEBUFFER, record.msaaFB);
        MultisampleStorage(base.msaaSamples, kColorFormat, width, height);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                     record.msaaColorRB);
    }
}

void GlesDisplaySurfaceOps::DestroyTargetSurface(VelmoDisplaySurfaceBase& base)
{
    VelmoDisplaySurfaceGLES& record = AsGles(base);
    GlesApi& gl = m_Device.GetApi();
    if (record.targetColorRT != 0)
    {
        gl.ForgetTexture(record.targetColorRT);
        gl.glDeleteTextures(1, &record.targetColorRT);
        record.targetColorRT = 0;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    base.cvTextureCacheTexture = base.cvPixelBuffer = base.cvTextureCache = nullptr;
    DeleteFramebuffer(gl, record.targetFB);
    DeleteRenderbuffer(gl, record.msaaColorRB);
    DeleteFramebuffer(gl, record.msaaFB);
}

void GlesDisplaySurfaceOps::CreateDepthBuffer(VelmoDisplaySurfaceBase& base)
{
    DestroyDepthBuffer(base);
    if (base.noDepthStencil)
        return;
    VelmoDisplaySurfaceGLES& record = AsGles(base);
    GlesApi& gl = m_Device.GetApi();
    record.depthFormat = m_Support.packedDepthStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    gl.glGenRenderbuffers(1, &record.depthRB);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, record.depthRB);
    const GLsizei width = static_cast<GLsizei>(base.targetWidth),
                  height = static_cast<GLsizei>(base.targetHeight);
    if (!m_Support.msaa || base.msaaSamples <= 1)
        gl.glRenderbufferStorage(GL_RENDERBUFFER, record.depthFormat, width, height);
    else
        MultisampleStorage(base.msaaSamples, record.depthFormat, width, height);
    const uint32_t framebuffer = record.msaaFB != 0     ? record.msaaFB
                                 : record.targetFB != 0 ? record.targetFB
                                                        : record.systemFB;
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, record.depthRB);
    if (m_Support.packedDepthStencil)
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, record.depthRB);
}

void GlesDisplaySurfaceOps::DestroyDepthBuffer(VelmoDisplaySurfaceBase& base)
{
    DeleteRenderbuffer(m_Device.GetApi(), AsGles(base).depthRB);
}

void GlesDisplaySurfaceOps::CreateEngineBuffers(VelmoDisplaySurfaceBase& base)
{
    VelmoDisplaySurfaceGLES& record = AsGles(base);
    const RenderBufferDesc target = TargetBufferDesc(base), system = SystemBufferDesc(base);
    const int targetW = static_cast<int>(target.width), targetH = static_cast<int>(target.height);
    const int systemW = static_cast<int>(system.width), systemH = static_cast<int>(system.height);
    // What the engine renders into: the multisampled buffer, else the target, else the screen buffer.
    uint32_t framebuffer = record.systemFB;
    if (record.msaaFB != 0)
    {
        framebuffer = record.msaaFB;
        base.engineColorBuffer =
            m_Device.RecreatePlatformColorSurface(base.engineColorBuffer, 0, record.msaaColorRB,
                                                  record.colorFormat, targetW, targetH, base.msaaSamples);
    }
    else if (record.targetFB != 0)
    {
        framebuffer = record.targetFB;
        base.engineColorBuffer = m_Device.RecreatePlatformColorSurface(
            base.engineColorBuffer, record.targetColorRT, 0, record.colorFormat, targetW, targetH, 1);
    }
    else
        base.engineColorBuffer = m_Device.RecreatePlatformColorSurface(
            base.engineColorBuffer, 0, record.systemColorRB, record.colorFormat, targetW, targetH, 1);
    base.engineDepthBuffer =
        record.depthRB != 0
            ? m_Device.RecreatePlatformDepthSurface(base.engineDepthBuffer, record.depthRB,
                                                    record.depthFormat, targetW, targetH, base.msaaSamples)
            : m_Device.RecreateDummySurface(base.engineDepthBuffer, false, targetW, targetH);
    m_Device.RegisterPlatformFramebuffer(framebuffer, base.engineColorBuffer, base.engineDepthBuffer);
    if (record.msaaFB != 0 || record.targetFB != 0)
    {
        base.systemColorBuffer = m_Device.RecreatePlatformColorSurface(
            base.systemColorBuffer, 0, record.systemColorRB, record.colorFormat, systemW, systemH, 1);
        base.systemDepthBuffer =
            m_Device.RecreateDummySurface(base.systemDepthBuffer, false, systemW, systemH);
        m_Device.RegisterPlatformFramebuffer(record.systemFB, base.systemColorBuffer, base.systemDepthBuffer);
    }
    else
    {
        m_Device.DestroyPlatformSurface(base.systemColorBuffer);
        m_Device.DestroyPlatformSurface(base.systemDepthBuffer);
    }
    if (record.msaaFB != 0 && record.targetFB != 0)
    {
        record.resolvedColorBuffer = m_Device.RecreatePlatformColorSurface(
            record.resolvedColorBuffer, record.targetColorRT, 0, record.colorFormat, targetW, targetH, 1);
        m_Device.RegisterPlatformFramebuffer(record.targetFB, record.resolvedColorBuffer, nullptr);
    }
    else
        m_Device.DestroyPlatformSurface(record.resolvedColorBuffer);
}

void GlesDisplaySurfaceOps::DestroyEngineBuffers(VelmoDisplaySurfaceBase& base)
{
    m_Device.DestroyPlatformSurface(base.engineColorBuffer);
    m_Device.DestroyPlatformSurface(base.systemColorBuffer);
    m_Device.DestroyPlatformSurface(base.engineDepthBuffer);
    m_Device.DestroyPlatformSurface(base.systemDepthBuffer);
    m_Device.DestroyPlatformSurface(AsGles(base).resolvedColorBuffer);
}

void GlesDisplaySurfaceOps::PreparePresent(VelmoDisplaySurfaceBase& base)
{
    VelmoDisplaySurfaceGLES& record = AsGles(base);
    GlesApi& gl = m_Device.GetApi();
    const bool multisampled = m_Support.msaa && base.msaaSamples > 1 && record.msaaFB != 0;
    if (multisampled && m_Device.GetLevel() != kGLLevelES20)
    {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, record.msaaFB);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, record.targetFB != 0 ? record.targetFB : record.systemFB);
        Discard(GL_READ_FRAMEBUFFER, false);
        const GLint width = static_cast<GLint>(base.targetWidth),
                    height = static_cast<GLint>(base.targetHeight);
        gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Offscreen: the target scaled into the screen buffer.
    if (record.targetColorRT != 0)
    {
        if (base.systemColorBuffer == nullptr || base.systemDepthBuffer == nullptr)
        {
            ErrorString("PreparePresentGLES: surface->systemColorBuffer != 0 && surface->systemDepthBuffer "
                        "!= 0 failed");
            return;
        }
        m_Device.BlitSurface(record.resolvedColorBuffer != nullptr ? record.resolvedColorBuffer
                                                                   : base.engineColorBuffer,
                             base.systemColorBuffer, base.systemDepthBuffer);
    }
    if (m_Support.discard)
    {
        if (record.msaaFB != 0)
        {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, record.msaaFB);
            Discard(GL_READ_FRAMEBUFFER, true);
        }
        if (record.targetFB != 0)
        {
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, record.targetFB);
            Discard(GL_DRAW_FRAMEBUFFER, true);
        }
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, record.systemFB);
        Discard(GL_DRAW_FRAMEBUFFER, false);
    }
    // The engine's own bindings come back.
    m_Device.InvalidateState();
}

void GlesDisplaySurfaceOps::Present(VelmoDisplaySurfaceBase& base)
{
    // A surfaceless context shows nothing: presenting submits the frame's work.
    if (AsGles(base).systemColorRB != 0)
        m_Device.GetApi().Submit(0);
}
