#pragma once
// The player's graphics on this host: the OpenGL ES device over EGL (ES 3.0 when EGL offers it, else
// ES 2.0, else none), its back buffer of the main screen's size in pixels, and the screenshot of the last
// presented frame.
#include <string>
#include "Runtime/GfxDevice/GfxDevice.h"

// Whether a shell rendering API can be created here (2 OpenGL ES 2, 3 OpenGL ES 3; Metal never).
bool PlayerRenderingApiWorks(int api);
// The back buffer's size in pixels for devices created from now on.
void SetPlayerBackBufferSize(int width, int height);
// The device creation hook: the OpenGL ES device for the OpenGL ES renderer kinds, null otherwise.
GfxDevice* CreatePlayerRealGfxDevice(GfxDeviceRenderer renderer);
// Takes a screenshot into `path` when the player starts to shut down (after the last presented frame,
// before the device goes). DisarmPlayerScreenshot answers whether it was written.
void ArmPlayerScreenshot(const std::string& path);
bool DisarmPlayerScreenshot();
// Writes the real device's back buffer as an RGBA8 PNG (rows top-down). False, logged, without an
// OpenGL ES device or when the file cannot be written.
bool WritePlayerScreenshot(const std::string& path);
