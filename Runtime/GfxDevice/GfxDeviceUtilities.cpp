#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
FrameTimingManager* gFrameTimingManager = nullptr;

bool HasAll(uint32_t bits, uint32_t mask)
{
    return (bits & mask) == mask;
}
} // namespace

void CreateFrameTimingManager()
{
    if (gFrameTimingManager == nullptr)
        gFrameTimingManager = new FrameTimingManager();
}

void DestroyFrameTimingManager()
{
    delete gFrameTimingManager;
    gFrameTimingManager = nullptr;
}

FrameTimingManager* GetFrameTimingManager()
{
    return gFrameTimingManager;
}

int GetGraphicsShaderLevel(uint32_t f)
{
    int level;
    if (HasAll(f, 0x3DFF7))
        level = 7;
    else if (HasAll(f, 0x1FF7))
        level = 4;
    else if (HasAll(f, 0xFF7))
        level = 3;
    else if (HasAll(f, 0xE3))
        level = 2;
    else if (HasAll(f, 0x21))
        level = 1;
    else if ((f & 1) != 0)
        level = 0;
    else
        level = -1;
    if (level < 4 && HasAll(f, 0xCFF7))
        level = 5;
    if (level < 6)
    {
        if (HasAll(f, 0x31FF7))
            level = 6;
        if (level <= 6)
        {
            if (level < 2 && (f & (1u << 4)) != 0)
                level = 2;
            if (level < 3 && (f & ((1u << 10) | (1u << 11))) != 0)
                level = 3;
            if (level < 4 && (f & (1u << 12)) != 0)
                level = 4;
            if (level < 5 && (f & (1u << 14)) != 0)
                level = 5;
            if (level < 6 && (f & (1u << 17)) != 0)
                level = 6;
            if (HasAll(f, (1u << 14) | (1u << 17)) || (f & (1u << 18)) != 0)
                level = 7;
        }
    }
    if (level == -1)
        level = 2;
    static const int kReported[8] = {20, 25, 30, 35, 40, 45, 46, 50};
    return kReported[level];
}

bool HasRealGPUFencePassed(void* nativeFence)
{
    GfxDevice* real = GetUncheckedRealGfxDevice();
    return real == nullptr || real->HasGPUFencePassed(nativeFence);
}

void ReleaseRealGPUFence(void* nativeFence)
{
    if (GfxDevice* real = GetUncheckedRealGfxDevice())
        real->ReleaseGPUFence(nativeFence);
}

GfxRect FitRectPreservingAspect(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                                int32_t destinationHeight)
{
    const int64_t e = static_cast<int64_t>(sourceHeight) * destinationWidth;
    const int64_t f = static_cast<int64_t>(sourceWidth) * destinationHeight;
    GfxRect rect;
    if (f < e)
    {
        rect.width = sourceHeight != 0 ? static_cast<int32_t>(f / sourceHeight) : 0;
        rect.height = destinationHeight;
        rect.x = (destinationWidth - rect.width) / 2;
    }
    else
    {
        rect.width = destinationWidth;
        rect.height = sourceWidth != 0 ? static_cast<int32_t>(e / sourceWidth) : 0;
        rect.y = (destinationHeight - rect.height) / 2;
    }
    return rect;
}

void FlipRectForSurface(const RenderSurfaceBase* surface, GfxRect& rect)
{
    if (surface == nullptr || (surface->backBuffer == 0 && (surface->flags & 0x8000) == 0))
        return;
    const int32_t top = surface->height - rect.y;
    const int32_t bottom = top - rect.height;
    const int32_t y = std::max(0, std::min(top, bottom));
    rect.height = std::max(0, std::max(top, bottom) - y);
    rect.y = y;
}
