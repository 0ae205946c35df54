#include "Runtime/Misc/ModuleInterfaces.h"

namespace
{
TextRendering::ITextRendering* gTextRenderingInterface = nullptr;
IUISystem* gUISystemInterface = nullptr;
IUmbra* gUmbraInterface = nullptr;
IVehicles* gVehiclesInterface = nullptr;
IVideo* gVideoInterface = nullptr;
IVRDevice* gVRDeviceInterface = nullptr;
} // namespace

TextRendering::ITextRendering* GetITextRendering()
{
    return gTextRenderingInterface;
}

void SetITextRendering(TextRendering::ITextRendering* textRendering)
{
    gTextRenderingInterface = textRendering;
}

IUISystem* GetIUISystem()
{
    return gUISystemInterface;
}

void SetIUISystem(IUISystem* uiSystem)
{
    gUISystemInterface = uiSystem;
}

IUmbra* GetIUmbra()
{
    return gUmbraInterface;
}

void SetIUmbra(IUmbra* umbra)
{
    gUmbraInterface = umbra;
}

IVehicles* GetIVehicles()
{
    return gVehiclesInterface;
}

void SetIVehicles(IVehicles* vehicles)
{
    gVehiclesInterface = vehicles;
}

IVideo* GetIVideo()
{
    return gVideoInterface;
}

void SetIVideo(IVideo* video)
{
    gVideoInterface = video;
}

IVRDevice* GetIVRDevice()
{
    return gVRDeviceInterface;
}

void SetIVRDevice(IVRDevice* device)
{
    gVRDeviceInterface = device;
}
