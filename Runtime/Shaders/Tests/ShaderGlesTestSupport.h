#pragma once
// The OpenGL ES device of the shader tests, made through the engine's device set-up at the level the
// environment names (VELMO_SHADERS_TEST_LEVEL: 1 ES 2.0, 2 ES 3.0 (default), 3 ES 3.1, 12 desktop 4.5) and in
// direct or threaded mode; the triangle frame of the back end's tests (a blue clear, the lower-left half
// drawn), and shaders compiled by the data writer from Data/BuiltinShaders.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"

namespace shader_test
{
inline constexpr int kBackBufferSize = 64;
inline constexpr int kTrianglePixels = 2016;
inline constexpr int kClearPixels = 2080;

// The device in the mode (kGfxThreadingModeDirect or kGfxThreadingModeThreaded); null when none can be made.
GfxDevice* StartGlesDevice(int threadingMode);
void StopGlesDevice();
int GetShadersTestLevel();

// A writer-compiled shader from Data/BuiltinShaders, built for the running device.
struct BuiltShader
{
    CompiledShaderSource source;
    std::vector<uint8_t> programData;
    ShaderLabShader* shader = nullptr;
    ~BuiltShader() { DestroyShaderLabShader(shader); }
};
std::unique_ptr<BuiltShader> BuildBuiltinShader(const char* descriptionFile);

// A frame of several draws: Begin clears to blue (depth 1, stencil 0), each Draw covers the triangle (the
// lower-left half, clockwise, texture coordinates 0-1 over the back buffer) or the whole back buffer at depth
// 0.5, End reads the pixels back.
class TestFrame
{
  public:
    explicit TestFrame(GfxDevice& device);
    ~TestFrame();
    void DrawTriangle() { Draw(m_Triangle); }
    void DrawQuad() { Draw(m_Quad); }
    std::vector<uint8_t> End();

  private:
    void Draw(GfxBuffer* buffer);
    GfxDevice& m_Device;
    GfxBuffer* m_Triangle;
    GfxBuffer* m_Quad;
};

// One TestFrame: `apply` called between the clear and the triangle draw (it applies a pass); the pixels.
std::vector<uint8_t> DrawTriangleFrame(GfxDevice& device, void (*apply)(GfxDevice&, void*), void* context);
int CountPixels(const std::vector<uint8_t>& pixels, std::array<int, 4> rgba, int tolerance = 0);
} // namespace shader_test
