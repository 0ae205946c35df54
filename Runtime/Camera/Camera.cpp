#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Shaders/GrabPasses.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecutionContext.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererCullingScene.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr int kCameraVersion = 2;
CameraEventExecutor gCameraEventExecutor = nullptr;

Transform* CameraTransformOf(const Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransformComponent()) : nullptr;
}

Vector4f CameraMultiply(const Matrix4x4f& m, const Vector3f& p)
{
    return m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
}
} // namespace

void SetCameraEventExecutor(CameraEventExecutor executor)
{
    gCameraEventExecutor = executor;
}

GfxRect RectfToRectInt(const Rectf& rect)
{
    GfxRect out;
    out.x = static_cast<int32_t>(std::floor(rect.x + 0.5f));
    out.y = static_cast<int32_t>(std::floor(rect.y + 0.5f));
    out.width = static_cast<int32_t>(std::trunc(rect.x + rect.width + 0.5f)) - out.x;
    out.height = static_cast<int32_t>(std::trunc(rect.y + rect.height + 0.5f)) - out.y;
    return out;
}

Camera::Camera(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    Reset();
}

Camera::~Camera() = default;

void Camera::Reset()
{
    Super::Reset();
    m_NormalizedViewportRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_BackgroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_AllowHDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRenderTexture = false;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kClearSkybox;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_TransparencySortMode = GraphicsSettings::kSortDefault;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    if (const GraphicsSettings* settings = GetGraphicsSettingsIfExists())
    {
        m_TransparencySortMode = settings->GetTransparencySortMode();
        m_TransparencySortAxis = settings->GetTransparencySortAxis();
    }
    m_ProjectionDirty = true;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsAdded())
        GetRenderManager().AddCamera(this);
    m_ProjectionDirty = true;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(this);
}

void Camera::GetLayerCullDistances(float out[32]) const
{
    std::copy(m_LayerCullDistances, m_LayerCullDistances + 32, out);
}

void Camera::SetLayerCullDistances(const float distances[32])
{
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

void Camera::SetTransparencySortMode(int mode)
{
    m_TransparencySortMode = mode;
}

void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetFov(float value)
{
    m_FieldOfView = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsAdded())
        GetRenderManager().AddCamera(this);
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_ImplicitWorldToCamera)
    {
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const Transform* transform = CameraTransformOf(*this);
        if (transform != nullptr)
            m_WorldToCamera = flip * transform->GetWorldToLocalMatrixNoScale();
        else
            m_WorldToCamera = flip;
    }
    return m_WorldToCamera;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCamera = matrix;
    m_ImplicitWorldToCamera = false;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

void Camera::RebuildProjection() const
{
    if (m_Orthographic)
        m_Projection.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                              -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
    else
        m_Projection.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_ProjectionDirty && m_ImplicitProjection)
    {
        RebuildProjection();
        m_ProjectionDirty = false;
    }
    return m_Projection;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_ImplicitProjection = false;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    m_ProjectionDirty = true;
}

Matrix4x4f Camera::GetWorldToClipMatrix() const
{
    return GetProjectionMatrix() * GetWorldToCameraMatrix();
}

Matrix4x4f Camera::GetCullingMatrix() const
{
    return m_ImplicitCullingMatrix ? GetWorldToClipMatrix() : m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_CullingMatrix = matrix;
    m_ImplicitCullingMatrix = false;
}

void Camera::ResetCullingMatrix()
{
    m_ImplicitCullingMatrix = true;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewportRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture;
}

Vector2f Camera::GetTargetSize() const
{
    if (const RenderTexture* texture = GetTargetTexture())
        return Vector2f(static_cast<float>(texture->GetDataWidth()),
                        static_cast<float>(texture->GetDataHeight()));
    if (m_TargetColorSurfaces[0] != nullptr)
        return Vector2f(static_cast<float>(m_TargetColorSurfaces[0]->width),
                        static_cast<float>(m_TargetColorSurfaces[0]->height));
    if (IsGfxDevice())
        if (const RenderSurfaceBase* backBuffer = GetGfxDevice().GetBackBufferColorSurface())
            return Vector2f(static_cast<float>(backBuffer->width), static_cast<float>(backBuffer->height));
    return Vector2f(1.0f, 1.0f);
}

Rectf Camera::GetPixelRect() const
{
    const Vector2f size = GetTargetSize();
    const Rectf& n = m_NormalizedViewportRect;
    float x0 = std::max(0.0f, size.x * n.x);
    float y0 = std::max(0.0f, size.y * n.y);
    float x1 = std::min(size.x, size.x * (n.x + n.width));
    float y1 = std::min(size.y, size.y * (n.y + n.height));
    return Rectf(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

void Camera::SetPixelRect(const Rectf& rect)
{
    const Vector2f size = GetTargetSize();
    if (size.x > 0.0f && size.y > 0.0f)
        m_NormalizedViewportRect =
            Rectf(rect.x / size.x, rect.y / size.y, rect.width / size.x, rect.height / size.y);
    else
        m_NormalizedViewportRect = Rectf();
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    if (texture == GetTargetTexture() && !m_TargetSetByBuffers)
        return;
    m_TargetTexture = texture;
    for (RenderSurfaceBase*& surface : m_TargetColorSurfaces)
        surface = nullptr;
    m_TargetColorCount = 1;
    m_TargetDepthSurface = nullptr;
    m_TargetSetByBuffers = false;
    if (m_ImplicitAspect)
        ResetAspect();
    // The camera moves between the on-screen and off-screen lists.
    if (IsAdded())
        GetRenderManager().AddCamera(this);
}

bool Camera::SetTargetBuffers(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth)
{
    if (count < 1 || count > kMaxTargets || colors == nullptr)
    {
        ErrorStringObject(
            FormatString("Camera.SetTargetBuffers needs 1 to %d colour buffers (got %d)", kMaxTargets, count)
                .c_str(),
            GetInstanceID());
        return false;
    }
    // Null surfaces stand for the back buffer's.
    const bool firstFromScreen = colors[0] == nullptr || colors[0]->backBuffer != 0;
    for (int i = 1; i < count; ++i)
        if ((colors[i] == nullptr || colors[i]->backBuffer != 0) != firstFromScreen)
        {
            ErrorStringObject("You're trying to mix color buffers from RenderTexture and from screen.",
                              GetInstanceID());
            return false;
        }
    if ((depth == nullptr || depth->backBuffer != 0) != firstFromScreen)
    {
        ErrorStringObject("You're trying to mix color and depth buffers from RenderTexture and from screen.",
                          GetInstanceID());
        return false;
    }
    if (colors[0] != nullptr)
    {
        for (int i = 1; i < count; ++i)
            if (colors[i] != nullptr &&
                (colors[i]->width != colors[0]->width || colors[i]->height != colors[0]->height))
            {
                ErrorStringObject("Camera.SetTargetBuffers can only accept RenderBuffers with same size.",
                                  GetInstanceID());
                return false;
            }
        if (depth != nullptr && (depth->width != colors[0]->width || depth->height != colors[0]->height))
        {
            ErrorStringObject("Camera.SetTargetBuffers can only accept RenderBuffers with same size.",
                              GetInstanceID());
            return false;
        }
    }
    m_TargetTexture = nullptr;
    for (int i = 0; i < kMaxTargets; ++i)
        m_TargetColorSurfaces[i] = i < count ? colors[i] : nullptr;
    m_TargetColorCount = count;
    m_TargetDepthSurface = depth;
    m_TargetSetByBuffers = true;
    if (m_ImplicitAspect)
        ResetAspect();
    if (IsAdded())
        GetRenderManager().AddCamera(this);
    return true;
}

RenderSurfaceBase* Camera::GetTargetColorSurface(int index) const
{
    return index >= 0 && index < kMaxTargets ? m_TargetColorSurfaces[index] : nullptr;
}

bool Camera::IsOffscreen() const
{
    if (m_TargetTexture.GetInstanceID() != 0)
        return true;
    return m_TargetColorSurfaces[0] != nullptr && m_TargetColorSurfaces[0]->backBuffer == 0;
}

bool Camera::IsValidToRender() const
{
    const Rectf& n = m_NormalizedViewportRect;
    if (n.width <= 1e-5f || n.height <= 1e-5f)
        return false;
    if (n.x >= 1.0f || n.x + n.width <= 0.0f || n.y >= 1.0f || n.y + n.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

Vector3f Camera::GetPosition() const
{
    return GetCameraToWorldMatrix().GetPosition();
}

Vector3f Camera::GetForward() const
{
    // Camera space looks down -z: the view direction is the camera-to-world matrix's -z axis.
    return NormalizeSafe(-GetCameraToWorldMatrix().GetAxisZ(), Vector3f(0.0f, 0.0f, 1.0f));
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* ok) const
{
    const GfxRect r = GetPixelRectInt();
    const Vector4f clip = CameraMultiply(GetWorldToClipMatrix(), point);
    if (std::fabs(clip.w) <= 1e-7f)
    {
        if (ok != nullptr)
            *ok = false;
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (ok != nullptr)
        *ok = true;
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f axis = cameraToWorld.GetAxisZ();
    return Vector3f(r.x + (clip.x / clip.w + 1.0f) * r.width * 0.5f,
                    r.y + (clip.y / clip.w + 1.0f) * r.height * 0.5f, -Dot(point - position, axis));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf p = GetPixelRect();
    return Vector3f((point.x - p.x) / p.width, (point.y - p.y) / p.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf p = GetPixelRect();
    return Vector3f(point.x * p.width + p.x, point.y * p.height + p.y, point.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, bool* ok) const
{
    const GfxRect r = GetPixelRectInt();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4_Full(GetWorldToClipMatrix(), clipToWorld);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f c = cameraToWorld.GetPosition();
    const Vector3f f = cameraToWorld.GetAxisZ();
    const Vector3f ndc(r.width != 0 ? (point.x - r.x) * 2.0f / r.width - 1.0f : 0.0f,
                       r.height != 0 ? (point.y - r.y) * 2.0f / r.height - 1.0f : 0.0f, 0.95f);
    const Vector4f q4 = CameraMultiply(clipToWorld, ndc);
    bool valid = std::fabs(q4.w) > 1e-7f;
    Vector3f result(0.0f, 0.0f, 0.0f);
    if (valid)
    {
        const Vector3f q(q4.x / q4.w, q4.y / q4.w, q4.z / q4.w);
        const float d = Dot(q - c, -f);
        valid = std::fabs(d) >= 1e-6f;
        if (valid)
        {
            const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f ||
                                     clipToWorld.Get(3, 2) != 0.0f || clipToWorld.Get(3, 3) != 1.0f;
            result = perspective ? c + (q - c) * (point.z / d) : q + f * (d - point.z);
        }
    }
    if (!valid)
        ErrorString(
            FormatString(
                "Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)",
                point.x, point.y, point.z, r.x, r.y, r.width, r.height)
                .c_str());
    if (ok != nullptr)
        *ok = valid;
    return result;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

void Camera::Cull(CullResults& results)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    m_IsCulling = true;
    CameraCullingParameters& parameters = results.parameters;
    parameters.worldToClip = GetCullingMatrix();
    ExtractProjectionPlanes(parameters.worldToClip, parameters.planes);
    parameters.position = GetPosition();
    parameters.forward = GetForward();
    parameters.cullingMask = GetCullingMask();
    parameters.farClip = m_FarClip;
    std::copy(m_LayerCullDistances, m_LayerCullDistances + 32, parameters.layerCullDistances);
    parameters.layerCullSpherical = m_LayerCullSpherical;
    parameters.orthographic = m_Orthographic;
    results.renderingPath = 1;
    results.visibleRenderers.clear();
    // Renderers of LOD groups are culled by this camera's LOD selection (the reserved entry 0 is no group).
    LODGroupManager& lods = GetLODGroupManager();
    const bool withLODs = lods.GetEntryCount() > 1;
    CameraLODResult lodResult;
    if (withLODs)
    {
        LODParameters lodParameters;
        lodParameters.isOrthographic = m_Orthographic;
        lodParameters.cameraPosition = parameters.position;
        lodParameters.fieldOfView = m_FieldOfView;
        lodParameters.orthoSize = m_OrthographicSize;
        lodResult = lods.ComputeCameraLOD(GetInstanceID(), lodParameters, lods.GetFrameDeltaTime(),
                                          lods.GetFrameNow());
    }
    for (Renderer* renderer : GetRendererCullingScene().GetRenderers())
    {
        if (withLODs && !IsRendererLODVisible(renderer->GetInstanceID(), lodResult))
            continue;
        const AABB bounds = renderer->GetWorldBounds();
        VisibleRenderer visible;
        visible.renderer = renderer;
        if (CullRenderer(parameters, renderer->GetLayer(), bounds.GetCenter(), bounds.GetExtent(),
                         &visible.distance, &visible.viewDepth))
            results.visibleRenderers.push_back(visible);
    }
    CullLights(parameters, GetLightManager(), results.visibleLights);
    m_IsCulling = false;
}

void Camera::ExecuteEvent(CameraEvent event, GfxDevice& device)
{
    if (gCameraEventExecutor != nullptr)
        gCameraEventExecutor(*this, event, device);
    if (m_RenderEvents.GetCommandBuffers(event).empty() || gSharedPassContext == nullptr)
        return;
    // The buffers see this camera's target as the camera target while they run.
    CommandBufferCameraState state;
    state.builtinTextures[kBuiltinRTCameraTarget] = GetTargetTexture();
    const CommandBufferCameraState* previous = GetCommandBufferCameraState();
    SetCommandBufferCameraState(&state);
    RenderNodeQueue queue(device);
    m_RenderEvents.ExecuteCommandBuffers(event, 0xFFFFFFFFu, *gSharedPassContext, queue);
    SetCommandBufferCameraState(previous);
}

void Camera::SetupRender(GfxDevice& device)
{
    if (RenderTexture* texture = GetTargetTexture())
        RenderTexture::SetActive(texture);
    else if (m_TargetSetByBuffers && m_TargetColorSurfaces[0] != nullptr &&
             m_TargetColorSurfaces[0]->backBuffer == 0)
        RenderTexture::SetActiveTargets(m_TargetColorCount, m_TargetColorSurfaces, m_TargetDepthSurface,
                                        nullptr, 0, -1, 0, 0);
    else
        RenderTexture::SetActive(nullptr);
    device.SetViewport(GetPixelRectInt());
    // The view-projection is formed when the view is set: the projection goes first.
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    int cameraPosition = -1;
    if (FindBuiltinVector("_WorldSpaceCameraPos", &cameraPosition))
    {
        const Vector3f position = GetPosition();
        float* vector = device.GetBuiltinState().vectors[cameraPosition];
        vector[0] = position.x;
        vector[1] = position.y;
        vector[2] = position.z;
        vector[3] = 1.0f;
    }
}

void Camera::Clear(GfxDevice& device)
{
    uint32_t flags = kGfxClearAll;
    if (m_ClearFlags == kClearDepthOnly)
        flags = kGfxClearDepth | kGfxClearStencil;
    else if (m_ClearFlags == kClearNothing)
        return;
    // The skybox is not drawn yet: a skybox clear clears with the background colour.
    device.SetScissorRect(GetPixelRectInt());
    device.Clear(flags, m_BackgroundColor, 1.0f, 0);
    device.DisableScissor();
}

void Camera::Render(CullResults& results)
{
    if (m_IsRendering)
    {
        ErrorStringObject(
            "Attempting to render from a camera that is currently rendering. Create a copy of the "
            "camera (Camera.CopyFrom) if you wish to do this.",
            GetInstanceID());
        return;
    }
    if (!IsValidToRender() || !IsGfxDevice())
        return;
    m_IsRendering = true;
    GfxDevice& device = GetGfxDevice();
    if (m_ImplicitAspect)
        ResetAspect();
    SetupRender(device);
    Clear(device);
    RenderForwardLoop(*this, results, device);
    ExecuteEvent(kCameraEventAfterEverything, device);
    // Temporary textures and state the buffers took live until the camera is done.
    m_RenderEvents.ReleaseExecutionState();
    // The camera's grab textures go back to the pool; named grabs copy again for the next camera.
    GrabPasses::ReleaseAll();
    m_IsRendering = false;
}

void Camera::StandaloneRender()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool began = !device.IsInsideFrame();
    if (began)
        device.BeginFrame();
    GetRendererCullingScene().UpdateAllRenderers();
    CullResults results;
    Cull(results);
    Render(results);
    if (began)
        device.EndFrame();
}

template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kCameraVersion);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackgroundColor, "m_BackGroundColor");
    transfer.Transfer(m_NormalizedViewportRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_AllowHDR, "m_HDR");
    transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_AllowDynamicResolution, "m_AllowDynamicResolution");
    transfer.Transfer(m_ForceIntoRenderTexture, "m_ForceIntoRT");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    if constexpr (TransferFunction::IsSafeReadTransfer())
        m_ProjectionDirty = true;
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Camera)
