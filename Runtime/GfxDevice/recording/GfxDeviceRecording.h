#pragma once
// A back end without a graphics API that writes one log line per device call, in the command table's
// field order, and after every draw the state the draw sees. Objects it creates appear as creation
// ordinals ("#3"), so two runs that make the same calls give the same log whichever thread drove it.
// Buffers keep their bytes in CPU memory; textures are records of their upload. It reports renderer kind
// 16, so every client threading mode applies to it: it is the threaded client's test device.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSkinning.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

// A buffer of the recording device: its bytes in CPU memory.
class GfxRecordingBuffer : public GfxBuffer
{
  public:
    explicit GfxRecordingBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc), bytes(desc.size) {}
    std::vector<uint8_t> bytes;
    uint64_t mappedOffset = 0;
    uint64_t mappedSize = 0;
};

// What an upload made of a texture.
struct GfxRecordingTexture
{
    uint32_t width = 0, height = 0, format = 0, mipCount = 0, size = 0;
    uint64_t hash = 0;
};

// A declaration of the recording device: the layout it was made for. The log names it "vd:<hash of the
// layout>", so a draw logs the same whenever and on whichever thread its declaration was made.
class GfxRecordingVertexDeclaration : public VertexDeclaration
{
  public:
    explicit GfxRecordingVertexDeclaration(const VertexChannelsLayout& layout) : layout(layout) {}
    const VertexChannelsLayout layout;
};

// A pose buffer of the recording device: the bone matrices of its last update.
class GfxRecordingPoseBuffer : public GPUSkinPoseBuffer
{
  public:
    uint32_t GetBoneCount() const override { return static_cast<uint32_t>(bones.size()); }
    std::vector<Matrix4x4f> bones;
};

class GfxRecordingVertexDeclarationCache : public VertexDeclarationCache
{
  public:
    explicit GfxRecordingVertexDeclarationCache(GfxCommandLog& log) : m_Log(log) {}
    ~GfxRecordingVertexDeclarationCache() override { Clear(); }
    size_t GetCreatedCount() const { return m_Created; }

  protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

  private:
    GfxCommandLog& m_Log;
    size_t m_Created = 0;
};

class GfxDeviceRecording : public GfxThreadableDevice
{
  public:
    explicit GfxDeviceRecording(MemLabelId label = kMemGfxDevice);
    ~GfxDeviceRecording() override;

    // Fills the process's capability record the way the Metal device does, from answers a test chooses.
    static void InitCaps(const MetalDeviceCapsAnswers& answers);

    const GfxCommandLog& GetLog() const { return m_Log; }
    void SetLogEnabled(bool enabled) { m_Log.SetEnabled(enabled); }
    const std::vector<std::string>& GetLines() const { return m_Log.GetLines(); }
    // Only the draw lines with the state line after each.
    std::vector<std::string> GetDrawLines() const;
    const GfxRecordingTexture* FindTexture(TextureID texture) const;
    void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }
    // Makes the creation of surfaces' API objects fail (as a back end out of memory would).
    void SetFailSurfaceCreation(bool fail) { m_FailSurfaceCreation = fail; }

    const GfxBlendState* CreateBlendState(const GfxBlendDesc& desc) override;
    const GfxDepthState* CreateDepthState(const GfxDepthDesc& desc) override;
    const GfxStencilState* CreateStencilState(const GfxStencilDesc& desc) override;
    const GfxRasterState* CreateRasterState(const GfxRasterDesc& desc) override;
    void SetBlendState(const GfxBlendState* state) override;
    void SetDepthState(const GfxDepthState* state) override;
    void SetStencilState(const GfxStencilState* state, int32_t reference) override;
    void SetRasterState(const GfxRasterState* state) override;
    void UpdateConstantBuffer(uint64_t bufferID, const void* data, uint64_t size) override;
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override;
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;
    // Fills the rectangle with a pattern made of the target's ordinal and the pixel position.
    bool ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t destinationX, int32_t destinationY) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        return m_Declarations.GetVertexDeclaration(layout);
    }
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                             const void* vertexDeclaration, uint32_t channels, int32_t topology,
                             uint32_t argumentBuffer, int32_t argumentOffset) override;
    // Pose buffers keep the matrices of their last update; the skinning data is logged by bone count and a
    // hash of its matrices before the device drops its reference.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, SkinningData* data) override;
    void UpdateSkinBoneBuffer(GfxBuffer* boneBuffer, SkinningData* data) override;
    size_t GetPoseBufferCount() const { return m_PoseBuffers.size(); }
    // Sparse textures answer the tile size a test chose (1 by 1 unless set).
    GfxTileSize CreateSparseTexture(TextureID texture, uint32_t width, uint32_t height, uint32_t format,
                                    uint32_t mipCount) override;
    void SetSparseTileSize(GfxTileSize size) { m_SparseTile = size; }
    // Declarations made so far (one per layout).
    size_t GetVertexDeclarationCount() const { return m_Declarations.GetCreatedCount(); }
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const GfxVertexStream* streams,
                     int32_t streamCount, const GfxDrawRange* ranges, int32_t rangeCount,
                     const void* vertexDeclaration, uint32_t channels) override;
    void UploadTexture2D(TextureID texture, int32_t dimension, const void* data, uint32_t size,
                         uint32_t width, uint32_t height, uint32_t format, uint32_t mipCount,
                         uint32_t uploadFlags, uint32_t usage) override;
    void PresentFrameIndexed(int32_t index) override;
    // Compute buffer contents live in the buffer's CPU bytes; ranges outside the buffer move nothing.
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, uint64_t size, uint64_t offset) override;
    // Logged only when the job was pending (ending it again changes nothing).
    void EndGeometryJob(uint32_t jobID) override;
    // Programs are not compiled here: every stage counts as bound.
    bool IsShaderActive(int32_t stage) const override { return true; }
    void IssuePluginEventAndData(GfxPluginEventCallback callback, int32_t eventID, void* data,
                                 uint64_t size) override;
    // Logged with each stage's program and a hash of its value buffer; the buffers are kept.
    void SetShadersThreadable(const GfxShaderStages& stages, const uint8_t* const* valueBuffers,
                              const uint32_t* valueSizes) override;
    const std::vector<uint8_t>& GetStageValues(int stage) const { return m_StageValues[stage]; }
    // Logged with a hash of the sheet's flat form.
    void SetShaderProperties(const ShaderPropertySheet& sheet) override;
    // GPU fences: each created fence gets the next number as its native fence; every fence has passed.
    void CreateGPUFence(GPUFence* fence, uint32_t stage) override;
    void WaitOnGPUFence(GPUFence* fence, uint32_t stage) override;
    void ReleaseGPUFence(void* nativeFence) override;
    // Programs are records: a plain program per call, logged with a hash of its data.
    GpuProgram* CreateGpuProgram(int32_t type, const void* data, uint32_t size,
                                 ProgramCreationOutput& output) override;
    void ReleaseGpuProgram(GpuProgram* program) override;

#include "Runtime/GfxDevice/threaded/GfxRecordingCommandDecls.gen.inl"

  private:
    // The line after a draw: the matrices, viewport, scissor, state objects and render pass it sees.
    void LogDrawState();
    // Gives a newly made object its ordinal.
    void RegisterOnce(const void* object);
    template <class State, class Desc>
    const State* LogStateCreation(const State* state, const Desc& desc, uint32_t id, const char* name);
    bool CreateSurface(RenderSurfaceBase* surface, uint32_t format, uint32_t id, const char* name);

    GfxCommandLog m_Log;
    const GfxBlendState* m_Blend = nullptr;
    const GfxDepthState* m_Depth = nullptr;
    const GfxStencilState* m_Stencil = nullptr;
    const GfxRasterState* m_Raster = nullptr;
    int32_t m_StencilRef = 0;
    bool m_FailSurfaceCreation = false;
    std::map<TextureID, GfxRecordingTexture> m_Textures;
    std::vector<uint8_t> m_StageValues[kGfxShaderStageCount];
    uintptr_t m_GPUFenceCount = 0;
    GfxRecordingVertexDeclarationCache m_Declarations{m_Log};
    std::map<const GPUSkinPoseBuffer*, std::unique_ptr<GfxRecordingPoseBuffer>> m_PoseBuffers;
    GfxTileSize m_SparseTile;
};
