#include "Runtime/Rendering/Tests/RenderingTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataWriter/Mesh/PrimitiveMeshes.h"

namespace render_test
{
namespace
{
GfxDevice* CreateGles(GfxDeviceRenderer)
{
    const int level = GetRenderingTestLevel();
    if (level != 12)
        setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    return CreateGfxDeviceGLES(level == 12 ? kGLLevelGL45 : kGLLevelES30,
                               MakeHostGlesContextServices(kSize, kSize));
}

GfxDeviceSetupHooks MakeHooks()
{
    GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return 3; };
    hooks.createRealDevice = &CreateGles;
    return hooks;
}
GfxDeviceSetupHooks gHooks = MakeHooks();
const GfxDeviceSetupHooks* gPreviousHooks = nullptr;
int gPreviousMode = 0;

template <class T> T* Make()
{
    return static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The rotation that turns +z onto a unit direction.
Quaternionf RotationFromZ(const Vector3f& direction)
{
    const Vector3f z(0.0f, 0.0f, 1.0f);
    const float cosine = std::clamp(Dot(z, direction), -1.0f, 1.0f);
    const Vector3f axis = Cross(z, direction);
    if (Magnitude(axis) < 1e-6f)
        return cosine > 0.0f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)
                             : AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f);
    return AxisAngleToQuaternion(Normalize(axis), std::acos(cosine));
}

Transform& TransformOf(Component& component)
{
    return *static_cast<Transform*>(component.GetGameObject().GetTransformComponent());
}
} // namespace

int GetRenderingTestLevel()
{
    const char* text = std::getenv("VELMO_RENDERING_TEST_LEVEL");
    return text != nullptr && std::atoi(text) == 12 ? 12 : 2;
}

GfxDevice* StartDevice()
{
    gPreviousHooks = SetGfxDeviceSetupHooks(&gHooks);
    gPreviousMode = GetGfxThreadingModeSetting();
    SetGfxThreadingModeSetting(std::getenv("VELMO_RENDERING_TEST_THREADED") != nullptr
                                   ? kGfxThreadingModeThreaded
                                   : kGfxThreadingModeDirect);
    return InitializeGfxDevice();
}

void StopDevice()
{
    DestroyGfxDevice();
    SetGfxThreadingModeSetting(gPreviousMode);
    SetGfxDeviceSetupHooks(gPreviousHooks);
}

Shader* MakeShader(const char* descriptionFile)
{
    CompiledShaderSource source;
    std::string error;
    if (!CompileShaderSource(std::string(VELMO_BUILTIN_SHADERS) + "/" + descriptionFile, source, &error))
    {
        ADD_FAILURE() << error;
        return nullptr;
    }
    Shader* shader = Make<Shader>();
    shader->CreateFromParsedForm(source.parsed, source.blob);
    return shader;
}

Material* MakeMaterial(Shader* shader, const ColorRGBAf& color, int queue)
{
    Material* material = Material::CreateMaterial(shader, 0);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    material->SetColor(FastPropertyName("_Color"), rgba);
    if (queue >= 0)
        material->SetCustomRenderQueue(queue);
    return material;
}

Mesh* MakeQuadMesh()
{
    Mesh* mesh = Make<Mesh>();
    BuildPrimitiveMesh(*mesh, "Quad.fbx");
    return mesh;
}

Camera* AddCamera(float orthographicSize, uint32_t clearFlags, const ColorRGBAf& background)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    Camera* camera = gameObject->QueryComponent<Camera>();
    TransformOf(*camera).SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(orthographicSize);
    camera->SetNear(0.3f);
    camera->SetFar(100.0f);
    camera->SetClearFlags(clearFlags);
    camera->SetBackgroundColor(background);
    return camera;
}

MeshRenderer* AddQuad(Mesh* mesh, Material* material, const Vector3f& center, float width, float height,
                      int layer)
{
    GameObject* gameObject =
        CreateGameObjectWithComponents("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    gameObject->SetLayer(layer);
    gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    renderer->SetMaterials({material});
    Transform& transform = TransformOf(*renderer);
    transform.SetPosition(center);
    transform.SetLocalScale(Vector3f(width, height, 1.0f));
    return renderer;
}

Light* AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color, float intensity)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
    Light* light = gameObject->QueryComponent<Light>();
    light->SetLightType(Light::kDirectional);
    light->SetColor(color);
    light->SetIntensity(intensity);
    TransformOf(*light).SetRotation(RotationFromZ(Normalize(direction)));
    return light;
}

std::vector<uint8_t> RenderFrame()
{
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    EXPECT_TRUE(GetRenderManager().RenderCameras());
    device.EndFrame();
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    GfxImage image;
    image.data = pixels.data();
    image.width = image.height = kSize;
    image.rowBytes = kSize * 4;
    EXPECT_TRUE(device.ReadbackImage(image, 0, 0, kSize, kSize, 0, 0));
    device.FinishRendering();
    return pixels;
}

int CountPixelsIn(const std::vector<uint8_t>& pixels, int x0, int y0, int width, int height,
                  std::array<int, 4> rgba, int tolerance)
{
    int count = 0;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
        {
            const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
            bool match = true;
            for (int c = 0; c < 4; ++c)
                match = match && std::abs(int(p[c]) - rgba[c]) <= tolerance;
            count += match;
        }
    return count;
}

int CountPixels(const std::vector<uint8_t>& pixels, std::array<int, 4> rgba, int tolerance)
{
    return CountPixelsIn(pixels, 0, 0, kSize, kSize, rgba, tolerance);
}

std::array<int, 4> PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void DeviceSceneTest::SetUpTestSuite()
{
    s_Device = StartDevice();
    CreateSharedPassContext();
}

void DeviceSceneTest::TearDownTestSuite()
{
    DestroySharedPassContext();
    if (s_Device != nullptr)
        StopDevice();
    s_Device = nullptr;
}

void DeviceSceneTest::SetUp()
{
    StoredObjectTest::SetUp();
    if (s_Device == nullptr)
        GTEST_SKIP() << "no OpenGL ES device";
}
} // namespace render_test
