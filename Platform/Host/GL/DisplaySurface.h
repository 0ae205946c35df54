#pragma once
// The rendering-surface record of a display, shared by layout with the engine's platform layer and render
// plug-ins, and the rule that re-creates its buffers. Each frame the engine renders into the engine colour
// and depth buffers at the target size (optionally multisampled); at present the image is resolved and
// scaled into the screen-sized system buffer. The per-API work (GL objects here) is a DisplaySurfaceOps;
// the rule decides what is rebuilt and in which order.
#include <cstddef>
#include <cstdint>
#include "Classes/Velmo/DisplayManager.h"

struct RenderSurfaceBase;

// The common part of every display's record. Read by layout: order and widths are binding.
struct VelmoDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer; // target size, msaaSamples samples
    RenderSurfaceBase* engineDepthBuffer; // target size
    RenderSurfaceBase* systemColorBuffer; // screen size, one sample; null while the engine renders into it
    RenderSurfaceBase* systemDepthBuffer; // screen size, no storage; null with systemColorBuffer
    void* cvTextureCache;
    void* cvTextureCacheTexture;
    void* cvPixelBuffer;
    uint32_t targetWidth;
    uint32_t targetHeight;
    uint32_t systemWidth;
    uint32_t systemHeight;
    int32_t msaaSamples; // 0 and 1: no multisampling
    int32_t useTextureCache;
    int32_t srgb;
    int32_t wideColor;
    int32_t noDepthStencil;
    int32_t allowScreenshot;
    int32_t api; // RenderingApi
};
static_assert(offsetof(VelmoDisplaySurfaceBase, targetWidth) == 56);
static_assert(offsetof(VelmoDisplaySurfaceBase, msaaSamples) == 72);
static_assert(offsetof(VelmoDisplaySurfaceBase, api) == 96);
static_assert(sizeof(VelmoDisplaySurfaceBase) == 104);

// The OpenGL ES record: the common part, then its GL objects.
struct VelmoDisplaySurfaceGLES
{
    VelmoDisplaySurfaceBase base;
    void* layer;   // storage of the screen renderbuffer (none on a surfaceless host)
    void* context; // every GL call on the record is made with it current
    uint32_t systemFB;
    uint32_t systemColorRB;
    uint32_t targetFB;
    uint32_t targetColorRT;
    uint32_t msaaFB;
    uint32_t msaaColorRB;
    RenderSurfaceBase* resolvedColorBuffer; // over targetColorRT when multisampled into a target
    uint32_t depthRB;
    uint32_t colorFormat; // 0x8058 (RGBA8)
    uint32_t depthFormat;
};
static_assert(offsetof(VelmoDisplaySurfaceGLES, systemFB) == 120);
static_assert(offsetof(VelmoDisplaySurfaceGLES, resolvedColorBuffer) == 144);
static_assert(sizeof(VelmoDisplaySurfaceGLES) == 168);

// What the engine is told about a surface the shell asks it to create.
struct RenderBufferDesc
{
    uint32_t width;
    uint32_t height;
    uint32_t depth; // always 1
    uint32_t samples;
    uint32_t backbuffer; // always 1
};
inline RenderBufferDesc TargetBufferDesc(const VelmoDisplaySurfaceBase& record)
{
    return {record.targetWidth, record.targetHeight, 1, static_cast<uint32_t>(record.msaaSamples), 1};
}
inline RenderBufferDesc SystemBufferDesc(const VelmoDisplaySurfaceBase& record)
{
    return {record.systemWidth, record.systemHeight, 1, 1, 1};
}

// The per-API surface operations on a record.
class DisplaySurfaceOps
{
  public:
    virtual ~DisplaySurfaceOps() = default;
    virtual void CreateSystemSurface(VelmoDisplaySurfaceBase& record) = 0;
    virtual void DestroySystemSurface(VelmoDisplaySurfaceBase& record) = 0;
    virtual void CreateTargetSurface(VelmoDisplaySurfaceBase& record) = 0;
    virtual void DestroyTargetSurface(VelmoDisplaySurfaceBase& record) = 0;
    virtual void CreateDepthBuffer(VelmoDisplaySurfaceBase& record) = 0;
    virtual void DestroyDepthBuffer(VelmoDisplaySurfaceBase& record) = 0;
    virtual void CreateEngineBuffers(VelmoDisplaySurfaceBase& record) = 0;
    virtual void DestroyEngineBuffers(VelmoDisplaySurfaceBase& record) = 0;
    virtual void PreparePresent(VelmoDisplaySurfaceBase& record) = 0;
    virtual void Present(VelmoDisplaySurfaceBase& record) = 0;
    // Whether the record's system surface exists (OpenGL ES: its framebuffer).
    virtual bool HasSystemSurface(const VelmoDisplaySurfaceBase& record) const = 0;
    // Whether multisampled buffers can be made (0 samples are stored otherwise).
    virtual bool IsMultisampleSupported() const = 0;
};

// Which parts a re-creation rebuilt.
struct DisplaySurfaceRebuild
{
    bool system = false;
    bool target = false;
    bool depth = false;
    bool engine = false;
};

// Re-creates the record for the parameters and the screen size in pixels: the system surface when the
// screen size changed or it has none; the target when the render size, the screen size, the sample count
// or the texture-cache use changed; the depth buffer when the depth wish, the sample count, the screen or
// the render size changed; the engine buffers when the target or the system surface was rebuilt. A render
// size of 0 or less follows the screen. Only a change of sRGB or wide colour rebuilds nothing.
DisplaySurfaceRebuild RecreateDisplaySurface(VelmoDisplaySurfaceBase& record,
                                             const RenderingSurfaceParams& params, double screenWidth,
                                             double screenHeight, DisplaySurfaceOps& ops);
// Destroys the system surface, the target, the depth buffer and the engine buffers, in this order.
void DestroyDisplaySurface(VelmoDisplaySurfaceBase& record, DisplaySurfaceOps& ops);
