#include "Runtime/GfxDevice/threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
RenderSurfaceBase* ResolveWithResolveSurface(RenderSurfaceBase* record)
{
    RenderSurfaceBase* real = GfxResolve(record);
    if (real != nullptr)
        real->resolveSurface = GfxResolve(record->resolveSurface);
    return real;
}
} // namespace

GfxRenderTargetSetup ResolveRenderTargets(const GfxRenderTargetSetup& setup, GfxDevice& real)
{
    GfxRenderTargetSetup resolved = setup;
    const uint32_t count = setup.colorCount < kGfxMaxRenderTargets ? setup.colorCount : kGfxMaxRenderTargets;
    for (uint32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = ResolveWithResolveSurface(setup.color[i]);
        resolved.color[i] = surface != nullptr ? surface : real.GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = ResolveWithResolveSurface(setup.depth);
    resolved.depth = depth != nullptr ? depth : real.GetBackBufferDepthSurface();
    return resolved;
}

GfxRenderPassDesc ResolveRenderPass(const GfxRenderPassDesc& desc)
{
    GfxRenderPassDesc resolved = desc;
    for (uint32_t i = 0; i < desc.attachmentCount && i < kGfxMaxAttachments; ++i)
        resolved.attachments[i].surface = ResolveWithResolveSurface(desc.attachments[i].surface);
    return resolved;
}
