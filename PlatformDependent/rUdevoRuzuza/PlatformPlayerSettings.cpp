#include "PlatformDependent/rUdevoRuzuza/PlatformPlayerSettings.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
Mutex gSettingsMutex;
PlatformPlayerSettings gSettings;

bool DeferBit(int bit)
{
    return (GetPlatformPlayerSettings().deferSystemGesturesMode & bit) != 0;
}
} // namespace

void SetPlatformPlayerSettings(const PlatformPlayerSettings& settings)
{
    Mutex::AutoLock lock(gSettingsMutex);
    gSettings = settings;
}

PlatformPlayerSettings GetPlatformPlayerSettings()
{
    Mutex::AutoLock lock(gSettingsMutex);
    return gSettings;
}

bool VelmoUseAnimatedAutorotation()
{
    return GetPlatformPlayerSettings().useOSAutorotation;
}

bool VelmoDeferSystemGesturesTopEdge()
{
    return DeferBit(1);
}

bool VelmoDeferSystemGesturesLeftEdge()
{
    return DeferBit(2);
}

bool VelmoDeferSystemGesturesBottomEdge()
{
    return DeferBit(4);
}

bool VelmoDeferSystemGesturesRightEdge()
{
    return DeferBit(8);
}

bool VelmoHideHomeButton()
{
    return GetPlatformPlayerSettings().hideHomeButton;
}

int VelmoAccelerometerFrequency()
{
    return GetPlatformPlayerSettings().accelerometerFrequency;
}
