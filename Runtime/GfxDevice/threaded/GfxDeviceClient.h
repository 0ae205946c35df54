#pragma once
// The device the engine talks to in the client threading modes. With a rendering thread (threaded) every
// operation becomes a command in the ring channel that the worker replays on the real device; without one
// (mode 1) it calls the real device directly and uses a channel only to record display lists. It answers
// queries from its own copies of the state (the base class keeps matrices, viewport, scissor and the other
// copies current on the calling thread), so callers wait for the rendering thread only where an answer can
// only come from there: FinishRendering, thread ownership, CPU fences and frame pacing.
//
// Built without a real device (the batch road), every command is accepted and does nothing beyond the
// base's bookkeeping.
#include <cstdint>
#include <functional>
#include <map>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

class GfxDeviceWorker;
class ThreadedDisplayList;
class ThreadedVertexDeclarationCache;

class GfxDeviceClient : public GfxDevice
{
  public:
    static constexpr uint32_t kDefaultRingSize = 0x800000;
    // Creation flag bit 0: no worker (the client never waits for one).
    static constexpr uint32_t kClientFlagNoWorker = 1;

    // threaded: commands go through a ring of ringSize bytes to a rendering thread (started when the real
    // device is attached); otherwise the real device is called directly.
    GfxDeviceClient(MemLabelId label, uint32_t clientFlags, bool threaded = false,
                    uint32_t ringSize = kDefaultRingSize);
    ~GfxDeviceClient() override;

    // Attaches the real device (copies its kind, queued frames and frame-buffer index) and starts the
    // rendering thread when threaded; without one: the null kind, one queued frame and index 0.
    void InitFromRealDevice(GfxDevice* realDevice);
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    uint32_t GetClientFlags() const { return m_ClientFlags; }
    bool IsThreaded() const { return m_Threaded; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    ThreadedStreamBuffer* GetRing() const { return m_Ring; }

    // The dynamic vertex buffer's two commands: a released chunk's bytes, and the draw of that chunk.
    void FillDynamicVBOChunk(const DynamicVBOChunkHandle& chunk, uint32_t vertexStride, uint32_t indexStride,
                             uint32_t vertexCount, uint32_t indexCount, int32_t topology,
                             const void* vertices, const void* indices);
    void DrawDynamicVBOChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask,
                             const void* vertexDeclaration, const GfxDrawRange* ranges, int32_t rangeCount);
    DynamicVBO* CreateDynamicVBO() override;

    // Display lists: the calls between BeginRecording and EndRecording become a list instead of running.
    void BeginRecording();
    ThreadedDisplayList* EndRecording();
    // Runs a recorded list (on the rendering thread when threaded), its patch points refreshed from the
    // sheet and the client's built-in values first.
    void CallDisplayList(ThreadedDisplayList* list, const ShaderPropertySheet* sheet = nullptr);
    // Command mode writes each stage's program value buffer into the command; while recording, the places
    // of values taken from the global sheet or the built-in values become the list's patch points.
    void SetShadersMainThread(const GfxShaderStages& stages, const ShaderPropertySheet* local,
                              const ShaderPropertySheet* global) override;
    // Nothing for an empty sheet; in command mode the sheet's flat form.
    void SetShaderProperties(const ShaderPropertySheet& sheet) override;
    // With a rendering thread that owns the device, the program is made there while the caller waits.
    GpuProgram* CreateGpuProgram(int32_t type, const void* data, uint32_t size,
                                 ProgramCreationOutput& output) override;

    // Hand-written operations.
    void InvalidateState() override;
    void SetInvertProjectionMatrix(uint32_t invert) override;
    const GfxBlendState* CreateBlendState(const GfxBlendDesc& desc) override;
    const GfxDepthState* CreateDepthState(const GfxDepthDesc& desc) override;
    const GfxStencilState* CreateStencilState(const GfxStencilDesc& desc) override;
    const GfxRasterState* CreateRasterState(const GfxRasterDesc& desc) override;
    void UpdateConstantBuffer(uint64_t bufferID, const void* data, uint64_t size) override;
    void UpdateConstantBuffers(JobFence& fence, uint64_t count, void* const* data, const uint64_t* ids,
                               const uint64_t* sizes) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const GfxVertexStream* streams,
                     int32_t streamCount, const GfxDrawRange* ranges, int32_t rangeCount,
                     const void* vertexDeclaration, uint32_t channels) override;
    // The index buffer, streams and declaration of an indirect draw resolved like DrawBuffers'.
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                             const void* vertexDeclaration, uint32_t channels, int32_t topology,
                             uint32_t argumentBuffer, int32_t argumentOffset) override;
    // Pose buffers are proxies; the real one is made where the real device runs. An update copies the
    // bone count into the proxy first; the skinning data's reference goes with the update.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, SkinningData* data) override;
    // Waits for the rendering thread's answer (1 by 1 until it gives one).
    GfxTileSize CreateSparseTexture(TextureID texture, uint32_t width, uint32_t height, uint32_t format,
                                    uint32_t mipCount) override;
    void UploadSparseTextureTile(TextureID texture, uint32_t tileX, uint32_t tileY, uint32_t mip,
                                 const void* data, uint32_t size, uint32_t value) override;
    uint32_t GetRenderSurfaceRecordSize(bool color) const override { return sizeof(ClientRenderSurface); }
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override;
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;
    bool ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t destinationX, int32_t destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;
    void BeginRenderPassImpl(const GfxRenderPassDesc& desc) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;
    void DeleteTexture(TextureID texture) override;
    bool IsReadyToRenderFrame() override;
    void BeginFrame() override;
    // Ends the frame and merges the declarations made during it (the frame's render jobs are done).
    void EndFrame() override;
    // A proxy from the process's client declaration cache; draws resolve it against the real device.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void MergeVertexDeclarationCache() override;
    void PresentFrameIndexed(int32_t index) override;
    bool IsValidState() override { return m_RealDevice == nullptr || m_RealDevice->IsValidState(); }
    // Recovers the real device on the calling thread, under thread ownership; an open frame is closed
    // first and opened again after a recovery.
    bool HandleInvalidState() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void CreateGPUFence(GPUFence* fence, uint32_t stage) override;
    void WaitOnGPUFence(GPUFence* fence, uint32_t stage) override;
    // Asked of the real device directly (the fence poller's questions).
    bool HasGPUFencePassed(void* nativeFence) override
    {
        return m_RealDevice == nullptr || m_RealDevice->HasGPUFencePassed(nativeFence);
    }
    void ReleaseGPUFence(void* nativeFence) override
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ReleaseGPUFence(nativeFence);
    }
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ScheduleGeometryJobs(GfxGeometryJobFunction function, const GfxGeometryJobRecord* records,
                              int32_t count) override;
    void EndGeometryJob(uint32_t jobID) override;
    void SynchronizeStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void IssuePluginEventAndData(GfxPluginEventCallback callback, int32_t eventID, void* data,
                                 uint64_t size) override;
    void BeforePluginRender() override {}
    void AfterPluginRender() override {}
    int GetFrameBufferIndex() const override { return m_FrameBufferIndex; }
    // Constant answers of the real device, asked directly.
    int GetDeviceLevel() const override
    {
        return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0;
    }
    bool IsRenderTargetSizeSupported(int32_t width, int32_t height) const override
    {
        return m_RealDevice != nullptr ? m_RealDevice->IsRenderTargetSizeSupported(width, height)
                                       : GfxDevice::IsRenderTargetSizeSupported(width, height);
    }
    int32_t GetDefaultRTFormat() const override
    {
        return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRTFormat() : 0;
    }
    int32_t GetDefaultHDRRTFormat() const override
    {
        return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRTFormat() : 2;
    }

    // Compute: each call is made on the real device on the rendering thread while the caller waits.
    GfxComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size, const char* name) override;
    void DestroyComputeProgram(GfxComputeProgram*& program) override;
    void ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                        std::vector<ComputeShaderCB>& constantBuffers,
                                        std::vector<ComputeShaderUniform>& uniforms, bool resolved) override;
    void CreateComputeConstantBuffers(int count, const int32_t* sizes, uint32_t* handles) override;
    void DestroyComputeConstantBuffers(int count, uint32_t* handles) override;
    bool SetComputeUniform(GfxComputeProgram* program, const ComputeShaderUniform& uniform,
                           uint32_t byteCount, const void* data) override;
    void SetComputeProgram(GfxComputeProgram* program) override;
    void UpdateComputeConstantBuffers(const ComputeConstantBufferTables& tables) override;
    void UpdateComputeResources(const ComputeResourceTables& tables) override;
    void DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(GfxComputeProgram* program, uint32_t argumentBufferID,
                                        uint32_t offset) override;
    bool CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint64_t offset) override;

    // Generated forwarding operations.
#include "Runtime/GfxDevice/threaded/GfxClientCommandDecls.gen.inl"

  protected:
    // Stereo changes reach the real device with the forwarded stereo call; the client keeps its copy.
    void ApplyStereoViewport(const GfxRect& viewport) override
    {
        m_Viewport = viewport;
    }

  private:
    GfxCommandWriter& GetWriter()
    {
        return m_Writer;
    }
    void WaitForWorkerReply();
    bool HasWorkerThread() const;
    // Makes the call on the real device: directly without a rendering thread (or while this thread owns the
    // device), else on the rendering thread, returning once it is done.
    void RunOnRealDevice(const std::function<void(GfxDevice&)>& call);
    bool CreateSurfacePlatform(RenderSurfaceBase* surface, uint32_t format, bool color);
    template <class Record, class Desc, class Create>
    const Record* FindOrCreateState(std::map<Desc, Record, GfxDescLess<Desc>>& map, const Desc& desc,
                                    Create createReal, void (*write)(GfxCommandWriter&, Record*));

    GfxDeviceWorker* m_Worker;
    GfxDevice* m_RealDevice;
    // The real device's threadable interface, found once (null for a device that is not threadable).
    GfxThreadableDevice* m_RealThreadable = nullptr;
    uint32_t m_ClientFlags;
    bool m_Threaded;
    bool m_CommandMode;
    int32_t m_RecordingDepth;
    ThreadedStreamBuffer* m_Ring;
    ThreadedStreamBuffer* m_Recording;
    GfxCommandWriter m_Writer;
    std::map<GfxBlendDesc, GfxClientBlendState, GfxDescLess<GfxBlendDesc>> m_BlendStates;
    std::map<GfxDepthDesc, GfxClientDepthState, GfxDescLess<GfxDepthDesc>> m_DepthStates;
    std::map<GfxStencilDesc, GfxClientStencilState, GfxDescLess<GfxStencilDesc>> m_StencilStates;
    std::map<GfxRasterDesc, GfxClientRasterState, GfxDescLess<GfxRasterDesc>> m_RasterStates;
    int32_t m_OwnershipDepth;
    uint32_t m_LastCPUFence;
    int m_FrameBufferIndex;
    uint32_t m_ClientPresentCount;
    // Without a rendering thread: the real chunk behind the client's last released chunk.
    DynamicVBOChunkHandle m_RealChunk;
    bool m_PresentPending;
    // The patch points of the recording in progress, and the scratch of one stage's value buffer.
    ValuePatchList m_RecordingPatches;
    ValuePatchList m_StagePatches;
    dynamic_array<uint8_t> m_ValueScratch;
    // The process's declaration cache, referenced while this client lives.
    ThreadedVertexDeclarationCache* m_DeclarationCache;
};
