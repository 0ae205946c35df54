#pragma once
// The host's side of the OpenGL ES device: the device's context services filled with the EGL layer, and
// the device creation the player uses (OpenGL ES 3.0, else 2.0, else none).
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

// Context services over EGL with a back buffer of the given size in pixels.
GlesContextServices MakeHostGlesContextServices(int backBufferWidth, int backBufferHeight);
// The OpenGL ES device at the first level that starts: ES 3.0, then ES 2.0. Null when neither does.
GfxDevice* CreateHostGlesDevice(int backBufferWidth, int backBufferHeight);
