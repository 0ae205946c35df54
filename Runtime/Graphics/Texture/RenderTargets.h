#pragma once
// Binding render targets from script buffers (one or several colour buffers and a depth buffer, with the
// surfaces' pending or explicit load and store actions) and clearing the active target.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/ColorRGBAf.h"

struct RenderSurfaceBase;

// What scripts pass: the owning render texture's instance id (0 for the screen) and its surface.
struct RenderBuffer
{
    int32_t instanceID = 0;
    RenderSurfaceBase* surface = nullptr;
};

// The message of the first argument error (the scripting layer raises it), or null when the buffers can
// be bound.
const char* ValidateRenderBuffers(int colorCount, const RenderBuffer* colors, const RenderBuffer* depth);
// Binds with each surface's pending actions (reset to 0 as they are taken).
void SetRenderTargetSimple(int colorCount, const RenderBuffer* colors, const RenderBuffer& depth, int mipLevel,
                           int cubeFace, int depthSlice);
// Binds with the given actions; memoryless buffers refuse load and store actions (warned, nothing bound).
void SetRenderTargetFullSetup(int colorCount, const RenderBuffer* colors, const RenderBuffer& depth, int mipLevel,
                              int cubeFace, int depthSlice, const uint8_t* colorLoads, const uint8_t* colorStores,
                              uint8_t depthLoad, uint8_t depthStore);
// Builds a setup from surfaces and their pending actions and hands it to the device directly.
void BindRenderSurfaces(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                        int mipLevel, int cubeFace, int depthSlice, uint32_t setupFlags);

namespace GraphicsHelper
{
// Clears the active target (flags: 1 colour, 2 depth, 4 stencil): a device clear when the viewport covers
// the target or the device clears partial targets; a drawn quad otherwise (needs the built-in clear
// shader; without it nothing is cleared).
void Clear(uint32_t flags, const ColorRGBAf& color, uint32_t stencil, float depth);
} // namespace GraphicsHelper

// The scripting GL clear: a depth clear clears stencil too.
void ClearGLFromScript(bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth);
