#include "PlatformDependent/rUdevoRuzuza/SurfaceSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"

int ShellGraphicsAPIsFromBuildList(const int* buildAPIs, int buildCount, int capacity, int* apis)
{
    if (apis == nullptr || capacity <= 0)
        return 0;
    int written = 0;
    for (int i = 0; i < buildCount && written < capacity; ++i)
    {
        switch (buildAPIs[i])
        {
            case kBuildGraphicsAPIMetal: apis[written++] = kShellApiMetal; break;
            case kBuildGraphicsAPIOpenGLES3: apis[written++] = kShellApiOpenGLES3; break;
            case kBuildGraphicsAPIOpenGLES2: apis[written++] = kShellApiOpenGLES2; break;
            default: break;
        }
    }
    if (written == 0)
    {
        apis[0] = kShellApiOpenGLES2;
        written = 1;
    }
    return written;
}

int ClampMSAASampleCount(int value)
{
    return value < 0 ? 0 : (value > 4 ? 4 : value);
}

extern "C" {

int VelmoGetGraphicsAPIs(int capacity, int* apis)
{
    const BuildSettings* settings = GetBuildSettingsIfExists();
    if (settings == nullptr)
        return ShellGraphicsAPIsFromBuildList(nullptr, 0, capacity, apis);
    const dynamic_array<int32_t>& list = settings->GetValues().graphicsAPIs;
    return ShellGraphicsAPIsFromBuildList(list.data(), static_cast<int>(list.size()), capacity, apis);
}

int VelmoMSAASampleCount(int defaultValue)
{
    // The quality settings hold no anti-aliasing level yet: the shell's default applies.
    return ClampMSAASampleCount(defaultValue);
}

bool VelmoUseSRGB()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

bool VelmoUseWideColor()
{
    return false;
}

bool VelmoDisableDepthAndStencil()
{
    return GetDisableDepthAndStencilBuffers();
}

bool VelmoMetalFramebufferOnly()
{
    return GetMetalFramebufferOnly();
}

void VelmoFinishRendering()
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SyncPendingJobs();
}

void VelmoUpdateMainBackBuffers(void* colorSurface, void* depthSurface)
{
    (void)colorSurface;
    (void)depthSurface;
}

void VelmoDetachCamerasFromSurfaces(void* colorSurface, void* depthSurface)
{
    (void)colorSurface;
    (void)depthSurface;
}

float VelmoCustomScreenScale(void* screen)
{
    // Fixed-density scaling needs the quality level's density factor, which the quality settings do not
    // hold yet: no custom scale.
    (void)screen;
    return -1.0f;
}

} // extern "C"
