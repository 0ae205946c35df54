#include "Runtime/GfxDevice/GraphicsCaps.h"
#include <cctype>
#include <string_view>
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Utilities/RuntimeStatic.h"

static RuntimeStatic<GraphicsCaps> gGraphicsCaps(kMemGfxDevice, 16, "GraphicsCaps", "gGraphicsCaps",
                                                 kRuntimeStaticCreateOnFirstUse);

GraphicsCaps& GetGraphicsCaps()
{
    return *gGraphicsCaps.Get();
}

GraphicsCaps::GraphicsCaps()
    : rendererString(kMemString), vendorString(kMemString), versionString(kMemString),
      fixedVersionString(kMemString), driverVersionString(kMemString)
{
    // The device's default colour and default HDR formats always exist; everything else waits for a fill.
    supportsRenderTextureFormat[kRTFormatDefault] = true;
    supportsRenderTextureFormat[kRTFormatDefaultHDR] = true;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        supportsBlendingOnRenderTextureFormat[i] = true;
        supportsRandomWriteOnRenderTextureFormat[i] = true;
    }
    for (uint64_t& mask : supportedSampleCounts)
        mask = kAllSampleCounts;
}

void GraphicsCaps::ReleaseStrings()
{
    for (core::string* s :
         {&rendererString, &vendorString, &versionString, &fixedVersionString, &driverVersionString})
    {
        core::string empty(kMemString);
        s->swap(empty);
    }
}

GraphicsFormat GraphicsCaps::FindSupportedFormat(GraphicsFormat format, uint32_t usageBit) const
{
    // The fallback chains end (checked when the description table is built), so this walk ends too.
    for (GraphicsFormat at = format; at != kFormatNone; at = GetGfxFormatFallback(at))
        if ((graphicsFormatUsage[at] & usageBit) != 0)
            return at;
    return kFormatNone;
}

bool GraphicsCaps::IsFormatSupported(GraphicsFormat format, int mode, uint32_t usageBit) const
{
    if ((graphicsFormatUsage[format] & usageBit) != 0)
        return true;
    return mode == 1 && FindSupportedFormat(format, usageBit) != kFormatNone;
}

bool GraphicsCaps::HasGraphicsFormatUsage(GraphicsFormat format, GraphicsFormatUsage usage,
                                          bool followFallback) const
{
    return IsFormatSupported(format, followFallback ? 1 : 0, GetGraphicsFormatUsageBit(usage));
}

bool GraphicsCaps::SupportsTextureFormatChecked(int format) const
{
    if (format < kFirstQueryableTextureFormat || format > kLastQueryableTextureFormat)
    {
        ErrorString(kGraphicsCapsInvalidTextureFormat);
        return false;
    }
    return supportsTextureFormat[format];
}

bool GraphicsCaps::SupportsRenderTextureFormatChecked(int format) const
{
    if (format < 0 || format >= kRenderTextureFormatCount)
    {
        ErrorString(kGraphicsCapsInvalidRenderTextureFormat);
        return false;
    }
    return supportsRenderTextureFormat[format];
}

bool GraphicsCaps::SupportsBlendingOnRenderTextureFormatChecked(int format) const
{
    if (format < 0 || format >= kRenderTextureFormatCount)
    {
        ErrorString(kGraphicsCapsInvalidBlendingFormat);
        return false;
    }
    return supportsRenderTextureFormat[format] && supportsBlendingOnRenderTextureFormat[format];
}

void FinishGraphicsCaps(GraphicsCaps& caps, int physicalMemoryMB, bool isMetal)
{
    const bool pathAllowed =
        (caps.shaderCaps & kShaderCapsDeferredBase) != 0 && caps.supportsRenderTextureFormat[kRTFormatDepth];
    const bool enoughMemory = physicalMemoryMB == 0 || physicalMemoryMB >= 450;
    caps.hasDeferredLighting = pathAllowed && enoughMemory;
    caps.hasDeferredShading = caps.hasDeferredLighting && caps.maxRenderTargets > 3;
    if (isMetal)
        caps.hasDeferredShading = caps.hasDeferredShading && caps.metal.isGPUFamily2;
    // The capabilities are final: whoever derives limits from them (instancing) recomputes them now.
    GlobalCallbacks::Get().graphicsCapsReady.Invoke();
}
