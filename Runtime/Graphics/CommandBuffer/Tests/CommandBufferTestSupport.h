#pragma once
// The command buffer tests' engine start-up and their one OpenGL ES device (64×64 back buffer, direct
// mode): OpenGL ES 3.1 by default; VELMO_CMDBUF_TEST_LEVEL=2 runs OpenGL ES 3.0 (no compute), 12 desktop
// OpenGL 4.5, 0 the recording device instead (the OpenGL ES tests then skip).
#include <array>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

class Object;

namespace cmdbuf_test
{
inline constexpr int kBackBufferSize = 64;
int GetTestLevel();
// Null when no device could be made.
GfxDeviceGLES* GetDevice();
bool HasCompute();
// The active target's pixels (RGBA8, rows bottom-up).
std::vector<uint8_t> ReadActiveTarget(int width, int height);
int CountPixels(const std::vector<uint8_t>& pixels, std::array<uint8_t, 4> rgba);
// An object's streamed write and read (true when the read consumed every byte without failing).
std::vector<uint8_t> WriteObjectBytes(Object& object);
bool ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes);
} // namespace cmdbuf_test
