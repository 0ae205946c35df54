#include "Runtime/Settings/GraphicsDeviceEvents.h"
#include <atomic>
#include "Runtime/Misc/CallbackArray.h"
#include "Runtime/Misc/GlobalCallbacks.h"

namespace
{
std::atomic<int32_t> gRendererType{kNoRendererType};
// Zero-initialised at load time, like the engine's own lists.
constinit CallbackArray<void(void*, int32_t, int32_t)> gPluginCallbacks;
} // namespace

void SendGraphicsDeviceEvent(void* device, int32_t rendererType, int32_t eventType)
{
    if (eventType == kGraphicsDeviceEventInitialize)
        gRendererType.store(rendererType);
    GlobalCallbacks::Get().graphicsDeviceEvent.Invoke(eventType);
    gPluginCallbacks.Invoke(device, rendererType, eventType);
}

int32_t GetCurrentRendererType()
{
    return gRendererType.load();
}

bool RegisterPluginDeviceEventCallback(PluginDeviceEventCallback callback)
{
    return gPluginCallbacks.Register(callback);
}

bool UnregisterPluginDeviceEventCallback(PluginDeviceEventCallback callback)
{
    return gPluginCallbacks.Unregister(callback);
}
