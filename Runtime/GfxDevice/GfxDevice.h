#pragma once
// The graphics device interface: the one object through which the engine renders. Only the part that
// engine start-up, the frame loop and shut-down use is declared here; the rendering operations join it
// with the graphics area. Optional operations answer harmlessly: empty bodies for commands and true for
// the questions whether the device can render.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

// Renderer kinds a device records.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4, // no graphics API: a device client without a real device
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLESCompat = 17,
};

class GfxDevice
{
  public:
    explicit GfxDevice(MemLabelId label);
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Frames. BeginFrame sets the in-frame flag and EndFrame clears it (EndFrame outside a frame does
    // nothing); PresentFrame shows the back buffer.
    virtual void BeginFrame();
    virtual void EndFrame();
    virtual void PresentFrame() { PresentFrameIndexed(-1); }
    virtual void PresentFrameIndexed(int index);
    // Whether the device can render, and the attempt to recover one that cannot.
    virtual bool IsValidState() { return true; }
    virtual bool HandleInvalidState() { return true; }
    // Whether the per-frame dynamic-buffer token is applied after rendering (true) or on the frame
    // loop's no-render path (false).
    virtual bool IsFrameEndInRenderPath() const { return true; }
    virtual void SyncPendingJobs() {}
    virtual void EndGeometryJobFrame() {}
    virtual void SetDynamicVBOFrameToken(uint32_t token) { m_DynamicVBOFrameToken = token; }
    // Frame statistics restart (after the first scene is active).
    virtual void RestartFrameStats() { m_PresentCount = 0; }
    // Called by engine clean-up before every object is destroyed.
    virtual void CleanupBeforeEngineShutdown() {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}
    virtual int GetFrameBufferIndex() const { return 0; }

    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    uint32_t GetPresentCount() const { return m_PresentCount; }
    uint32_t GetDynamicVBOFrameToken() const { return m_DynamicVBOFrameToken; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

  protected:
    MemLabelId m_Label;
    GfxDeviceRenderer m_Renderer;
    int m_MaxBufferedFrames;
    bool m_InsideFrame;
    bool m_StateDirty;
    uint32_t m_PresentCount;
    uint32_t m_DynamicVBOFrameToken;
};

// The device client: what the engine sees when the device is driven through a client. Built here
// without a real device (the batch road): renderer kind kGfxRendererNull, one queued frame,
// frame-buffer index 0; every command is accepted and does nothing beyond the base's bookkeeping.
class GfxDeviceClient : public GfxDevice
{
  public:
    GfxDeviceClient(MemLabelId label, uint32_t clientFlags);
    ~GfxDeviceClient() override;

    // Copies the real device's kind, queued frames and frame-buffer index; without one: the null kind,
    // one queued frame and index 0.
    void InitFromRealDevice(GfxDevice* realDevice);
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    bool IsValidState() override { return m_RealDevice == nullptr || m_RealDevice->IsValidState(); }
    int GetFrameBufferIndex() const override { return m_FrameBufferIndex; }
    uint32_t GetClientFlags() const { return m_ClientFlags; }

  private:
    GfxDevice* m_RealDevice;
    uint32_t m_ClientFlags;
    int m_FrameBufferIndex;
};
