#pragma once
// The host's side of the OpenGL ES device: the device's context services filled with the EGL layer, and
// the device creation the player uses (OpenGL ES 3.0, else 2.0, else none).
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

struct FrameStats;
// The shell's frame statistics of the device's counters (fields the device does not count stay 0).
void FillShellFrameStats(const GfxFrameStats& counters, FrameStats& stats);
// Context services over EGL; every present hands the frame's statistics to the shell with a back buffer of
// the given size in pixels.
GlesContextServices MakeHostGlesContextServices(int backBufferWidth, int backBufferHeight);
// The OpenGL ES device at the first level that starts: ES 3.0, then ES 2.0. Null when neither does.
GfxDevice* CreateHostGlesDevice(int backBufferWidth, int backBufferHeight);
