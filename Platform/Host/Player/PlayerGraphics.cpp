#include "Platform/Host/Player/PlayerGraphics.h"

#include <vector>
#include "Classes/ShellFunctions.h"
#include "Platform/Host/GL/EGLContext.h"
#include "Platform/Host/GL/HostGles.h"
#include "Platform/Host/GL/PngFile.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"

namespace
{
int gBackBufferWidth = 1;
int gBackBufferHeight = 1;
std::string gScreenshotPath;
bool gScreenshotWritten = false;

void TakeArmedScreenshot()
{
    if (!gScreenshotPath.empty() && !gScreenshotWritten)
        gScreenshotWritten = WritePlayerScreenshot(gScreenshotPath);
}
} // namespace

void ArmPlayerScreenshot(const std::string& path)
{
    gScreenshotPath = path;
    gScreenshotWritten = false;
    GlobalCallbacks::Get().playerShutdown.Register(&TakeArmedScreenshot);
}

bool DisarmPlayerScreenshot()
{
    GlobalCallbacks::Get().playerShutdown.Unregister(&TakeArmedScreenshot);
    gScreenshotPath.clear();
    return gScreenshotWritten;
}

bool PlayerRenderingApiWorks(int api)
{
    HostGLContextRequest request;
    if (api == 3)
        request.major = 3;
    else if (api == 2)
        request.major = 2;
    else
        return false;
    return IsHostGLContextAvailable(request);
}

void SetPlayerBackBufferSize(int width, int height)
{
    gBackBufferWidth = width > 0 ? width : 1;
    gBackBufferHeight = height > 0 ? height : 1;
}

GfxDevice* CreatePlayerRealGfxDevice(GfxDeviceRenderer renderer)
{
    const GLContextLevel level = GetGLContextLevelForRenderer(renderer, VelmoSelectedRenderingAPI());
    if (level == kGLLevelUnknown)
        return nullptr;
    return CreateGfxDeviceGLES(level, MakeHostGlesContextServices(gBackBufferWidth, gBackBufferHeight));
}

bool WritePlayerScreenshot(const std::string& path)
{
    GfxDeviceGLES* device = dynamic_cast<GfxDeviceGLES*>(GetUncheckedRealGfxDevice());
    if (device == nullptr)
    {
        ErrorString("Screenshot: no OpenGL ES device renders this run");
        return false;
    }
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    if (!device->CaptureScreenshot(pixels, width, height))
    {
        ErrorString("Screenshot: reading the back buffer failed");
        return false;
    }
    return WritePngRGBA8(path.c_str(), pixels.data(), width, height, width * 4);
}
