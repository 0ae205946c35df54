#pragma once
// Creation of the process's one graphics device, its threading mode, and access to it. Two pointers:
// the current device that all engine code draws through (GetGfxDevice) and the real back-end device
// (GetRealGfxDevice); in direct mode both are the same object, otherwise the current device is a
// GfxDeviceClient.
//
// Batch runs on this host have no graphics API: InitializeGfxDevice then creates a device client
// without a real device (renderer kind kGfxRendererNull, one queued frame), so start-up goes on and
// every frame takes the frame loop's no-render path.
//
// Main thread only; the pointers are written during creation and destruction only.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/CurrentThread.h"

// Threading modes: 0 direct, 1 client calling the real device directly, 2 and 3 client with the
// rendering thread, 4 real device, 5 client recording; 6 is the "automatic" setting.
enum GfxThreadingMode : int32_t
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeNonThreadedClient = 1,
    kGfxThreadingModeThreaded = 2,
    kGfxThreadingModeClientWorkerJobs = 3,
    kGfxThreadingModeNativeWorkerJobs = 4,
    kGfxThreadingModeRecordingClient = 5,
    kGfxThreadingModeAutomatic = 6,
};

// What device creation asks of the shell and the back ends. Functions left null: no rendering API
// selected, no back end, nobody to notify.
struct GfxDeviceSetupHooks
{
    // The shell's selected rendering API: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal, anything else none.
    int (*selectedRenderingAPI)() = nullptr;
    // Builds the back end of a renderer kind on the calling thread (allocated with the label it gives its
    // GfxDevice base, which frees it); null for a kind it cannot build.
    GfxDevice* (*createRealDevice)(GfxDeviceRenderer kind) = nullptr;
    // Tells the shell that graphics are initialised.
    void (*notifyGfxInitialized)() = nullptr;
};
// Installs the hooks (null: none). Returns the previous ones.
const GfxDeviceSetupHooks* SetGfxDeviceSetupHooks(const GfxDeviceSetupHooks* hooks);

bool IsGfxDevice();
GfxDevice& GetGfxDevice();
GfxDevice* GetUncheckedGfxDevice();
// Makes another device the current one and returns the previous one (tests that run engine code through a
// device client of their own over the real device); the caller puts the previous one back.
GfxDevice* ExchangeCurrentGfxDevice(GfxDevice* device);
GfxDevice& GetRealGfxDevice();
GfxDevice* GetUncheckedRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
bool IsRealGfxDeviceThreadOwner();
void SetRealGfxDeviceThreadOwner(CurrentThread::ThreadID thread);

// The player settings' answer to "may rendering run on its own thread" (the settings layer installs it;
// without one the answer is yes).
void SetGfxMultithreadedRenderingQuery(bool (*query)());

// The requested mode (initially automatic) and the mode in force after creation.
int GetGfxThreadingModeSetting();
void SetGfxThreadingModeSetting(int mode);
int GetGfxThreadingMode();
// The command-line flags "force-gfx-direct", "force-gfx-st", "force-gfx-mt" (tested in this order).
void ParseGfxThreadingModeFlags();
int AdjustThreadingModeForRenderer(int mode, int renderer);

// Creates and publishes the device; null (nothing published) when no device can be made. The automatic
// mode renders directly when the player settings turn multithreaded rendering off.
GfxDevice* InitializeGfxDevice();
GfxDevice* CreateGfxDeviceForRenderer(GfxDeviceRenderer renderer, uint32_t clientFlags);
GfxDevice* CreateGfxDevice(GfxDeviceRenderer renderer, uint32_t clientFlags);
// Builds the back end through the hooks; without a hook, kind 16 gets the recording device that stands in
// for the Metal back end on this host.
GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer);
// Destroys the current device (and a real device behind a client). Nothing without one.
void DestroyGfxDevice();

// The frame loop's frame end when nothing was rendered (the player loop's default no-render frame end).
void GfxDeviceNoRenderFrameEnd();

// Texts of device creation.
inline constexpr const char kGfxDeviceCreatingClient[] = "GfxDevice: creating device client; threaded=%i\n";
inline constexpr const char kGfxDeviceInitializationFailed[] = "gfx device intialization failed";
