#pragma once
// The application shell's C functions that the engine calls (each defined by the shell file named above its
// group). The process entry hands them to the engine's hook tables; the engine never includes this header.
struct FrameStats;

extern "C" {

// Frames, present, graphics start-up, quit and the frame source (Classes/VelmoAppController+Rendering.cpp).
void VelmoNotifyGfxInited();
void VelmoPresentSurface(const FrameStats* stats);
void VelmoNotifyFrameRateChange(int rate);
void VelmoInitMainDisplayRendering();
void VelmoPerformQuit();
void VelmoStopDisplayLink();
int VelmoSelectedRenderingAPI();
int VelmoCurrentOrientation();

// Orientation and the interface (Classes/UI/VelmoAppController+ViewHandling.cpp).
void VelmoRefreshAutorotation();
void VelmoNotifyHideHomeButtonChange();
void VelmoNotifyDeferSystemGesturesChange();

// Displays and their rendering buffers (Classes/Velmo/DisplayManager.cpp).
int VelmoDisplayCount();
int VelmoDisplayAvailable(void* screen);
void VelmoGetSystemSize(void* screen, int* width, int* height);
void VelmoGetRenderingSize(void* screen, int* width, int* height);
void VelmoGetRenderingBuffers(void* screen, void** color, void** depth);
void VelmoSetRenderingResolution(void* screen, int width, int height);
int VelmoMainScreenMaxFrameRate();
int VelmoMainDisplayIndex();
void VelmoStartFrameRendering();
void VelmoEndDisplaysFrameRendering();
void VelmoDestroyDisplayBuffers();

// The on-screen keyboard (Classes/UI/Keyboard.cpp).
void VelmoKeyboardConfigure(int keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text, const char* placeholder);
void VelmoKeyboardPresent();
void VelmoKeyboardDismiss();
void VelmoKeyboardAssignText(const char* text);
const char* VelmoKeyboardCopyText();
bool VelmoKeyboardQueryActive();
bool VelmoKeyboardQueryDone();
bool VelmoKeyboardQueryCanceled();
int VelmoKeyboardQueryStatus();
void VelmoKeyboardHideInputField(int hide);
bool VelmoKeyboardQueryExists();
void VelmoKeyboardQuerySelection(int* location, int* length);

// Motion sensors, game controllers, location and compass (Classes/iPhone_Sensors.cpp).
void VelmoMotionSensorsStart();
void VelmoMotionSensorsStopGyro();
void VelmoMotionSensorsShutdown();
void VelmoMotionSensorsUpdate();
void VelmoSetGyroUpdateInterval(float seconds);
float VelmoGyroUpdateInterval();
bool VelmoIsGyroRunning();
bool VelmoIsGyroAvailable();
bool VelmoSensorsCompensationEnabled();
void VelmoSetSensorsCompensation(bool compensate);
void VelmoGameControllersUpdate();
int VelmoGameControllerCount();
void VelmoGameControllerName(int index, char* buffer, int size);
bool VelmoLocationServicesEnabled();
void VelmoLocationStart();
void VelmoLocationStop();
int VelmoLocationStatus();
void VelmoCompassSetEnabled(bool enabled);
bool VelmoCompassRunning();
bool VelmoCompassAvailable();

// Device information and platform folders (Classes/Velmo/DeviceInfo.cpp).
const char* VelmoBundlePath();
const char* VelmoDocumentsPath();
const char* VelmoLibraryPath();
const char* VelmoCachesPath();
bool VelmoSetExcludeFromBackup(const char* path, bool exclude);
const char* VelmoVendorIdentifier();
const char* VelmoDeviceName();
const char* VelmoOSName();
const char* VelmoOSVersion();
const char* VelmoDeviceModel();
int VelmoCPUCount();
int VelmoPhysicalMemoryMB();
const char* VelmoPreferredLanguage();
int VelmoHardwareGeneration();
float VelmoScreenDPI();
bool VelmoUpsideDownAllowed();
bool VelmoStylusCapableModel();
bool VelmoDisplayIsWideGamut();
void VelmoCJKFontFallbackOrder(const char* fonts[4]);
const char* VelmoAdIdentifierString();
bool VelmoAdTrackingAllowed();
void EnableOptionalFeatures();
}
