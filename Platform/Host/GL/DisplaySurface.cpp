#include "Platform/Host/GL/DisplaySurface.h"

namespace
{
uint32_t ToUnsigned(double pixels)
{
    return pixels > 0.0 && pixels < 4294967295.0 ? static_cast<uint32_t>(pixels) : 0u;
}
} // namespace

DisplaySurfaceRebuild RecreateDisplaySurface(VelmoDisplaySurfaceBase& record,
                                             const RenderingSurfaceParams& params, double screenWidth,
                                             double screenHeight, DisplaySurfaceOps& ops)
{
    const bool msaaSupported = ops.IsMultisampleSupported();
    const bool systemChanged = screenWidth != static_cast<double>(record.systemWidth) ||
                               screenHeight != static_cast<double>(record.systemHeight);
    const bool msaaChanged = msaaSupported && record.msaaSamples != params.msaaSamples;
    // A render size that follows the screen compares with the screen size the record had.
    const bool targetChanged =
        (params.renderWidth > 0 ? record.targetWidth != static_cast<uint32_t>(params.renderWidth)
                                : record.targetWidth != record.systemWidth) ||
        (params.renderHeight > 0 ? record.targetHeight != static_cast<uint32_t>(params.renderHeight)
                                 : record.targetHeight != record.systemHeight);
    const bool cacheChanged = (record.useTextureCache != 0) != params.useTextureCache;
    const bool depthChanged = (record.noDepthStencil != 0) != params.noDepthStencil;

    record.noDepthStencil = params.noDepthStencil ? 1 : 0;
    record.systemWidth = ToUnsigned(screenWidth);
    record.systemHeight = ToUnsigned(screenHeight);
    record.targetWidth =
        params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : record.systemWidth;
    record.targetHeight =
        params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : record.systemHeight;
    record.msaaSamples = msaaSupported ? params.msaaSamples : 0;
    record.srgb = params.srgb ? 1 : 0;
    record.wideColor = params.wideColor ? 1 : 0;
    record.useTextureCache = params.useTextureCache ? 1 : 0;

    DisplaySurfaceRebuild rebuilt;
    if (systemChanged || !ops.HasSystemSurface(record))
    {
        ops.CreateSystemSurface(record);
        rebuilt.system = true;
    }
    if (targetChanged || systemChanged || msaaChanged || cacheChanged)
    {
        ops.CreateTargetSurface(record);
        rebuilt.target = true;
    }
    if (depthChanged || msaaChanged || systemChanged || targetChanged)
    {
        ops.CreateDepthBuffer(record);
        rebuilt.depth = true;
    }
    if (rebuilt.target || rebuilt.system)
    {
        ops.CreateEngineBuffers(record);
        rebuilt.engine = true;
    }
    return rebuilt;
}

void DestroyDisplaySurface(VelmoDisplaySurfaceBase& record, DisplaySurfaceOps& ops)
{
    ops.DestroySystemSurface(record);
    ops.DestroyTargetSurface(record);
    ops.DestroyDepthBuffer(record);
    ops.DestroyEngineBuffers(record);
}
