#pragma once
// The player settings that the platform layer reads. Start-up copies them from the loaded player settings
// here; any thread may read them.
#include <cstdint>

struct PlatformPlayerSettings
{
    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left, 4 auto-rotation.
    int defaultScreenOrientation = 0;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool useOSAutorotation = true;
    // Bits 1, 2, 4, 8: defer system gestures at the top, left, bottom and right edge.
    int deferSystemGesturesMode = 0;
    bool hideHomeButton = false;
    // Readings per second; 0 turns the accelerometer off.
    int accelerometerFrequency = 60;
};

void SetPlatformPlayerSettings(const PlatformPlayerSettings& settings);
PlatformPlayerSettings GetPlatformPlayerSettings();

bool VelmoUseAnimatedAutorotation();
bool VelmoDeferSystemGesturesTopEdge();
bool VelmoDeferSystemGesturesLeftEdge();
bool VelmoDeferSystemGesturesBottomEdge();
bool VelmoDeferSystemGesturesRightEdge();
bool VelmoHideHomeButton();
int VelmoAccelerometerFrequency();
