#pragma once
// The fan-out of graphics-device creation and destruction: the engine's device-event list
// (GlobalCallbacks::graphicsDeviceEvent) and the native plug-ins' device-event callbacks, and the
// renderer type that the plug-in interface reports.
#include <cstdint>

enum GraphicsDeviceEventType : int32_t
{
    kGraphicsDeviceEventInitialize = 0,
    kGraphicsDeviceEventShutdown = 1,
};

// The renderer type before any device was created.
inline constexpr int32_t kNoRendererType = -1;

// A plug-in's callback: (native device or null, renderer type, event).
typedef void (*PluginDeviceEventCallback)(void* device, int32_t rendererType, int32_t eventType);

// Sent by the graphics device after it was created (event 0) and when it is being destroyed (event 1).
// Event 0 first records the renderer type; then the engine's list is called with the event, then every
// plug-in callback in registration order with the three values. Called on the thread that creates and
// destroys the device; plug-ins register at start-up.
void SendGraphicsDeviceEvent(void* device, int32_t rendererType, int32_t eventType);
// The renderer type of the last created device (kNoRendererType before the first); destroying the
// device leaves it as it is.
int32_t GetCurrentRendererType();

// The plug-ins' registrations. False when the list is full (logged) or the callback is not registered.
bool RegisterPluginDeviceEventCallback(PluginDeviceEventCallback callback);
bool UnregisterPluginDeviceEventCallback(PluginDeviceEventCallback callback);
