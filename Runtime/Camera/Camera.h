#pragma once
// The camera: one viewpoint's view and projection, the rectangle of its target it draws into, what it clears
// with, the layers it sees and where it renders (the back buffer, a render texture or raw surfaces).
//
// Matrices are rebuilt lazily: the view from the transform while it is implicit (world-to-local without
// scale, z flipped: camera space looks down -z), the projection (OpenGL clip convention) from field of
// view or orthographic size, aspect and clip planes while it is implicit and dirty. Setting a matrix makes
// it explicit until it is reset.
//
// While enabled (and its game object active) the camera is in the render manager's depth-ordered list.
// A render culls the renderer scene into CullResults and draws them with the forward loop: opaque front to
// back, then transparent back to front. The command buffers of a camera event run through the event hook.
//
// Stored form (version 2) after the behaviour part: "m_ClearFlags", "m_BackGroundColor",
// "m_NormalizedViewPortRect", "near clip plane", "far clip plane", "field of view", "orthographic" (aligned),
// "orthographic size", "m_Depth", "m_CullingMask" (a layer mask), "m_RenderingPath", "m_TargetTexture",
// "m_TargetDisplay", "m_TargetEye", "m_HDR", "m_AllowMSAA", "m_AllowDynamicResolution", "m_ForceIntoRT",
// "m_OcclusionCulling" (aligned), "m_StereoConvergence", "m_StereoSeparation".
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LayerMaskField.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/RenderEvents.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;
class RenderTexture;
class Camera;

// Runs the command buffers a camera holds for an event (installed by the command buffer area; none: nothing).
typedef void (*CameraEventExecutor)(Camera& camera, CameraEvent event, GfxDevice& device);
void SetCameraEventExecutor(CameraEventExecutor executor);

// The integer rectangle of a float one: corners rounded half up.
GfxRect RectfToRectInt(const Rectf& rect);

class Camera final : public Behaviour
{
    VELMO_DECLARE_OBJECT(Camera, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    enum ClearFlags
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    static constexpr int kMaxTargets = kGfxMaxRenderTargets;

    Camera(MemLabelId label, ObjectCreationMode mode);
    ~Camera() override;
    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Plain values.
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackgroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackgroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    void GetLayerCullDistances(float out[32]) const;
    void SetLayerCullDistances(const float distances[32]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode);
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    void SetTransparencySortAxis(const Vector3f& axis) { m_TransparencySortAxis = axis; }
    bool GetAllowHDR() const { return m_AllowHDR; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }

    // Projection parameters (each marks the projection dirty).
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    // Aspect = pixel width / height of the pixel rectangle (1 when the height is 0); implicit again.
    void ResetAspect();

    float GetDepth() const { return m_Depth; }
    // Stores the depth; an added camera moves to its place in the render manager's order.
    void SetDepth(float depth);

    // Matrices.
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    Matrix4x4f GetWorldToClipMatrix() const;
    Matrix4x4f GetCullingMatrix() const;
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();

    // Rectangles and targets.
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewportRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // The size of what the camera renders into: the target texture, the first target surface, else the
    // device's back buffer (1 x 1 without a device).
    Vector2f GetTargetSize() const;
    // The normalized rectangle in pixels of the target, clipped to the target.
    Rectf GetPixelRect() const;
    void SetPixelRect(const Rectf& rect);
    GfxRect GetPixelRectInt() const { return RectfToRectInt(GetPixelRect()); }
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    // Raw target surfaces: count 1..8 colour surfaces of one size and a depth surface (null: the back
    // buffer's), all from the back buffer or all from textures. Anything else is refused with an error and
    // changes nothing; false then.
    bool SetTargetBuffers(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth);
    int GetTargetColorCount() const { return m_TargetColorCount; }
    RenderSurfaceBase* GetTargetColorSurface(int index) const;
    RenderSurfaceBase* GetTargetDepthSurface() const { return m_TargetDepthSurface; }
    bool IsTargetSetByBuffers() const { return m_TargetSetByBuffers; }
    // Whether the camera targets a texture or raw non-back-buffer surfaces (the render manager's
    // off-screen list).
    bool IsOffscreen() const;

    bool IsValidToRender() const;

    // Space conversions (the pixel rectangle of the target). Screen points have their origin in the
    // lower-left corner; z is the distance in front of the camera along its view axis.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    // Zero with an error when the point cannot be unprojected.
    Vector3f ScreenToWorldPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;

    // Culls the renderer scene into results (a camera already culling refuses with an error).
    void Cull(CullResults& results);
    // Sets the target, viewport, clear and matrices, then draws the results with the forward loop. A camera
    // already rendering refuses with an error.
    void Render(CullResults& results);
    // Cull and render in one (a script-requested render).
    void StandaloneRender();
    // Sets the camera's target, viewport and matrices on the device (and the built-in camera values).
    void SetupRender(GfxDevice& device);
    // Clears the camera's rectangle as the clear flags say.
    void Clear(GfxDevice& device);
    // Runs the event's command buffers: the installed executor first, then the buffers added to the camera.
    void ExecuteEvent(CameraEvent event, GfxDevice& device);
    // The command buffers the camera runs at its events (each holds a reference on its buffer).
    void AddCommandBuffer(CameraEvent event, RenderingCommandBuffer* buffer)
    {
        m_RenderEvents.AddCommandBuffer(event, buffer);
    }
    void RemoveCommandBuffer(CameraEvent event, RenderingCommandBuffer* buffer)
    {
        m_RenderEvents.RemoveCommandBuffer(event, buffer);
    }
    void RemoveCommandBuffers(CameraEvent event) { m_RenderEvents.RemoveCommandBuffers(event); }
    void RemoveAllCommandBuffers() { m_RenderEvents.RemoveAllCommandBuffers(); }
    const CommandBufferEventLists& GetCommandBufferEvents() const { return m_RenderEvents; }
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    Vector3f GetPosition() const;
    Vector3f GetForward() const;

  private:
    void MarkProjectionDirty() { m_ProjectionDirty = true; }
    void RebuildProjection() const;

    uint32_t m_ClearFlags = kClearSkybox;
    ColorRGBAf m_BackgroundColor;
    Rectf m_NormalizedViewportRect;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_Depth = 0.0f;
    LayerMaskField m_CullingMask;
    LayerMaskField m_EventMask;
    int32_t m_RenderingPath = -1;
    PPtr<RenderTexture> m_TargetTexture;
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    bool m_AllowHDR = true;
    bool m_AllowMSAA = true;
    bool m_AllowDynamicResolution = false;
    bool m_ForceIntoRenderTexture = false;
    bool m_OcclusionCulling = true;
    float m_StereoConvergence = 10.0f;
    float m_StereoSeparation = 0.022f;

    float m_LayerCullDistances[32] = {};
    bool m_LayerCullSpherical = false;
    float m_Aspect = 1.0f;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);

    RenderSurfaceBase* m_TargetColorSurfaces[kMaxTargets] = {};
    int m_TargetColorCount = 1;
    RenderSurfaceBase* m_TargetDepthSurface = nullptr;
    bool m_TargetSetByBuffers = false;

    mutable Matrix4x4f m_WorldToCamera = Matrix4x4f::identity;
    mutable Matrix4x4f m_Projection = Matrix4x4f::identity;
    Matrix4x4f m_CullingMatrix = Matrix4x4f::identity;
    mutable bool m_ProjectionDirty = true;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_IsRendering = false;
    CommandBufferEventLists m_RenderEvents{kCameraEventCount};
    bool m_IsCulling = false;
};
