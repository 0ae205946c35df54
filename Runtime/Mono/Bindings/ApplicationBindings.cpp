// Native bodies of VelmoEngine.Application, VelmoEngine.Screen and VelmoEngine.SystemInfo: the player's
// application services.
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Misc/ApplicationServices.h"

namespace VelmoEngineBindings
{
int32_t Application_get_targetFrameRate()
{
    return ApplicationServices::GetTargetFrameRate();
}

void Application_set_targetFrameRate(int32_t value)
{
    ApplicationServices::SetTargetFrameRate(value);
}

void Application_Quit()
{
    ApplicationServices::Quit();
}

int32_t Application_get_platform()
{
    return ApplicationServices::kPlatformLinuxPlayer;
}

bool Application_get_isEditor()
{
    return false;
}

Korlex::String* Application_get_dataPath()
{
    return Korlex::NewStringFromUtf8(ApplicationServices::GetDataPath());
}

Korlex::String* Application_get_streamingAssetsPath()
{
    return Korlex::NewStringFromUtf8(ApplicationServices::GetStreamingAssetsPath());
}

Korlex::String* Application_get_persistentDataPath()
{
    return Korlex::NewStringFromUtf8(ApplicationServices::GetPersistentDataPath());
}

int32_t Application_get_internetReachability()
{
    return ApplicationServices::GetInternetReachability();
}

int32_t Application_get_backgroundLoadingPriority()
{
    return ApplicationServices::GetBackgroundLoadingPriority();
}

void Application_set_backgroundLoadingPriority(int32_t value)
{
    ApplicationServices::SetBackgroundLoadingPriority(value);
}

int32_t Screen_get_sleepTimeout()
{
    return ApplicationServices::GetSleepTimeout();
}

void Screen_set_sleepTimeout(int32_t value)
{
    ApplicationServices::SetSleepTimeout(value);
}

Korlex::String* SystemInfo_get_deviceUniqueIdentifier()
{
    return Korlex::NewStringFromUtf8(ApplicationServices::GetDeviceUniqueIdentifier());
}
} // namespace VelmoEngineBindings
