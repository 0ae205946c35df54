#include "Platform/Host/GL/HostGles.h"

#include "Platform/Host/GL/EGLContext.h"

namespace
{
void* CreateContextForLevel(GLContextLevel level, std::string* error)
{
    HostGLContextRequest request;
    const GLContextLevelInfo& info = GetGLContextLevelInfo(level);
    request.major = info.major;
    request.minor = info.minor;
    request.desktop = IsDesktopGLLevel(level);
    return CreateHostGLContext(request, error);
}

bool MakeCurrent(void* context)
{
    return MakeHostGLContextCurrent(static_cast<HostGLContext*>(context));
}

void DestroyContext(void* context)
{
    DestroyHostGLContext(static_cast<HostGLContext*>(context));
}
} // namespace

GlesContextServices MakeHostGlesContextServices(int backBufferWidth, int backBufferHeight)
{
    GlesContextServices services;
    services.createContext = &CreateContextForLevel;
    services.makeCurrent = &MakeCurrent;
    services.destroyContext = &DestroyContext;
    services.getProcAddress = &GetHostGLProcAddress;
    services.backBufferWidth = backBufferWidth;
    services.backBufferHeight = backBufferHeight;
    return services;
}

GfxDevice* CreateHostGlesDevice(int backBufferWidth, int backBufferHeight)
{
    const GlesContextServices services = MakeHostGlesContextServices(backBufferWidth, backBufferHeight);
    for (GLContextLevel level : {kGLLevelES30, kGLLevelES20})
        if (GfxDevice* device = CreateGfxDeviceGLES(level, services))
            return device;
    return nullptr;
}
