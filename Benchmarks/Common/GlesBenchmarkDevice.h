#pragma once
// The OpenGL ES device the drawing benchmarks run on: Mesa at ES 3.0 with a back buffer of the given size,
// made through the engine's device set-up in direct mode (no rendering thread), with the shared pass
// context; the data writer's engine is started first. Aborts when the device cannot be made.
#include <cstdlib>
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tools/DataWriter/DataWriterCommands.h"

inline int gGlesBenchmarkSize = 64;

inline GfxDevice* CreateGlesBenchmarkDevice(GfxDeviceRenderer)
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    return CreateGfxDeviceGLES(kGLLevelES30,
                               MakeHostGlesContextServices(gGlesBenchmarkSize, gGlesBenchmarkSize));
}

inline GfxDeviceGLES* StartGlesBenchmarkDevice(int size)
{
    InitializeDataWriterEngine();
    gGlesBenchmarkSize = size;
    static GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return 3; };
    hooks.createRealDevice = &CreateGlesBenchmarkDevice;
    SetGfxDeviceSetupHooks(&hooks);
    SetGfxThreadingModeSetting(kGfxThreadingModeDirect);
    GfxDeviceGLES* device = dynamic_cast<GfxDeviceGLES*>(InitializeGfxDevice());
    if (device == nullptr)
        std::abort();
    CreateSharedPassContext();
    return device;
}
