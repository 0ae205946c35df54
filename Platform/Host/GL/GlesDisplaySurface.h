#pragma once
// The OpenGL ES surface operations of a display's record: a screen-sized system renderbuffer with its
// framebuffer (on this surfaceless host the renderbuffer has plain storage where a window system would
// give a layer), an optional offscreen target texture when the render size differs from the screen, an
// optional multisampled framebuffer resolved at present, and a depth renderbuffer; the engine's render
// surfaces over them come from the OpenGL ES device. Every call runs with the device's context current.
#include "Platform/Host/GL/DisplaySurface.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

// What the surfaces may use, decided once for the context: ES 3 has everything; ES 2 by its extensions.
struct GlesSurfaceSupport
{
    bool discard = false;
    bool msaa = false;
    bool packedDepthStencil = false;
};
// False (logged) for an API other than apiOpenGLES2 or apiOpenGLES3.
bool InitRenderingGLES(int api, const GlesApi& gl, GlesSurfaceSupport& support);

class GlesDisplaySurfaceOps : public DisplaySurfaceOps
{
  public:
    GlesDisplaySurfaceOps(GfxDeviceGLES& device, const GlesSurfaceSupport& support)
        : m_Device(device), m_Support(support)
    {
    }
    // The record of every call must be a VelmoDisplaySurfaceGLES.
    void CreateSystemSurface(VelmoDisplaySurfaceBase& record) override;
    void DestroySystemSurface(VelmoDisplaySurfaceBase& record) override;
    void CreateTargetSurface(VelmoDisplaySurfaceBase& record) override;
    void DestroyTargetSurface(VelmoDisplaySurfaceBase& record) override;
    void CreateDepthBuffer(VelmoDisplaySurfaceBase& record) override;
    void DestroyDepthBuffer(VelmoDisplaySurfaceBase& record) override;
    void CreateEngineBuffers(VelmoDisplaySurfaceBase& record) override;
    void DestroyEngineBuffers(VelmoDisplaySurfaceBase& record) override;
    // Resolves the multisampled buffer, scales an offscreen target into the system buffer and discards
    // what no later frame reads.
    void PreparePresent(VelmoDisplaySurfaceBase& record) override;
    void Present(VelmoDisplaySurfaceBase& record) override;
    bool HasSystemSurface(const VelmoDisplaySurfaceBase& record) const override;
    bool IsMultisampleSupported() const override { return m_Support.msaa; }

  private:
    void Discard(GLenum target, bool color);
    void MultisampleStorage(GLsizei samples, GLenum format, GLsizei width, GLsizei height);

    GfxDeviceGLES& m_Device;
    GlesSurfaceSupport m_Support;
};
