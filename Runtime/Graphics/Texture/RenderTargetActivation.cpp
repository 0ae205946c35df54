// Making render surfaces the device's current target, and the engine's view of the active render texture
// derived from the device's surfaces: multisampled textures are resolved when they stop being targets,
// the viewport follows the target and the projection is inverted for textures rendered upside down.
#include <algorithm>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"

namespace
{
// Setup flags derived from the activation flags.
constexpr uint32_t kSetupColorDontCare = 0x1;
constexpr uint32_t kSetupDepthDontCare = 0x2;
constexpr uint32_t kSetupResolveBound = 0x8;
constexpr uint32_t kSetupToDevice = 0x10;
constexpr uint32_t kSetupSkipResolve = 0x20;

uint32_t SetupFlags(uint32_t activation)
{
    return (activation & 0x30) | ((activation >> 2) & 0x3) | ((activation & 0x2) << 2);
}

// Pending load and store actions apply to one activation; memoryless surfaces keep theirs.
void TakeActions(RenderSurfaceBase* surface, bool dontCareLoad, uint8_t& load, uint8_t& store)
{
    load = dontCareLoad ? static_cast<uint8_t>(kGfxLoadDontCare) : surface->loadAction;
    store = surface->storeAction;
    if ((surface->flags & kSurfaceMemoryless) == 0)
        surface->loadAction = surface->storeAction = 0;
}
} // namespace

RenderTexture* RenderTexture::CreateIfNeeded(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return true;
    RenderTexture* owner = CreateIfNeeded(texture);
    RenderSurfaceBase* color = owner != nullptr ? owner->m_ColorSurface : device->GetBackBufferColorSurface();
    RenderSurfaceBase* depth = owner != nullptr ? owner->m_DepthSurface : device->GetBackBufferDepthSurface();
    const int mip = owner != nullptr && owner->HasMipMap() ? mipLevel : 0;
    return SetActiveTargets(1, &color, depth, owner, mip, cubeFace, depthSlice, flags);
}

bool RenderTexture::SetActiveTargets(int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                     RenderTexture* owner, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return true;
    GfxRenderTargetSetup setup;
    setup.colorCount = static_cast<uint32_t>(std::clamp(colorCount, 1, kGfxMaxRenderTargets));
    for (uint32_t i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors != nullptr && colors[i] != nullptr ? colors[i] : device->GetBackBufferColorSurface();
        setup.color[i] = surface;
        if (surface != nullptr)
            TakeActions(surface, (flags & 0x4) != 0, setup.colorLoad[i], setup.colorStore[i]);
    }
    setup.depth = depth != nullptr ? depth : device->GetBackBufferDepthSurface();
    if (setup.depth != nullptr)
        TakeActions(setup.depth, (flags & 0x8) != 0, setup.depthLoad, setup.depthStore);
    setup.cubeFace = cubeFace;
    setup.depthSlice = depthSlice;
    const RenderSurfaceBase* first = setup.color[0];
    const bool backBuffer = first == nullptr || first->backBuffer != 0;
    const int highest = backBuffer ? 0 : TextureSizes::MipLevelCount(first->width, first->height) - 1;
    setup.mipLevel = std::clamp(mipLevel, 0, std::max(highest, 0));
    return ActivateSetup(setup, owner, flags);
}

bool RenderTexture::ActivateSetup(const GfxRenderTargetSetup& requested, RenderTexture* owner, uint32_t flags)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return true;
    GfxRenderTargetSetup setup = requested;
    const RenderSurfaceBase* first = setup.color[0];
    const bool backBuffer = first == nullptr || first->backBuffer != 0;
    const uint32_t setupFlags = SetupFlags(flags);
    setup.flags = setupFlags & kSetupToDevice;

    // Textures that stop being targets are resolved (all active ones when asked).
    if ((setupFlags & kSetupSkipResolve) == 0)
        for (int i = 0; i < device->GetActiveRenderTargetCount(); ++i)
        {
            const RenderSurfaceBase* active = device->GetActiveRenderColorSurface(i);
            const bool stays = std::find(setup.color, setup.color + setup.colorCount, active) != setup.color + setup.colorCount;
            if (active == nullptr || (stays && (setupFlags & kSetupResolveBound) == 0))
                continue;
            RenderTexture* texture = FindBySurface(active);
            if (texture != nullptr && texture->m_Desc.msaaSamples > 1 && !texture->HasFlag(kRTFlagNoResolvedSurface) &&
                texture->m_Desc.bindMS == 0)
                texture->ResolveAntiAliasedSurface();
        }
    device->SetRenderTargets(setup);

    if ((flags & 0x1) == 0 && first != nullptr)
    {
        const int width = std::max(first->width >> setup.mipLevel, 1);
        const int height = std::max(first->height >> setup.mipLevel, 1);
        GfxRect viewport;
        viewport.width = width;
        viewport.height = height;
        device->SetViewport(viewport);
    }
    const bool flip = !backBuffer && owner != nullptr && owner->IsProjectionFlipped();
    device->SetInvertProjectionMatrix(flip ? 1 : 0);
    return true;
}

RenderTexture* RenderTexture::GetActive(int index)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return nullptr;
    const RenderSurfaceBase* surface = device->GetActiveRenderColorSurface(index);
    if (surface == nullptr)
        surface = device->GetActiveRenderDepthSurface();
    return surface != nullptr ? FindBySurface(surface) : nullptr;
}

bool RenderTexture::IsProjectionFlipped() const
{
    // The device's texture origin is at the top unless its UV origin is at the bottom.
    return HasFlag(kRTFlagFlipOnTopOrigin) && !GetGraphicsCaps().uvStartsAtBottom;
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    if (m_ResolvedColorSurface != nullptr && m_ColorSurface != nullptr)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->ResolveColorSurface(m_ColorSurface, m_ResolvedColorSurface);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!IsCreated() && !Create())
        return;
    RenderSurfaceBase* target = m_Desc.msaaSamples > 1 ? m_ResolvedColorSurface : m_ColorSurface;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (target == nullptr || device == nullptr)
        return;
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Desc.width);
    height = std::min(height, m_Desc.height);
    device->GrabIntoRenderTexture(target, m_DepthSurface, x, y, width, height);
}
