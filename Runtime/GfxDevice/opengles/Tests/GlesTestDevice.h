#pragma once
// The test binary's one OpenGL ES device on an EGL surfaceless context (64×64 back buffer). The level
// comes from VELMO_GLES_TEST_LEVEL (1 ES 2.0, 2 ES 3.0 (default), 3 ES 3.1, 12 OpenGL 4.5); Mesa is pinned
// to that ES version and its rasteriser threads are capped unless the environment says otherwise.
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

inline constexpr int kGlesTestSize = 64;

GLContextLevel GetGlesTestLevel();
// Created on first use, destroyed when the tests end.
GfxDeviceGLES& GetGlesTestDevice();
class GlslProgramGLES;
// One frame through `device` (the OpenGL ES device itself or a client in front of it): a blue clear and a
// red triangle over the lower-left half of the back buffer drawn with `program` (bound on the rendering
// thread through a plug-in event, so it works through the client too).
void DrawTriangleFrame(GfxDevice& device, GlslProgramGLES* program);
// The same clear and draw into whatever target is bound, outside a frame; without `clear` only the draw
// (with the fixed-function states the caller set after its own clear).
void DrawTriangle(GfxDevice& device, GlslProgramGLES* program, bool clear = true);
// Pixels of the red triangle DrawTriangle draws at 64x64 (the fill rule leaves its hypotenuse's pixel
// centres outside); the other 2080 keep the clear.
inline constexpr int kGlesTrianglePixels = 2016;
// How many RGBA8 pixels equal `rgba`.
int CountGlesPixels(const std::vector<uint8_t>& pixels, std::array<uint8_t, 4> rgba);
// The back buffer's pixels read back through `device` (rows bottom-up).
std::vector<uint8_t> ReadBackBuffer(GfxDevice& device);

// A test shader's text from Tests/Shaders.
std::string ReadGlesTestShader(const char* fileName);
// The solid-red test shader for the test level.
std::string ReadSolidRedShader();
