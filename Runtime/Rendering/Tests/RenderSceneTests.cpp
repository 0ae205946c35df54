// Scenes of cameras, lights and quad mesh renderers rendered by the render manager on Mesa (128 x 128,
// read back): the pixel counts and colours are worked out from the scene by hand (a pixel per unit under the
// orthographic test camera), or projected with GLM for a perspective camera.
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <vector>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Rendering/Tests/RenderingTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using namespace render_test;

const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const ColorRGBAf kBlue(0.0f, 0.0f, 1.0f, 1.0f);
const std::array<int, 4> kRedPixel = {255, 0, 0, 255};
const std::array<int, 4> kGreenPixel = {0, 255, 0, 255};
const std::array<int, 4> kBluePixel = {0, 0, 255, 255};

class RenderScene : public DeviceSceneTest
{
  protected:
    RenderScene() : DeviceSceneTest("renderscene") {}
    void SetUp() override
    {
        DeviceSceneTest::SetUp();
        if (IsSkipped())
            return;
        m_Unlit = MakeShader("Tests/Test-RenderState.shader");
        ASSERT_NE(nullptr, m_Unlit);
        m_Quad = MakeQuadMesh();
    }
    void TearDown() override
    {
        if (m_Quad != nullptr)
            m_Quad->UnloadGPUBuffers();
        GameManagerTable::SetManager(kManagerSlotRenderSettings, nullptr);
        StoredObjectTest::TearDown();
        EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
    }
    Material* Opaque(const ColorRGBAf& color) { return MakeMaterial(m_Unlit, color); }
    // Alpha blended over what is there, without depth writes, in the transparent queue.
    Material* Transparent(const ColorRGBAf& color)
    {
        Material* material = MakeMaterial(m_Unlit, color, 3000);
        material->SetFloat(FastPropertyName("_SrcBlend"), 5.0f);
        material->SetFloat(FastPropertyName("_DstBlend"), 10.0f);
        material->SetFloat(FastPropertyName("_ZWrite"), 0.0f);
        return material;
    }

    Shader* m_Unlit = nullptr;
    Mesh* m_Quad = nullptr;
};

TEST_F(RenderScene, UnlitQuadsCoverExactlyTheirPixels)
{
    AddCamera();
    // Edges on whole units: a pixel per unit, pixel centres never on an edge.
    AddQuad(m_Quad, Opaque(kRed), Vector3f(-30.0f, -35.0f, 0.0f), 20.0f, 10.0f);
    AddQuad(m_Quad, Opaque(kGreen), Vector3f(10.0f, 10.0f, 0.0f), 16.0f, 16.0f);
    const std::vector<uint8_t> pixels = RenderFrame();
    EXPECT_EQ(200, CountPixels(pixels, kRedPixel));
    EXPECT_EQ(200, CountPixelsIn(pixels, 24, 24, 20, 10, kRedPixel));
    EXPECT_EQ(256, CountPixelsIn(pixels, 66, 66, 16, 16, kGreenPixel));
    EXPECT_EQ(256, CountPixels(pixels, kGreenPixel));
    EXPECT_EQ(kSize * kSize - 456, CountPixels(pixels, kBluePixel));
}

TEST_F(RenderScene, TransparentQuadBlendsToTheAnalyticColour)
{
    AddCamera();
    AddQuad(m_Quad, Transparent(ColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f)), Vector3f(0.0f, 0.0f, 0.0f), 32.0f,
            32.0f);
    const std::vector<uint8_t> pixels = RenderFrame();
    // (1, 0, 0) · 0.5 + (0, 0, 1) · 0.5; alpha 0.5 · 0.5 + 1 · 0.5.
    EXPECT_EQ(32 * 32, CountPixels(pixels, {128, 0, 128, 191}, 1));
    EXPECT_EQ(kSize * kSize - 32 * 32, CountPixels(pixels, kBluePixel));
}

TEST_F(RenderScene, DepthOrdersOpaqueAndTransparentsDrawBackToFront)
{
    AddCamera();
    // Opaque: the far red quad is made first, the near green one covers the overlap.
    AddQuad(m_Quad, Opaque(kRed), Vector3f(-30.0f, 0.0f, 5.0f), 20.0f, 20.0f);
    AddQuad(m_Quad, Opaque(kGreen), Vector3f(-20.0f, 0.0f, 0.0f), 20.0f, 20.0f);
    // Transparent: the near red one is made first; the far green one must be drawn before it.
    AddQuad(m_Quad, Transparent(ColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f)), Vector3f(30.0f, 0.0f, 0.0f), 20.0f,
            20.0f);
    AddQuad(m_Quad, Transparent(ColorRGBAf(0.0f, 1.0f, 0.0f, 0.5f)), Vector3f(30.0f, 0.0f, 5.0f), 20.0f,
            20.0f);
    const std::vector<uint8_t> pixels = RenderFrame();
    // Opaque: red x -40..-30 only (10 x 20), green all its 20 x 20.
    EXPECT_EQ(200, CountPixels(pixels, kRedPixel));
    EXPECT_EQ(400, CountPixels(pixels, kGreenPixel));
    // Green over blue, then red over that: (0.5, 0.25, 0.25), alpha 0.625.
    EXPECT_EQ(400, CountPixelsIn(pixels, 84, 54, 20, 20, {128, 64, 64, 159}, 1));
}

TEST_F(RenderScene, CullingMaskAndLayerCullDistances)
{
    Camera* camera = AddCamera();
    camera->SetCullingMask(~(1u << 8));
    float distances[32] = {};
    distances[9] = 5.0f;
    camera->SetLayerCullDistances(distances);
    // Layer 9 is seen up to 5 units away: along the view axis, or from the camera position to the bounds'
    // sphere when spherical.
    AddQuad(m_Quad, Opaque(kRed), Vector3f(30.0f, 0.0f, 0.0f), 10.0f, 10.0f, 8); // masked out
    AddQuad(m_Quad, Opaque(kRed), Vector3f(-30.0f, 0.0f, 0.0f), 2.0f, 2.0f, 9);  // 10 (31.6) away
    AddQuad(m_Quad, Opaque(kGreen), Vector3f(2.0f, 0.0f, -6.0f), 2.0f, 2.0f, 9); // 4 (4.47 - 1.41) away
    AddQuad(m_Quad, Opaque(kGreen), Vector3f(-30.0f, 30.0f, 0.0f), 10.0f, 10.0f, 0);
    CullResults results;
    GetRenderManager().UpdateAllRenderers();
    camera->Cull(results);
    EXPECT_EQ(2u, results.visibleRenderers.size());
    for (bool spherical : {false, true})
    {
        camera->SetLayerCullSpherical(spherical);
        const std::vector<uint8_t> pixels = RenderFrame();
        EXPECT_EQ(0, CountPixels(pixels, kRedPixel));
        EXPECT_EQ(104, CountPixels(pixels, kGreenPixel));
    }
}

TEST_F(RenderScene, ViewportRectanglesAndClearFlags)
{
    struct Case
    {
        uint32_t clearFlags;
        int expectedRed; // the second camera's quadrant cleared to red, or not
    };
    // The second camera's quad covers 64 pixels of its cleared quadrant.
    const Case cases[] = {{Camera::kClearSkybox, 64 * 64 - 64},
                          {Camera::kClearSolidColor, 64 * 64 - 64},
                          {Camera::kClearDepthOnly, 0},
                          {Camera::kClearNothing, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clearFlags);
        Camera* first = AddCamera();
        Camera* second = AddCamera(64.0f, c.clearFlags, kRed);
        second->SetDepth(1.0f);
        second->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
        // The second camera sees 64 units over its 64 pixels: the quad of 8 x 8 units at (-20, -20) is 8 x 8
        // pixels from (72, 72) there, and from (40, 40) for the first camera.
        second->SetOrthographicSize(32.0f);
        AddQuad(m_Quad, Opaque(kGreen), Vector3f(-20.0f, -20.0f, 0.0f), 8.0f, 8.0f);
        const std::vector<uint8_t> pixels = RenderFrame();
        EXPECT_EQ(c.expectedRed, CountPixels(pixels, kRedPixel));
        EXPECT_EQ(64, CountPixelsIn(pixels, 40, 40, 8, 8, kGreenPixel)); // the first camera's quad
        EXPECT_EQ(64, CountPixelsIn(pixels, 72, 72, 8, 8, kGreenPixel)); // the second camera's
        EXPECT_EQ(128, CountPixels(pixels, kGreenPixel));
        DestroyObjectImmediate(&first->GetGameObject());
        DestroyObjectImmediate(&second->GetGameObject());
    }
}

TEST_F(RenderScene, SecondCameraWithDepthOnlyClearDrawsOverTheFirst)
{
    for (uint32_t clearFlags : {uint32_t(Camera::kClearDepthOnly), uint32_t(Camera::kClearNothing)})
    {
        SCOPED_TRACE(clearFlags);
        Camera* first = AddCamera();
        first->SetCullingMask(1u << 0);
        Camera* second = AddCamera(64.0f, clearFlags);
        second->SetDepth(1.0f);
        second->SetCullingMask(1u << 1);
        MeshRenderer* nearQuad = AddQuad(m_Quad, Opaque(kRed), Vector3f(0.0f, 0.0f, 0.0f), 20.0f, 20.0f, 0);
        MeshRenderer* farQuad = AddQuad(m_Quad, Opaque(kGreen), Vector3f(10.0f, 0.0f, 5.0f), 20.0f, 20.0f, 1);
        const std::vector<uint8_t> pixels = RenderFrame();
        // The far quad of the second camera overlaps the near one by 10 x 20: with the depth cleared it wins.
        const int overlapRed = clearFlags == Camera::kClearDepthOnly ? 0 : 200;
        EXPECT_EQ(200 + overlapRed, CountPixels(pixels, kRedPixel));
        EXPECT_EQ(400 - overlapRed, CountPixels(pixels, kGreenPixel));
        for (Component* component : {static_cast<Component*>(first), static_cast<Component*>(second),
                                     static_cast<Component*>(nearQuad), static_cast<Component*>(farQuad)})
            DestroyObjectImmediate(&component->GetGameObject());
    }
}

TEST_F(RenderScene, PerspectiveQuadCoversGlmsProjectedArea)
{
    Camera* camera = AddCamera();
    camera->SetOrthographic(false);
    camera->SetFov(60.0f);
    Transform& quadTransform =
        *static_cast<Transform*>(AddQuad(m_Quad, Opaque(kGreen), Vector3f(3.0f, -2.0f, 2.0f), 6.0f, 4.0f)
                                     ->GetGameObject()
                                     .GetTransformComponent());
    const std::vector<uint8_t> pixels = RenderFrame();
    // The corners through GLM: its perspective, the view of a camera at (0, 0, -10) looking down +z.
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 1.0f, 0.3f, 100.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, -10), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    const Vector3f center = quadTransform.GetPosition();
    const float corners[4][2] = {{-3, -2}, {3, -2}, {3, 2}, {-3, 2}};
    double area = 0.0, perimeter = 0.0;
    glm::vec2 screen[4];
    for (int i = 0; i < 4; ++i)
    {
        const glm::vec4 clip =
            projection * view * glm::vec4(center.x + corners[i][0], center.y + corners[i][1], center.z, 1.0f);
        screen[i] =
            glm::vec2((clip.x / clip.w + 1.0f) * 0.5f * kSize, (clip.y / clip.w + 1.0f) * 0.5f * kSize);
    }
    for (int i = 0; i < 4; ++i)
    {
        const glm::vec2 a = screen[i], b = screen[(i + 1) % 4];
        area += 0.5 * (double(a.x) * b.y - double(b.x) * a.y);
        perimeter += glm::length(b - a);
    }
    const int covered = CountPixels(pixels, kGreenPixel);
    EXPECT_GT(covered, 0);
    EXPECT_LE(std::fabs(covered - std::fabs(area)), perimeter);
}

// A 30 x 30 Lambert quad facing -z under directional lights that each shine at 36.87 degrees off its normal
// (N.L = 0.8), with ambient (0.1, 0.2, 0.05): the brightest light lights the base pass, the others additive
// passes. Returns how many pixels are albedo x (sum of final colour x 0.8 + ambient) within 1.
struct LambertLight
{
    Vector3f direction;
    ColorRGBAf color;
    float intensity;
};

int CountLambertPixels(Mesh* quad, const std::vector<LambertLight>& lights, const ColorRGBAf& albedo)
{
    Shader* lambert = MakeShader("Tests/Test-Lambert.shader");
    EXPECT_NE(nullptr, lambert);
    if (lambert == nullptr)
        return -1;
    RenderSettings* settings = static_cast<RenderSettings*>(Object::CreateObjectOfType(
        TypeOf<RenderSettings>(), TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->SetAmbientSkyColor(ColorRGBAf(0.1f, 0.2f, 0.05f, 1.0f));
    settings->SetAmbientIntensity(1.0f);
    EXPECT_TRUE(GameManagerTable::SetManager(kManagerSlotRenderSettings, settings));
    AddCamera();
    float sum[3] = {0.1f, 0.2f, 0.05f};
    for (const LambertLight& light : lights)
    {
        AddDirectionalLight(light.direction, light.color, light.intensity);
        sum[0] += light.color.r * light.intensity * 0.8f;
        sum[1] += light.color.g * light.intensity * 0.8f;
        sum[2] += light.color.b * light.intensity * 0.8f;
    }
    AddQuad(quad, MakeMaterial(lambert, albedo), Vector3f(0.0f, 0.0f, 0.0f), 30.0f, 30.0f);
    const std::vector<uint8_t> pixels = RenderFrame();
    const float rgb[3] = {albedo.r, albedo.g, albedo.b};
    std::array<int, 4> expected = {0, 0, 0, 255};
    for (int c = 0; c < 3; ++c)
        expected[c] = static_cast<int>(std::lround(255.0f * rgb[c] * sum[c]));
    const int count = CountPixels(pixels, expected, 1);
    EXPECT_EQ(30 * 30, count) << expected[0] << " " << expected[1] << " " << expected[2];
    return count;
}

TEST_F(RenderScene, LambertQuadUnderADirectionalLight)
{
    CountLambertPixels(m_Quad, {{Vector3f(0.6f, 0.0f, 0.8f), ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f), 1.0f}},
                       ColorRGBAf(1.0f, 0.8f, 0.4f, 1.0f));
}

// Two lights from different sides: the second one's additive pass adds its Lambert term.
TEST_F(RenderScene, TwoDirectionalLightsAddUpToTheLambertSum)
{
    CountLambertPixels(m_Quad,
                       {{Vector3f(0.6f, 0.0f, 0.8f), ColorRGBAf(0.5f, 0.25f, 0.5f, 1.0f), 1.0f},
                        {Vector3f(0.0f, -0.6f, 0.8f), ColorRGBAf(0.3f, 0.6f, 0.2f, 1.0f), 0.5f}},
                       ColorRGBAf(0.8f, 0.8f, 0.4f, 1.0f));
}

// The command buffer seam: a camera's events reach the installed executor in render order; a render or a
// cull of the camera from inside its own render is refused with an error and leaves the frame as it was.
std::vector<int> gEvents;
int gRecursions = 0;
void RecordEventAndRecurse(Camera& camera, CameraEvent event, GfxDevice&)
{
    gEvents.push_back(event);
    if (event == kCameraEventAfterForwardOpaque && gRecursions++ == 0)
    {
        CullResults results;
        camera.Render(results);
    }
}

TEST_F(RenderScene, EventsReachTheExecutorAndRecursiveRendersAreRefused)
{
    gEvents.clear();
    gRecursions = 0;
    AddCamera();
    AddQuad(m_Quad, Opaque(kRed), Vector3f(0.0f, 0.0f, 0.0f), 10.0f, 10.0f);
    SetCameraEventExecutor(&RecordEventAndRecurse);
    LogCapture capture;
    const std::vector<uint8_t> pixels = RenderFrame();
    SetCameraEventExecutor(nullptr);
    EXPECT_EQ((std::vector<int>{kCameraEventBeforeForwardOpaque, kCameraEventAfterForwardOpaque,
                                kCameraEventBeforeForwardAlpha, kCameraEventAfterForwardAlpha,
                                kCameraEventAfterEverything}),
              gEvents);
    EXPECT_EQ(1, capture.Count("currently rendering"));
    EXPECT_EQ(100, CountPixels(pixels, kRedPixel));
}
// Command buffers added to a camera run at their events with the camera rendering: a colour clear after the
// opaque pass covers the red quad; removed, the quad shows again.
TEST_F(RenderScene, CameraCommandBuffersRunAtTheirEvents)
{
    Camera* camera = AddCamera();
    AddQuad(m_Quad, Opaque(kRed), Vector3f(0.0f, 0.0f, 0.0f), 10.0f, 10.0f);
    RenderingCommandBuffer* buffer = VELMO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    buffer->ClearRenderTarget(false, true, kGreen);
    camera->AddCommandBuffer(kCameraEventAfterForwardOpaque, buffer);
    buffer->Release(); // the camera's reference keeps it
    ASSERT_EQ(1, camera->GetCommandBufferEvents().GetCommandBufferCount());
    std::vector<uint8_t> pixels = RenderFrame();
    EXPECT_EQ(kSize * kSize, CountPixels(pixels, kGreenPixel));
    camera->RemoveAllCommandBuffers();
    pixels = RenderFrame();
    EXPECT_EQ(100, CountPixels(pixels, kRedPixel));
    EXPECT_EQ(0, CountPixels(pixels, kGreenPixel));
}
} // namespace
