#include "Platform/Host/GL/HostGles.h"

#include <cstring>
#include "Classes/FrameStats.h"
#include "Classes/ShellFunctions.h"
#include "Platform/Host/GL/EGLContext.h"

namespace
{
HostGLContextRequest RequestForLevel(GLContextLevel level)
{
    HostGLContextRequest request;
    const GLContextLevelInfo& info = GetGLContextLevelInfo(level);
    request.major = info.major;
    request.minor = info.minor;
    request.desktop = IsDesktopGLLevel(level);
    return request;
}

void* CreateContextForLevel(GLContextLevel level, std::string* error)
{
    return CreateHostGLContext(RequestForLevel(level), error);
}

void* CreateSharedContextForLevel(void* shareWith, GLContextLevel level, std::string* error)
{
    HostGLContextRequest request = RequestForLevel(level);
    request.shareWith = static_cast<const HostGLContext*>(shareWith);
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

void PresentToShell(const GfxFrameStats& counters)
{
    FrameStats stats;
    FillShellFrameStats(counters, stats);
    VelmoPresentSurface(&stats);
}

int32_t Clamped(uint64_t value)
{
    return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(value);
}
} // namespace

void FillShellFrameStats(const GfxFrameStats& counters, FrameStats& stats)
{
    std::memset(&stats, 0, sizeof(stats));
    stats.batchCount = Clamped(counters.batches);
    stats.drawCallCount = Clamped(counters.drawCalls);
    stats.triangleCount = Clamped(counters.triangles);
    stats.vertexCount = Clamped(counters.vertices);
    stats.dynamicBatchCount = Clamped(counters.dynamicBatches);
    stats.dynamicBatchedDrawCalls = Clamped(counters.dynamicBatchedMeshes);
    stats.dynamicBatchedTriangles = Clamped(counters.dynamicBatchedTriangles);
    stats.dynamicBatchedVertices = Clamped(counters.dynamicBatchedVertices);
    stats.batchingTime = static_cast<int64_t>(counters.dynamicBatchTicks);
}

GlesContextServices MakeHostGlesContextServices(int backBufferWidth, int backBufferHeight)
{
    GlesContextServices services;
    services.createContext = &CreateContextForLevel;
    services.createSharedContext = &CreateSharedContextForLevel;
    services.makeCurrent = &MakeCurrent;
    services.destroyContext = &DestroyContext;
    services.getProcAddress = &GetHostGLProcAddress;
    services.present = &PresentToShell;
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
