#pragma once
// Scenes rendered on Mesa through the OpenGL ES back end at 128 x 128: the device at the level the
// environment names (VELMO_RENDERING_TEST_LEVEL: 2 ES 3.0 (default), 12 desktop 4.5), directly or through the
// rendering thread when VELMO_RENDERING_TEST_THREADED is set, writer-compiled
// shaders from Data/BuiltinShaders, and game objects with cameras, lights and quad mesh renderers. An
// orthographic camera of size 64 at (0, 0, -10) looking down +z maps world (x, y) to pixel (x + 64, y + 64):
// a pixel per unit.
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectForward.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"

class Camera;
class GfxDevice;
class Light;
class Material;
class Mesh;
class MeshRenderer;
class Shader;

namespace render_test
{
inline constexpr int kSize = 128;

int GetRenderingTestLevel();
// The device (null when none can be made) and its end.
GfxDevice* StartDevice();
void StopDevice();

// A shader object compiled from a description file of Data/BuiltinShaders (null, with a failure, when it
// cannot be compiled). The compiled source must outlive the shader's build only.
Shader* MakeShader(const char* descriptionFile);
// A material of the shader with a colour, and optionally a custom queue.
Material* MakeMaterial(Shader* shader, const ColorRGBAf& color, int queue = -1);
// A unit quad in the xy plane (centre at the origin) facing -z (its normals (0, 0, -1)).
Mesh* MakeQuadMesh();

// Game objects: an orthographic camera of the size at (0, 0, -10) looking down +z, with the clear flags and
// background; a quad of the size at a centre (z is the depth) on a layer; a directional light shining along
// a direction.
Camera* AddCamera(float orthographicSize = 64.0f, uint32_t clearFlags = 2,
                  const ColorRGBAf& background = ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
MeshRenderer* AddQuad(Mesh* mesh, Material* material, const Vector3f& center, float width, float height,
                      int layer = 0);
Light* AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color, float intensity);

// Renders every camera of the render manager in one frame and reads the back buffer back (rows bottom up).
std::vector<uint8_t> RenderFrame();
// Pixels within tolerance of the colour (per channel), in the whole image or a rectangle.
int CountPixels(const std::vector<uint8_t>& pixels, std::array<int, 4> rgba, int tolerance = 0);
int CountPixelsIn(const std::vector<uint8_t>& pixels, int x, int y, int width, int height,
                  std::array<int, 4> rgba, int tolerance = 0);
std::array<int, 4> PixelAt(const std::vector<uint8_t>& pixels, int x, int y);

// A scene fixture: its suite shares one device and the shared pass context; its tests are skipped without
// a device (a derived SetUp returns when IsSkipped()).
class DeviceSceneTest : public StoredObjectTest
{
  protected:
    explicit DeviceSceneTest(const char* folder) : StoredObjectTest(folder) {}
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static inline GfxDevice* s_Device = nullptr;
};
} // namespace render_test
