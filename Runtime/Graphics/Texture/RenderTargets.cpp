#include "Runtime/Graphics/Texture/RenderTargets.h"

#include <algorithm>
#include <cstdio>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsMemoryless(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceMemoryless) != 0;
}

void TakePendingActions(RenderSurfaceBase* surface, uint8_t& load, uint8_t& store)
{
    load = surface->loadAction;
    store = surface->storeAction;
    surface->loadAction = surface->storeAction = 0;
}
} // namespace

const char* ValidateRenderBuffers(int colorCount, const RenderBuffer* colors, const RenderBuffer* depth)
{
    if (colorCount <= 0 || colors == nullptr)
        return "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.";
    if (depth == nullptr || depth->surface == nullptr)
        return "Graphics.SetRenderTarget called with bad depth RenderBuffer.";
    const bool depthScreen = depth->surface->backBuffer != 0;
    const bool firstScreen = colors[0].surface != nullptr && colors[0].surface->backBuffer != 0;
    for (int i = 0; i < std::min(colorCount, kGfxMaxRenderTargets); ++i)
    {
        const RenderSurfaceBase* surface = colors[i].surface;
        if (surface == nullptr)
            return "Graphics.SetRenderTarget called with bad color RenderBuffer.";
        const bool screen = surface->backBuffer != 0;
        if (screen != firstScreen)
            return "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and "
                   "from-Screen RenderBuffers.";
        if (screen != depthScreen)
            return screen ? "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer "
                            "from RenderTexture"
                          : "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer "
                            "from RenderTexture";
    }
    return nullptr;
}

void SetRenderTargetSimple(int colorCount, const RenderBuffer* colors, const RenderBuffer& depth, int mipLevel,
                           int cubeFace, int depthSlice)
{
    const int count = std::min(colorCount, kGfxMaxRenderTargets);
    uint8_t loads[kGfxMaxRenderTargets] = {}, stores[kGfxMaxRenderTargets] = {};
    for (int i = 0; i < count; ++i)
        if (colors[i].surface != nullptr)
            TakePendingActions(colors[i].surface, loads[i], stores[i]);
    uint8_t depthLoad = 0, depthStore = 0;
    if (depth.surface != nullptr)
        TakePendingActions(depth.surface, depthLoad, depthStore);
    SetRenderTargetFullSetup(colorCount, colors, depth, mipLevel, cubeFace, depthSlice, loads, stores, depthLoad,
                             depthStore);
}

void SetRenderTargetFullSetup(int colorCount, const RenderBuffer* colors, const RenderBuffer& depth, int mipLevel,
                              int cubeFace, int depthSlice, const uint8_t* colorLoads, const uint8_t* colorStores,
                              uint8_t depthLoad, uint8_t depthStore)
{
    const int count = std::min(colorCount, kGfxMaxRenderTargets);
    for (int i = 0; i < count; ++i)
        if (IsMemoryless(colors[i].surface) && (colorLoads[i] == 0 || colorStores[i] == 0))
        {
            char message[128];
            snprintf(message, sizeof(message),
                     "Memoryless color RenderBuffer with index %d can't be used with load/store action.", i);
            WarningString(message);
            return;
        }
    if (IsMemoryless(depth.surface) && (depthLoad == 0 || depthStore == 0))
    {
        WarningString("Memoryless depth RenderBuffer can't be used with load/store action.");
        return;
    }
    GfxRenderTargetSetup setup;
    setup.colorCount = static_cast<uint32_t>(std::max(count, 1));
    for (int i = 0; i < count; ++i)
    {
        setup.color[i] = colors[i].surface;
        setup.colorLoad[i] = colorLoads[i];
        setup.colorStore[i] = colorStores[i];
    }
    setup.depth = depth.surface;
    setup.depthLoad = depthLoad;
    setup.depthStore = depthStore;
    // The mip level is passed on as given.
    setup.mipLevel = mipLevel;
    setup.cubeFace = cubeFace;
    setup.depthSlice = depthSlice;
    RenderTexture* owner = count > 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(colors[0].instanceID)) : nullptr;
    RenderTexture::ActivateSetup(setup, owner, 0);
}

void BindRenderSurfaces(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                        int mipLevel, int cubeFace, int depthSlice, uint32_t setupFlags)
{
    GfxRenderTargetSetup setup;
    setup.colorCount = static_cast<uint32_t>(std::clamp(colorCount, 1, kGfxMaxRenderTargets));
    for (uint32_t i = 0; i < setup.colorCount && static_cast<int>(i) < colorCount; ++i)
    {
        setup.color[i] = colors[i];
        if (colors[i] != nullptr)
            TakePendingActions(colors[i], setup.colorLoad[i], setup.colorStore[i]);
    }
    if (depth != nullptr)
    {
        setup.depth = depth;
        TakePendingActions(depth, setup.depthLoad, setup.depthStore);
    }
    setup.mipLevel = mipLevel;
    setup.cubeFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = setupFlags;
    device.SetRenderTargets(setup);
}

void GraphicsHelper::Clear(uint32_t flags, const ColorRGBAf& color, uint32_t stencil, float depth)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    const GfxRect viewport = device->GetViewport();
    const bool whole = viewport.x == 0 && viewport.y == 0 && viewport.width >= device->GetCurrentTargetWidth() &&
                       viewport.height >= device->GetCurrentTargetHeight();
    if (whole || GetGraphicsCaps().clearsPartialTargetsNatively)
        device->Clear(flags, color, depth, stencil);
    // A partial target on a device that cannot clear it is cleared by a drawn quad with the built-in clear
    // shader, which this build does not have: nothing is cleared.
}

void ClearGLFromScript(bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth)
{
    const uint32_t flags = (clearColor ? kGfxClearColor : 0u) | (clearDepth ? 6u : 0u);
    GraphicsHelper::Clear(flags, color, 0, depth);
}
