#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include <pthread.h>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/ProcessorCount.h"

namespace
{
const GfxDeviceSetupHooks kNoHooks;
const GfxDeviceSetupHooks* gHooks = &kNoHooks;

GfxDevice* gGfxDevice = nullptr;
GfxDevice* gRealGfxDevice = nullptr;
CurrentThread::ThreadID gRealGfxDeviceThread{};
int gGfxThreadingModeSetting = kGfxThreadingModeAutomatic;
int gGfxThreadingMode = kGfxThreadingModeDirect;
// Whether the player settings allow multithreaded rendering; null (no settings layer linked): allowed.
bool (*gMultithreadedRenderingQuery)() = nullptr;

// The next value handed to the device on the no-render path.
uint32_t gDynamicVBOFrameToken = 0;

bool IsClientMode(int mode)
{
    return mode != kGfxThreadingModeDirect && mode != kGfxThreadingModeNativeWorkerJobs;
}

int ChooseThreadingMode()
{
    if (gGfxThreadingModeSetting != kGfxThreadingModeAutomatic)
        return gGfxThreadingModeSetting;
    if (!IsInteractiveSession())
        return kGfxThreadingModeNonThreadedClient;
    const bool multithreaded = gMultithreadedRenderingQuery == nullptr || gMultithreadedRenderingQuery();
    if (!multithreaded || GetProcessorCount() < 2)
        return kGfxThreadingModeDirect;
    return kGfxThreadingModeThreaded;
}

GfxDeviceRenderer RendererForAPI(int api)
{
    switch (api)
    {
    case 2:
        return kGfxRendererOpenGLES20;
    case 3:
        return kGfxRendererOpenGLES3x;
    case 4:
        return kGfxRendererMetal;
    default:
        return kGfxRendererNull;
    }
}

// The batch road: a client that forwards nothing.
GfxDevice* CreateDevicelessClient()
{
    PrintConsole(kGfxDeviceCreatingClient, 0);
    GfxDeviceClient* client = VELMO_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0);
    client->InitFromRealDevice(nullptr);
    return client;
}
} // namespace

void SetGfxMultithreadedRenderingQuery(bool (*query)())
{
    gMultithreadedRenderingQuery = query;
}

const GfxDeviceSetupHooks* SetGfxDeviceSetupHooks(const GfxDeviceSetupHooks* hooks)
{
    const GfxDeviceSetupHooks* previous = gHooks;
    gHooks = hooks != nullptr ? hooks : &kNoHooks;
    return previous;
}

bool IsGfxDevice()
{
    return gGfxDevice != nullptr;
}

GfxDevice& GetGfxDevice()
{
    return *gGfxDevice;
}

GfxDevice* GetUncheckedGfxDevice()
{
    return gGfxDevice;
}

GfxDevice* ExchangeCurrentGfxDevice(GfxDevice* device)
{
    GfxDevice* previous = gGfxDevice;
    gGfxDevice = device;
    return previous;
}

GfxDevice& GetRealGfxDevice()
{
    return *gRealGfxDevice;
}

GfxDevice* GetUncheckedRealGfxDevice()
{
    return gRealGfxDevice;
}

void SetRealGfxDevice(GfxDevice* device)
{
    gRealGfxDevice = device;
}

bool IsRealGfxDeviceThreadOwner()
{
    return pthread_equal(gRealGfxDeviceThread, CurrentThread::GetID()) != 0;
}

void SetRealGfxDeviceThreadOwner(CurrentThread::ThreadID thread)
{
    gRealGfxDeviceThread = thread;
}

int GetGfxThreadingModeSetting()
{
    return gGfxThreadingModeSetting;
}

void SetGfxThreadingModeSetting(int mode)
{
    gGfxThreadingModeSetting = mode;
}

int GetGfxThreadingMode()
{
    return gGfxThreadingMode;
}

void ParseGfxThreadingModeFlags()
{
    if (HasCommandLineArgument("force-gfx-direct"))
        gGfxThreadingModeSetting = kGfxThreadingModeDirect;
    else if (HasCommandLineArgument("force-gfx-st"))
        gGfxThreadingModeSetting = kGfxThreadingModeNonThreadedClient;
    else if (HasCommandLineArgument("force-gfx-mt"))
        gGfxThreadingModeSetting = kGfxThreadingModeThreaded;
}

int AdjustThreadingModeForRenderer(int mode, int renderer)
{
    const bool gles = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x;
    if (gles && (mode == 3 || mode == 4 || mode == 5))
        mode = kGfxThreadingModeThreaded;
    if (mode == kGfxThreadingModeNativeWorkerJobs)
    {
        const bool nativeJobs = renderer == 13 || renderer == 18 || renderer == 21 || renderer == 22 || renderer == 23;
        mode = nativeJobs ? kGfxThreadingModeNativeWorkerJobs : kGfxThreadingModeClientWorkerJobs;
    }
    switch (renderer)
    {
    case 2: case 4: case 12: case 13: case 14: case 16: case 18: case 20: case 21: case 22: case 23:
        return mode;
    default:
        return kGfxThreadingModeDirect;
    }
}

namespace
{
// The machine's physical memory in MB, 0 when unknown.
int PhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>(static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) >> 20);
}
} // namespace

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer)
{
    SetRealGfxDeviceThreadOwner(CurrentThread::GetID());
    const bool buildable = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                           renderer == kGfxRendererOpenGLESCompat || renderer == kGfxRendererMetal;
    if (!buildable)
        return nullptr;
    GfxDevice* device = nullptr;
    if (gHooks->createRealDevice != nullptr)
        device = gHooks->createRealDevice(renderer);
    else if (renderer == kGfxRendererMetal)
        device = VELMO_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice);
    if (device == nullptr)
        return nullptr;
    // The back end has filled the capabilities: derive what depends on them, and make sure the built-in
    // parameter names are known to the property-name registry.
    InstallBuiltinShaderParamTables();
    FinishGraphicsCaps(GetGraphicsCaps(), PhysicalMemoryMB(), renderer == kGfxRendererMetal);
    return device;
}

GfxDevice* CreateGfxDevice(GfxDeviceRenderer renderer, uint32_t clientFlags)
{
    if (!IsClientMode(gGfxThreadingMode))
    {
        GfxDevice* device = CreateRealGfxDevice(renderer);
        SetRealGfxDevice(device);
        SetRealGfxDeviceThreadOwner(CurrentThread::GetID());
        return device;
    }
    const bool threaded = gGfxThreadingMode == kGfxThreadingModeThreaded ||
                          gGfxThreadingMode == kGfxThreadingModeClientWorkerJobs;
    PrintConsole(kGfxDeviceCreatingClient, threaded ? 1 : 0);
    GfxDevice* real = CreateRealGfxDevice(renderer);
    if (real == nullptr)
        return nullptr;
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(real))
        threadable->OnDeviceCreated(false);
    GfxDeviceClient* client = VELMO_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, clientFlags, threaded);
    SetRealGfxDevice(real);
    // Threaded: the rendering thread starts here and takes the real device.
    client->InitFromRealDevice(real);
    client->AcquireThreadOwnership();
    client->ReleaseThreadOwnership();
    return client;
}

GfxDevice* CreateGfxDeviceForRenderer(GfxDeviceRenderer renderer, uint32_t clientFlags)
{
    const int previous = gGfxThreadingMode;
    gGfxThreadingMode = AdjustThreadingModeForRenderer(gGfxThreadingMode, renderer);
    GfxDevice* device = CreateGfxDevice(renderer, clientFlags);
    if (device == nullptr)
        gGfxThreadingMode = previous;
    return device;
}

GfxDevice* InitializeGfxDevice()
{
    const int previousMode = gGfxThreadingMode;
    gGfxThreadingMode = ChooseThreadingMode();
    const int api = gHooks->selectedRenderingAPI != nullptr ? gHooks->selectedRenderingAPI() : 0;
    const GfxDeviceRenderer renderer = RendererForAPI(api);
    GfxDevice* device = nullptr;
    // Batch runs and runs without graphics have no rendering API: a client without a real device.
    if (renderer == kGfxRendererNull && (IsBatchmode() || HasCommandLineArgument("nographics")))
        device = CreateDevicelessClient();
    else
        device = CreateGfxDeviceForRenderer(renderer, 0);
    if (device == nullptr)
    {
        gGfxThreadingMode = previousMode;
        return nullptr;
    }
    gGfxDevice = device;
    if (gGfxThreadingMode == kGfxThreadingModeDirect)
    {
        gRealGfxDevice = device;
        SetRealGfxDeviceThreadOwner(CurrentThread::GetID());
    }
    CreateFrameTimingManager();
    if (gHooks->notifyGfxInitialized != nullptr)
        gHooks->notifyGfxInitialized();
    return device;
}

void DestroyGfxDevice()
{
    if (gGfxDevice == nullptr)
        return;
    DestroyFrameTimingManager();
    GfxDevice* real = gRealGfxDevice != gGfxDevice ? gRealGfxDevice : nullptr;
    VELMO_DELETE(gGfxDevice, kMemGfxDevice);
    gGfxDevice = nullptr;
    if (real != nullptr)
        VELMO_DELETE(real, real->GetMemoryLabel());
    gRealGfxDevice = nullptr;
}

void GfxDeviceNoRenderFrameEnd()
{
    if (gGfxDevice == nullptr || gGfxDevice->IsFrameEndInRenderPath())
        return;
    gGfxDevice->SyncPendingJobs();
    gGfxDevice->SetDynamicVBOFrameToken(++gDynamicVBOFrameToken);
}
