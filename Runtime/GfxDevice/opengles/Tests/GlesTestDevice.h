#pragma once
// The test binary's one OpenGL ES device on an EGL surfaceless context (64×64 back buffer). The level
// comes from VELMO_GLES_TEST_LEVEL (1 ES 2.0, 2 ES 3.0 (default), 3 ES 3.1, 12 OpenGL 4.5); Mesa is pinned
// to that ES version and its rasteriser threads are capped unless the environment says otherwise.
#include <string>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

inline constexpr int kGlesTestSize = 64;

GLContextLevel GetGlesTestLevel();
// Created on first use, destroyed when the tests end.
GfxDeviceGLES& GetGlesTestDevice();
// A test shader's text from Tests/Shaders.
std::string ReadGlesTestShader(const char* fileName);
// The solid-red test shader for the test level.
std::string ReadSolidRedShader();
