#pragma once
// Small services of the device layer: the frame-timing manager behind the frame-timing queries, the
// shader level reported to scripts, GPU fence questions for the real device, and two rectangle helpers of
// the back ends.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct FrameTiming
{
    uint64_t cpuFrameTime = 0;
    uint64_t gpuFrameTime = 0;
};

// Without GPU timer queries this system captures nothing: every query answers 0.
class FrameTimingManager
{
  public:
    virtual ~FrameTimingManager() = default;
    virtual void CaptureFrameTimings() {}
    // Writes at most count timings; answers how many it wrote.
    virtual uint32_t GetLatestTimings(uint32_t count, FrameTiming* timings) { return 0; }
    virtual float GetVSyncsPerSecond() { return 0.0f; }
    virtual uint64_t GetGpuTimerFrequency() { return 0; }
    virtual uint64_t GetCpuTimerFrequency() { return 0; }

  private:
    uint64_t m_Reserved = 0;
};

// Made once when graphics start, destroyed at shut-down; null outside that time.
void CreateFrameTimingManager();
void DestroyFrameTimingManager();
FrameTimingManager* GetFrameTimingManager();

// The shader level of a set of shader feature bits: 20, 25, 30, 35, 40, 45, 46 or 50.
int GetGraphicsShaderLevel(uint32_t shaderCaps);

// Whether a native fence of the real device passed, and its release there.
bool HasRealGPUFencePassed(void* nativeFence);
void ReleaseRealGPUFence(void* nativeFence);

// The largest rectangle of the source's aspect centred in the destination (integer arithmetic; a zero
// divisor gives 0).
GfxRect FitRectPreservingAspect(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                                int32_t destinationHeight);
// For the back buffer and surfaces with flag 0x8000: the rectangle mirrored vertically within the
// surface's height and clamped to it; other surfaces keep it.
void FlipRectForSurface(const RenderSurfaceBase* surface, GfxRect& rect);
