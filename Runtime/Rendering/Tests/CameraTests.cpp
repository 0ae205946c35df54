// Cameras without drawing: matrices, planes and space conversions against GLM, the render manager's depth
// order, the culling filters against a brute-force reference, the sort comparators against a sort on key
// tuples, the refused inputs (target buffer counts, shader define bounds, material indices) and the stored
// forms through the data writer.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class CameraTest : public StoredObjectTest
{
  protected:
    CameraTest() : StoredObjectTest("camera") {}
    Camera* MakeCamera(const Vector3f& position, float yawDegrees)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        Camera* camera = gameObject->QueryComponent<Camera>();
        Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
        transform->SetPosition(position);
        transform->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), glm::radians(yawDegrees)));
        return camera;
    }
};

void ExpectMatrixNear(const glm::mat4& expected, const Matrix4x4f& actual, float tolerance = 1e-4f)
{
    const float* e = glm::value_ptr(expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(e[i], actual.m_Data[i], tolerance * std::max(1.0f, std::fabs(e[i]))) << "element " << i;
}

// The GLM view of a camera at a position turned about y: the inverse of its transform with z flipped.
glm::mat4 GlmView(const Vector3f& position, float yawDegrees)
{
    glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), glm::vec3(position.x, position.y, position.z));
    cameraToWorld = glm::rotate(cameraToWorld, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

TEST_F(CameraTest, MatricesAgreeWithGlm)
{
    struct Case
    {
        Vector3f position;
        float yaw;
        bool orthographic;
        float fov, size, aspect, nearClip, farClip;
    };
    const Case cases[] = {
        {{0, 0, -10}, 0.0f, false, 60.0f, 5.0f, 1.0f, 0.3f, 1000.0f},
        {{3, 2, 1}, 30.0f, false, 45.0f, 5.0f, 1.5f, 0.1f, 50.0f},
        {{-4, 1, 7}, -120.0f, true, 60.0f, 7.0f, 0.75f, 1.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        Camera* camera = MakeCamera(c.position, c.yaw);
        camera->SetOrthographic(c.orthographic);
        camera->SetFov(c.fov);
        camera->SetOrthographicSize(c.size);
        camera->SetAspect(c.aspect);
        camera->SetNear(c.nearClip);
        camera->SetFar(c.farClip);
        const glm::mat4 projection =
            c.orthographic
                ? glm::ortho(-c.size * c.aspect, c.size * c.aspect, -c.size, c.size, c.nearClip, c.farClip)
                : glm::perspective(glm::radians(c.fov), c.aspect, c.nearClip, c.farClip);
        const glm::mat4 view = GlmView(c.position, c.yaw);
        ExpectMatrixNear(projection, camera->GetProjectionMatrix());
        ExpectMatrixNear(view, camera->GetWorldToCameraMatrix());
        ExpectMatrixNear(projection * view, camera->GetWorldToClipMatrix());
        ExpectMatrixNear(glm::inverse(view), camera->GetCameraToWorldMatrix());
        // An explicit projection stays until it is reset.
        Matrix4x4f custom;
        custom.SetIdentity();
        camera->SetProjectionMatrix(custom);
        camera->SetFov(c.fov + 10.0f);
        EXPECT_TRUE(camera->GetProjectionMatrix().IsIdentity());
        camera->ResetProjectionMatrix();
        camera->SetFov(c.fov);
        ExpectMatrixNear(projection, camera->GetProjectionMatrix());
    }
}

TEST_F(CameraTest, SpaceConversionsAgreeWithGlmProject)
{
    Camera* camera = MakeCamera(Vector3f(1.0f, 2.0f, -8.0f), 20.0f);
    // Without a device the target is 1 x 1; give the camera a 200 x 100 target through raw surfaces.
    RenderSurfaceBase surface = {};
    surface.width = 200;
    surface.height = 100;
    surface.backBuffer = 1;
    RenderSurfaceBase* colors[1] = {&surface};
    RenderSurfaceBase depth = surface;
    ASSERT_TRUE(camera->SetTargetBuffers(1, colors, &depth));
    camera->SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.5f, 0.6f));
    EXPECT_FLOAT_EQ(100.0f / 60.0f, camera->GetAspect());
    const GfxRect pixels = camera->GetPixelRectInt();
    EXPECT_EQ(20, pixels.x);
    EXPECT_EQ(20, pixels.y);
    EXPECT_EQ(100, pixels.width);
    EXPECT_EQ(60, pixels.height);
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 100.0f / 60.0f, 0.3f, 1000.0f);
    const glm::mat4 view = GlmView(Vector3f(1.0f, 2.0f, -8.0f), 20.0f);
    const Vector3f points[] = {{0, 0, 0}, {2, 3, 4}, {-3, 1, 10}, {1.5f, 2.5f, -2}};
    for (const Vector3f& p : points)
    {
        const glm::vec3 expected = glm::project(glm::vec3(p.x, p.y, p.z), view, projection,
                                                glm::vec4(pixels.x, pixels.y, pixels.width, pixels.height));
        const Vector3f screen = camera->WorldToScreenPoint(p);
        EXPECT_NEAR(expected.x, screen.x, 1e-3f);
        EXPECT_NEAR(expected.y, screen.y, 1e-3f);
        // z: the distance in front of the camera along its view axis (-z of camera space).
        const glm::vec4 inCamera = view * glm::vec4(p.x, p.y, p.z, 1.0f);
        EXPECT_NEAR(-inCamera.z, screen.z, 1e-4f);
        // Back again.
        const Vector3f world = camera->ScreenToWorldPoint(screen);
        EXPECT_NEAR(p.x, world.x, 2e-3f);
        EXPECT_NEAR(p.y, world.y, 2e-3f);
        EXPECT_NEAR(p.z, world.z, 2e-3f);
        const Vector3f viewport = camera->WorldToViewportPoint(p);
        EXPECT_NEAR((expected.x - 20.0f) / 100.0f, viewport.x, 1e-4f);
        EXPECT_NEAR((expected.y - 20.0f) / 60.0f, viewport.y, 1e-4f);
    }
    // A point behind the camera has a negative z; z 0 on a perspective camera gives its position.
    EXPECT_LT(camera->WorldToScreenPoint(Vector3f(1.0f, 2.0f, -20.0f)).z, 0.0f);
    const Vector3f atCamera = camera->ScreenToWorldPoint(Vector3f(50.0f, 40.0f, 0.0f));
    EXPECT_NEAR(1.0f, atCamera.x, 1e-4f);
    EXPECT_NEAR(2.0f, atCamera.y, 1e-4f);
    EXPECT_NEAR(-8.0f, atCamera.z, 1e-4f);
}

TEST_F(CameraTest, ProjectionPlanesAgreeWithClipSpaceTests)
{
    const glm::mat4 m = glm::perspective(glm::radians(50.0f), 1.3f, 0.5f, 40.0f) *
                        GlmView(Vector3f(2.0f, -1.0f, 3.0f), 35.0f);
    Matrix4x4f matrix;
    std::copy(glm::value_ptr(m), glm::value_ptr(m) + 16, matrix.m_Data);
    Plane planes[6];
    ExtractProjectionPlanes(matrix, planes);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f);
    int inside = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const Vector3f p(coordinate(random), coordinate(random), coordinate(random));
        const glm::vec4 clip = m * glm::vec4(p.x, p.y, p.z, 1.0f);
        const float slack = 1e-3f * std::fabs(clip.w);
        const bool clipInside =
            std::fabs(clip.x) <= clip.w && std::fabs(clip.y) <= clip.w && std::fabs(clip.z) <= clip.w;
        const bool clipOutside = std::fabs(clip.x) > clip.w + slack || std::fabs(clip.y) > clip.w + slack ||
                                 std::fabs(clip.z) > clip.w + slack || clip.w <= 0.0f;
        bool planesInside = true;
        for (const Plane& plane : planes)
            planesInside = planesInside && plane.GetDistanceToPoint(p) >= 0.0f;
        if (clipInside)
        {
            EXPECT_TRUE(planesInside);
        }
        if (clipOutside)
        {
            EXPECT_FALSE(planesInside);
        }
        inside += clipInside;
    }
    EXPECT_GT(inside, 50);
}

TEST_F(CameraTest, CullingFiltersAgreeWithBruteForce)
{
    CameraCullingParameters parameters;
    const glm::mat4 m =
        glm::ortho(-20.0f, 20.0f, -20.0f, 20.0f, 0.3f, 100.0f) * GlmView(Vector3f(0, 0, -10), 0.0f);
    std::copy(glm::value_ptr(m), glm::value_ptr(m) + 16, parameters.worldToClip.m_Data);
    ExtractProjectionPlanes(parameters.worldToClip, parameters.planes);
    parameters.position = Vector3f(0.0f, 0.0f, -10.0f);
    parameters.forward = Vector3f(0.0f, 0.0f, 1.0f);
    parameters.cullingMask = 0x0000FF0Fu;
    parameters.layerCullDistances[3] = 15.0f;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    for (int i = 0; i < 5000; ++i)
    {
        const int layer = static_cast<int>(random() % 32);
        const Vector3f center(coordinate(random), coordinate(random), coordinate(random));
        const Vector3f extent(size(random), size(random), size(random));
        // Reference: the box is visible when its layer is in the mask, its nearest depth is within the
        // layer's distance (when set), and it overlaps the view box x, y in [-20, 20], z in [-9.7, 90].
        bool expected = ((parameters.cullingMask >> layer) & 1u) != 0;
        if (layer == 3)
            expected = expected && center.z - extent.z + 10.0f <= 15.0f;
        expected = expected && center.x + extent.x >= -20.0f && center.x - extent.x <= 20.0f &&
                   center.y + extent.y >= -20.0f && center.y - extent.y <= 20.0f &&
                   center.z + extent.z >= -9.7f && center.z - extent.z <= 90.0f;
        float distance = 0.0f, depth = 0.0f;
        EXPECT_EQ(expected, CullRenderer(parameters, layer, center, extent, &distance, &depth))
            << center.x << " " << center.y << " " << center.z << " layer " << layer;
    }
}

TEST_F(CameraTest, SortComparatorsAgreeWithTupleSorts)
{
    // Sort distances across several coarse buckets, both signs, ties, and NaN: the opaque key is queue,
    // top byte of the float's bits (Python struct: '>f' packed, first byte), shader, material, nearer
    // first, order.
    const float distances[] = {-1.0f, -1.5f,  -3.0f, -3.9f, -4.0f, -100.0f, -100.5f, 0.0f,
                               2.0f,  -0.25f, -1e6f, -1.0f, 7.0f,  -3.0f,   -63.0f,  -64.0f};
    const uint32_t expectedTopBytes[] = {0xBF, 0xBF, 0xC0, 0xC0, 0xC0, 0xC2, 0xC2, 0x00,
                                         0x40, 0xBE, 0xC9, 0xBF, 0x40, 0xC0, 0xC2, 0xC2};
    for (size_t i = 0; i < sizeof(distances) / sizeof(distances[0]); ++i)
        EXPECT_EQ(expectedTopBytes[i], GetCoarseSortDistanceKey(distances[i])) << distances[i];
    std::mt19937 random(3);
    std::vector<RenderObjectData> objects(600);
    for (uint32_t i = 0; i < objects.size(); ++i)
    {
        RenderObjectData& o = objects[i];
        o.queue = 2000 + static_cast<int>(random() % 3) * 500;
        o.shaderID = static_cast<int>(random() % 3);
        o.materialID = static_cast<int>(random() % 5);
        o.sortingLayer = static_cast<int>(random() % 2);
        o.sortingOrder = static_cast<int16_t>(random() % 3);
        o.sortDistance = distances[random() % (sizeof(distances) / sizeof(distances[0]))];
        o.order = i;
    }
    std::vector<RenderObjectData> opaque = objects, transparent = objects;
    std::sort(opaque.begin(), opaque.end(), &CompareOpaqueObjects);
    std::sort(transparent.begin(), transparent.end(), &CompareTransparentObjects);
    auto opaqueKey = [](const RenderObjectData& o)
    {
        uint32_t bits;
        std::memcpy(&bits, &o.sortDistance, 4);
        return std::make_tuple(o.queue, bits >> 24, o.shaderID, o.materialID, -o.sortDistance, o.order);
    };
    auto transparentKey = [](const RenderObjectData& o)
    { return std::make_tuple(o.queue, o.sortingLayer, o.sortingOrder, o.sortDistance, o.order); };
    std::vector<RenderObjectData> byOpaqueKey = objects, byTransparentKey = objects;
    std::sort(byOpaqueKey.begin(), byOpaqueKey.end(),
              [&](auto& a, auto& b) { return opaqueKey(a) < opaqueKey(b); });
    std::sort(byTransparentKey.begin(), byTransparentKey.end(),
              [&](auto& a, auto& b) { return transparentKey(a) < transparentKey(b); });
    for (size_t i = 0; i < objects.size(); ++i)
    {
        EXPECT_EQ(byOpaqueKey[i].order, opaque[i].order);
        EXPECT_EQ(byTransparentKey[i].order, transparent[i].order);
    }
    // A distance that does not compare (NaN, top byte 0x7F like 3e38) leaves the order to the object index.
    RenderObjectData a, b;
    a.sortDistance = std::nanf("");
    b.sortDistance = 3e38f;
    a.order = 0;
    b.order = 1;
    EXPECT_TRUE(CompareOpaqueObjects(a, b));
    EXPECT_FALSE(CompareOpaqueObjects(b, a));
    EXPECT_TRUE(CompareTransparentObjects(a, b));
    EXPECT_FALSE(CompareTransparentObjects(b, a));
}

TEST_F(CameraTest, RenderManagerKeepsCamerasInDepthOrder)
{
    Camera* a = MakeCamera(Vector3f(0, 0, 0), 0.0f);
    Camera* b = MakeCamera(Vector3f(0, 0, 0), 0.0f);
    Camera* c = MakeCamera(Vector3f(0, 0, 0), 0.0f);
    a->SetDepth(2.0f);
    b->SetDepth(-1.0f);
    // Equal depths keep their order of addition.
    EXPECT_EQ((std::vector<Camera*>{b, c, a}), GetRenderManager().GetOnscreenCameras());
    c->SetDepth(5.0f);
    EXPECT_EQ((std::vector<Camera*>{b, a, c}), GetRenderManager().GetOnscreenCameras());
    b->SetEnabled(false);
    EXPECT_EQ((std::vector<Camera*>{a, c}), GetRenderManager().GetOnscreenCameras());
    b->SetEnabled(true);
    EXPECT_EQ((std::vector<Camera*>{b, a, c}), GetRenderManager().GetOnscreenCameras());
    // A target of texture surfaces moves a camera to the off-screen list.
    RenderSurfaceBase surface = {};
    surface.width = surface.height = 16;
    RenderSurfaceBase* colors[1] = {&surface};
    RenderSurfaceBase depth = surface;
    ASSERT_TRUE(a->SetTargetBuffers(1, colors, &depth));
    EXPECT_EQ((std::vector<Camera*>{b, c}), GetRenderManager().GetOnscreenCameras());
    EXPECT_EQ((std::vector<Camera*>{a}), GetRenderManager().GetOffscreenCameras());
}

TEST_F(CameraTest, RefusedTargetBuffersChangeNothing)
{
    Camera* camera = MakeCamera(Vector3f(0, 0, 0), 0.0f);
    RenderSurfaceBase surfaces[9] = {};
    RenderSurfaceBase* colors[9];
    for (int i = 0; i < 9; ++i)
    {
        surfaces[i].width = surfaces[i].height = 32;
        colors[i] = &surfaces[i];
    }
    RenderSurfaceBase depth = surfaces[0];
    RenderSurfaceBase small = surfaces[0];
    small.width = 16;
    RenderSurfaceBase screen = surfaces[0];
    screen.backBuffer = 1;
    RenderSurfaceBase* mixed[2] = {&surfaces[0], &screen};
    RenderSurfaceBase* sizes[2] = {&surfaces[0], &small};
    struct Case
    {
        int count;
        RenderSurfaceBase* const* colors;
        RenderSurfaceBase* depth;
        const char* message;
    };
    const Case cases[] = {
        {0, colors, &depth, "needs 1 to 8 colour buffers"},
        {9, colors, &depth, "needs 1 to 8 colour buffers"},
        {-3, colors, &depth, "needs 1 to 8 colour buffers"},
        {2, mixed, &depth, "mix color buffers"},
        {1, colors, &screen, "mix color and depth buffers"},
        {2, sizes, &depth, "same size"},
        {1, colors, &small, "same size"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_FALSE(camera->SetTargetBuffers(c.count, c.colors, c.depth));
        EXPECT_EQ(1, capture.Count(c.message)) << c.count;
        EXPECT_FALSE(camera->IsTargetSetByBuffers());
        EXPECT_EQ(1, camera->GetTargetColorCount());
        EXPECT_EQ(nullptr, camera->GetTargetColorSurface(0));
    }
    EXPECT_TRUE(camera->SetTargetBuffers(8, colors, &depth));
    EXPECT_EQ(8, camera->GetTargetColorCount());
    EXPECT_EQ(&surfaces[7], camera->GetTargetColorSurface(7));
}

TEST_F(CameraTest, ShaderDefinesOutOfRangeAreFalse)
{
    GraphicsSettings* settings = NewObject<GraphicsSettings>();
    PlatformShaderDefines other;
    other.shaderPlatform = 4;
    other.tiers[1].bits = ~0u;
    PlatformShaderDefines chosen;
    chosen.shaderPlatform = 9;
    chosen.tiers[2].bits = 1u << 31;
    chosen.tiers[0].bits = 1u;
    settings->GetShaderDefinesPerShaderCompiler() = {other, chosen};
    settings->SelectPlatformShaderDefines(9);
    EXPECT_TRUE(settings->HasShaderDefine(2, 31));
    EXPECT_TRUE(settings->HasShaderDefine(0, 0));
    EXPECT_FALSE(settings->HasShaderDefine(1, 0)) << "another platform's defines";
    const int tiers[] = {-1, 3, 100, 0, 1};
    const int defines[] = {0, 0, 0, -1, 32};
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(settings->HasShaderDefine(tiers[i], defines[i])) << tiers[i] << " " << defines[i];
    settings->SelectPlatformShaderDefines(77);
    EXPECT_TRUE(settings->HasShaderDefine(2, 31)) << "a platform without an entry keeps the active defines";
}

TEST_F(CameraTest, RendererMaterialIndicesAreChecked)
{
    GameObject* gameObject =
        CreateGameObjectWithComponents("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    Material* material = NewObject<Material>();
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(material, 1);
    EXPECT_EQ(material->GetInstanceID(), renderer->GetMaterialID(1));
    for (int index : {-1, 2, 1000})
    {
        LogCapture capture;
        renderer->SetMaterial(material, index);
        EXPECT_EQ(1, capture.Count("out of range")) << index;
        EXPECT_EQ(0, renderer->GetMaterialID(index));
        EXPECT_EQ(nullptr, renderer->GetMaterial(index));
    }
    EXPECT_EQ(0, renderer->GetMaterialID(0));
    EXPECT_EQ(2, renderer->GetMaterialCount());
}

TEST_F(CameraTest, StoredFormsRoundTrip)
{
    {
        Camera* camera = NewObject<Camera>();
        camera->SetClearFlags(Camera::kClearDepthOnly);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
        camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
        camera->SetNear(2.0f);
        camera->SetFar(30.0f);
        camera->SetFov(40.0f);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(9.0f);
        camera->SetDepth(-3.0f);
        camera->SetCullingMask(0x00F0F0F0u);
        camera->SetRenderingPath(1);
        Camera* loaded = RoundTripAs<Camera>(camera);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(uint32_t(Camera::kClearDepthOnly), loaded->GetClearFlags());
        EXPECT_FLOAT_EQ(0.3f, loaded->GetBackgroundColor().b);
        EXPECT_EQ(Rectf(0.25f, 0.0f, 0.5f, 1.0f), loaded->GetNormalizedViewportRect());
        EXPECT_FLOAT_EQ(2.0f, loaded->GetNear());
        EXPECT_FLOAT_EQ(30.0f, loaded->GetFar());
        EXPECT_FLOAT_EQ(40.0f, loaded->GetFov());
        EXPECT_TRUE(loaded->GetOrthographic());
        EXPECT_FLOAT_EQ(9.0f, loaded->GetOrthographicSize());
        EXPECT_FLOAT_EQ(-3.0f, loaded->GetDepth());
        EXPECT_EQ(0x00F0F0F0u, loaded->GetCullingMask());
        EXPECT_EQ(1, loaded->GetRenderingPath());
    }
    {
        Light* light = NewObject<Light>();
        light->SetLightType(Light::kSpot);
        light->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        light->SetIntensity(2.0f);
        light->SetRange(12.0f);
        light->SetSpotAngle(45.0f);
        light->SetCullingMask(0x0Fu);
        Light* loaded = RoundTripAs<Light>(light);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(Light::kSpot, loaded->GetLightType());
        EXPECT_FLOAT_EQ(0.25f, loaded->GetColor().g);
        EXPECT_FLOAT_EQ(2.0f, loaded->GetIntensity());
        EXPECT_FLOAT_EQ(12.0f, loaded->GetRange());
        EXPECT_FLOAT_EQ(45.0f, loaded->GetSpotAngle());
        EXPECT_EQ(0x0Fu, loaded->GetCullingMask());
    }
    {
        RenderSettings* settings = NewObject<RenderSettings>();
        settings->SetAmbientSkyColor(ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f));
        settings->SetAmbientIntensity(0.5f);
        settings->SetAmbientMode(RenderSettings::kAmbientFlat);
        settings->SetUseFog(true);
        RenderSettings* loaded = RoundTripAs<RenderSettings>(settings);
        ASSERT_NE(nullptr, loaded);
        EXPECT_FLOAT_EQ(0.3f, loaded->GetAmbientSkyColor().r);
        EXPECT_FLOAT_EQ(0.5f, loaded->GetAmbientIntensity());
        EXPECT_EQ(RenderSettings::kAmbientFlat, loaded->GetAmbientMode());
        EXPECT_TRUE(loaded->GetUseFog());
        EXPECT_FLOAT_EQ(0.15f, loaded->GetAmbientLightColor().r);
    }
    {
        GraphicsSettings* settings = NewObject<GraphicsSettings>();
        settings->SetTransparencySortMode(GraphicsSettings::kSortCustomAxis);
        settings->SetTransparencySortAxis(Vector3f(0.0f, 1.0f, 0.0f));
        PlatformShaderDefines defines;
        defines.shaderPlatform = 9;
        defines.tiers[1].bits = 1u << 5;
        settings->GetShaderDefinesPerShaderCompiler().push_back(defines);
        settings->GetTierSettings(2).renderingPath = 3;
        settings->GetTierSettings(2).useHDR = true;
        settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode = 2;
        settings->SetLightsUseColorTemperature(true);
        GraphicsSettings* loaded = RoundTripAs<GraphicsSettings>(settings);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(GraphicsSettings::kSortCustomAxis, loaded->GetTransparencySortMode());
        EXPECT_FLOAT_EQ(1.0f, loaded->GetTransparencySortAxis().y);
        EXPECT_EQ(3, loaded->GetTierSettings(2).renderingPath);
        EXPECT_TRUE(loaded->GetTierSettings(2).useHDR);
        EXPECT_EQ(2, loaded->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode);
        EXPECT_EQ(1, loaded->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode);
        EXPECT_TRUE(loaded->GetLightsUseColorTemperature());
        EXPECT_FALSE(loaded->HasShaderDefine(1, 5)) << "the active defines are chosen, not stored";
        loaded->SelectPlatformShaderDefines(9);
        EXPECT_TRUE(loaded->HasShaderDefine(1, 5));
    }
}

TEST_F(CameraTest, LightAttenuationAndMainLight)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
    Light* light = gameObject->QueryComponent<Light>();
    light->SetLightType(Light::kPoint);
    light->SetRange(10.0f);
    light->SetIntensity(2.0f);
    struct Case
    {
        Vector3f point;
        float expected;
    };
    const Case cases[] = {{{0, 0, 0}, 2.0f},
                          {{5, 0, 0}, 2.0f / (1.0f + 25.0f * 0.25f)},
                          {{0, 10, 0}, 2.0f / 26.0f},
                          {{0, 0, 10.5f}, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, light->GetAttenuationAt(c.point));
    // A spot light of 60 degrees along +z reaches 20 degrees off its axis, not 40.
    light->SetLightType(Light::kSpot);
    light->SetSpotAngle(60.0f);
    EXPECT_GT(
        light->GetAttenuationAt(Vector3f(std::sin(glm::radians(20.0f)), 0, std::cos(glm::radians(20.0f)))),
        0.0f);
    EXPECT_EQ(0.0f, light->GetAttenuationAt(
                        Vector3f(std::sin(glm::radians(40.0f)), 0, std::cos(glm::radians(40.0f)))));
    // Only directional lights are main lights, and only for the layers they light.
    EXPECT_EQ(nullptr, GetLightManager().FindMainLight(0));
    light->SetLightType(Light::kDirectional);
    EXPECT_EQ(light, GetLightManager().FindMainLight(0));
    light->SetCullingMask(~1u);
    EXPECT_EQ(nullptr, GetLightManager().FindMainLight(0));
    EXPECT_EQ(light, GetLightManager().FindMainLight(1));
    const Vector4f position = light->GetShaderPosition();
    EXPECT_FLOAT_EQ(-1.0f, position.z);
    EXPECT_FLOAT_EQ(0.0f, position.w);
}

// An object's lights: the camera's main light first, then per-pixel lights by descending score up to the
// limit, the light that filled the limit faded by where its score lies between its neighbours'; lights
// that miss the layer or the object are not listed. Scores from the luminance (0.299, 0.587, 0.114) and
// 1 / (1 + 25 d^2 / r^2).
TEST_F(CameraTest, ForwardLightBlocksTakeMainAndPixelLightsByScore)
{
    auto makeLight = [](int type, const ColorRGBAf& color, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
        Light* light = gameObject->QueryComponent<Light>();
        light->SetLightType(type);
        light->SetColor(color);
        light->SetRange(10.0f);
        static_cast<Transform*>(gameObject->GetTransformComponent())->SetPosition(position);
        return light;
    };
    const Vector3f center(5.0f, 0.0f, 0.0f);
    Light* pointNear = makeLight(Light::kPoint, ColorRGBAf(1, 1, 1, 1), Vector3f(0, 0, 0));
    Light* bright = makeLight(Light::kDirectional, ColorRGBAf(1, 1, 1, 1), Vector3f(0, 0, 0));
    Light* dim = makeLight(Light::kDirectional, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), Vector3f(0, 0, 0));
    Light* pointFar = makeLight(Light::kPoint, ColorRGBAf(1, 1, 1, 1), Vector3f(100, 0, 0));
    Light* otherLayer = makeLight(Light::kDirectional, ColorRGBAf(0.9f, 0.9f, 0.9f, 1), Vector3f(0, 0, 0));
    otherLayer->SetCullingMask(1u << 3);
    CameraCullingParameters parameters;
    ExtractProjectionPlanes(Matrix4x4f::identity, parameters.planes);
    const float nearScore = 1.0f / (1.0f + 25.0f * 0.25f);
    // The unit cube of the identity projection holds no light position: point lights are culled unless
    // their range reaches it.
    VisibleLightList visible;
    CullLights(parameters, GetLightManager(), visible);
    ASSERT_TRUE(visible.hasMainLight);
    EXPECT_EQ(bright, visible.lights[0].light);
    EXPECT_EQ(4u, visible.lights.size()); // the far point light is out of view
    EXPECT_NEAR(nearScore, ScoreLightForObject(visible.lights[1], center), 1e-5f);
    (void)pointFar;

    struct Case
    {
        int limit;
        std::vector<const Light*> pixel;
        float fade;
    };
    const float fade = (0.5f - nearScore) / (1.0f - nearScore + 0.001f);
    const Case cases[] = {
        {0, {}, 1.0f}, {1, {dim}, fade}, {2, {dim, pointNear}, 1.0f}, {4, {dim, pointNear}, 1.0f}};
    for (const Case& c : cases)
    {
        ForwardLightBlock block;
        BuildForwardLightBlock(visible, 0, center, c.limit, block);
        ASSERT_NE(nullptr, block.mainLight);
        EXPECT_EQ(bright, block.mainLight->light) << c.limit;
        std::vector<const Light*> pixel;
        for (const VisibleLight* light : block.pixelLights)
            pixel.push_back(light->light);
        EXPECT_EQ(c.pixel, pixel) << c.limit;
        EXPECT_NEAR(c.fade, block.lastPixelLightFade, 1e-5f) << c.limit;
    }
    // With the camera's main light kept off layer 3, the brightest directional light there becomes the main
    // light; layers out of range get nothing.
    bright->SetCullingMask(~(1u << 3));
    CullLights(parameters, GetLightManager(), visible);
    ForwardLightBlock block;
    BuildForwardLightBlock(visible, 3, center, 4, block);
    ASSERT_NE(nullptr, block.mainLight);
    EXPECT_EQ(otherLayer, block.mainLight->light);
    ASSERT_EQ(2u, block.pixelLights.size());
    EXPECT_EQ(dim, block.pixelLights[0]->light);
    EXPECT_EQ(pointNear, block.pixelLights[1]->light);
    BuildForwardLightBlock(visible, 32, center, 4, block);
    EXPECT_EQ(nullptr, block.mainLight);
    ForwardLightBlock same = block;
    EXPECT_TRUE(ForwardLightBlocksEqual(block, same));
    same.lastPixelLightFade = 0.5f;
    EXPECT_FALSE(ForwardLightBlocksEqual(block, same));
}
} // namespace
