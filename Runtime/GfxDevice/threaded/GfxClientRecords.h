#pragma once
// Client-side records of the threaded device client. A command never carries a real device object: it
// carries the address of the record that stands for it, and the side that runs the real device stores the
// real object it creates into the record's `real` field and reads it from there afterwards. A record lives
// until every command that names it has run.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxSkinning.h"

class GpuProgram;
struct ProgramCreationOutput;
// A program creation the client hands to the rendering thread and waits for.
struct GfxProgramRequest
{
    int32_t type;
    const void* data;
    uint32_t size;
    ProgramCreationOutput* output;
    GpuProgram* result;
};

struct GfxClientBlendState : GfxBlendState
{
    const GfxBlendState* real = nullptr;
};
struct GfxClientDepthState : GfxDepthState
{
    const GfxDepthState* real = nullptr;
};
struct GfxClientStencilState : GfxStencilState
{
    const GfxStencilState* real = nullptr;
};
struct GfxClientRasterState : GfxRasterState
{
    const GfxRasterState* real = nullptr;
};

// A buffer on the client's side: its descriptor, the real buffer once created, and the staging bytes of a
// mapped write in progress (copied once into the real buffer when the write ends).
class ThreadedBuffer : public GfxBuffer
{
  public:
    explicit ThreadedBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc) {}
    GfxBuffer* real = nullptr;
    std::vector<uint8_t> staging;
    uint64_t stagingOffset = 0;
};

// A pose buffer on the client's side: the bone count of its last update (copied when the client forwards
// the update) and the real pose buffer once created.
class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
  public:
    uint32_t GetBoneCount() const override { return boneCount; }
    uint32_t boneCount = 0;
    GPUSkinPoseBuffer* real = nullptr;
};

// A render surface on the client's side: the head the engine reads, the real surface once allocated, and
// whether the real surface's creation failed (the client answered success before it was known).
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real;
    std::atomic<uint32_t> creationFailed;
    uint32_t restoreState;
};
static_assert(sizeof(ClientRenderSurface) == 56);

// The real object behind a client record (null for null).
inline const GfxBlendState* GfxResolve(const GfxBlendState* state)
{
    return state != nullptr ? static_cast<const GfxClientBlendState*>(state)->real : nullptr;
}
inline const GfxDepthState* GfxResolve(const GfxDepthState* state)
{
    return state != nullptr ? static_cast<const GfxClientDepthState*>(state)->real : nullptr;
}
inline const GfxStencilState* GfxResolve(const GfxStencilState* state)
{
    return state != nullptr ? static_cast<const GfxClientStencilState*>(state)->real : nullptr;
}
inline const GfxRasterState* GfxResolve(const GfxRasterState* state)
{
    return state != nullptr ? static_cast<const GfxClientRasterState*>(state)->real : nullptr;
}
inline GfxBuffer* GfxResolve(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedBuffer*>(buffer)->real : nullptr;
}
inline RenderSurfaceBase* GfxResolve(RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<ClientRenderSurface*>(surface)->real : nullptr;
}
inline GPUSkinPoseBuffer* GfxResolve(GPUSkinPoseBuffer* pose)
{
    return pose != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(pose)->real : nullptr;
}
inline GfxVertexStream GfxResolve(const GfxVertexStream& stream)
{
    GfxVertexStream real = stream;
    real.buffer = GfxResolve(stream.buffer);
    return real;
}
// Copies count streams with their buffers resolved; false (nothing copied) for a count outside
// 0..kGfxMaxVertexStreams.
inline bool GfxResolveStreams(const GfxVertexStream* streams, int32_t count, GfxVertexStream* real)
{
    if (count < 0 || count > kGfxMaxVertexStreams)
        return false;
    for (int32_t i = 0; i < count; ++i)
        real[i] = GfxResolve(streams[i]);
    return true;
}
// Whether size x count x factor bytes fits in 64 bits (a wrapped product would move fewer bytes than the
// device reads).
inline bool GfxCheckedProduct(uint64_t size, uint64_t count, uint64_t factor)
{
    uint64_t bytes = 0;
    return !__builtin_mul_overflow(size, count, &bytes) && !__builtin_mul_overflow(bytes, factor, &bytes);
}
inline uint64_t GfxBufferProxySize(const GfxBuffer* buffer)
{
    return buffer != nullptr ? buffer->GetDesc().size : 0;
}

class GfxDevice;

// Whether a (real) surface's API object could not be created.
inline bool IsCreationFailed(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceCreationFailed) != 0;
}
// The setup with each client record replaced by its real surface; a colour slot without a real surface
// stands for the real device's back buffer (the depth slot likewise). Each real surface gets the real
// surface of its record's resolve record.
GfxRenderTargetSetup ResolveRenderTargets(const GfxRenderTargetSetup& setup, GfxDevice& real);
// The pass with its attachment records replaced by their real surfaces.
GfxRenderPassDesc ResolveRenderPass(const GfxRenderPassDesc& desc);
