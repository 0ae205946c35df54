#pragma once
// The graphics device interface: the one object through which the engine renders. Virtual operations are
// declared in groups, in the order of the device's operation table; each subclass extends it at its end.
// Operations whose effect exists only in a graphics API have harmless bodies here (nothing, 0, null, true
// for "can the device render"); everything that can be computed without an API lives in this base
// (matrices, immediate-mode vertices, render-pass bookkeeping, statistics, id counters), so back ends and
// the device client share one implementation.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/SinglePassStereo.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"

// Renderer kinds a device records.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4, // no graphics API: a device client without a real device
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLESCompat = 17,
};

// Counters of one frame's rendering. Primitives are counted by the rule of their topology, times the
// instances drawn.
struct GfxFrameStats
{
    uint32_t batches = 0;   // DrawBuffers calls
    uint32_t drawCalls = 0; // draw ranges
    uint64_t triangles = 0;
    uint64_t vertices = 0;
    uint32_t setPassCalls = 0;
    uint32_t immediateDraws = 0;
    uint32_t instancedDraws = 0;
    uint32_t renderPasses = 0;
    uint32_t dynamicBatches = 0;
    uint32_t dynamicBatchedMeshes = 0;
    uint64_t dynamicBatchedTriangles = 0;
    uint64_t dynamicBatchedVertices = 0;
    uint64_t dynamicBatchTicks = 0; // clock ticks between the begin and the end of dynamic batches
    uint32_t frames = 0;
    bool operator==(const GfxFrameStats&) const = default;
};

inline constexpr int kGfxMaxImmediateTexCoords = 4;

// One immediate-mode vertex: position, normal, colour and the texture coordinates of four units, all
// floats in one 88-byte stream.
struct GfxImmediateVertex
{
    float position[3];
    float normal[3];
    ColorRGBAf color;
    float texCoords[kGfxMaxImmediateTexCoords][3];
};
static_assert(sizeof(GfxImmediateVertex) == 88);
// Vertices per dynamic-buffer chunk of immediate mode; a longer primitive is drawn chunk by chunk.
inline constexpr uint32_t kGfxImmediateChunkVertices = 768;
inline constexpr uint32_t kGfxImmediateAllChannels = 127;
inline constexpr char kGfxImmediateNeedsShader[] = "GL.End requires material.SetPass before!";
inline constexpr uint32_t kGfxTransformMirrored = 4;
inline constexpr int32_t kGfxPluginEventCustomBlit = 6;

class DynamicVBO;
class GpuProgram;
class VertexDeclaration;
struct VertexChannelsLayout;
class SkinningData;
class GPUSkinPoseBuffer;
class ProgramParameterSet;
class ShaderPropertySheet;
struct ProgramCreationOutput;
struct BuiltinShaderParamValues;

// The programs of a pass, one per stage (vertex, fragment, and four more), with their parameter sets;
// null for a stage without a program.
inline constexpr int kGfxShaderStageCount = 6;
struct GfxShaderStages
{
    GpuProgram* programs[kGfxShaderStageCount] = {};
    const ProgramParameterSet* parameters[kGfxShaderStageCount] = {};
};
static_assert(sizeof(GfxShaderStages) == 96);

// A device's state as SaveState keeps it: the built-in values, the world and the caller's projection, the
// world-view cache with its changed mark, and the device flags and settings.
struct GfxDeviceSavedState
{
    GfxDeviceStateRecord builtins;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldViewMatrix;
    int32_t worldChanged;
    bool insideFrame;
    bool invertProjection;
    bool invertCulling;
    bool sRGBWrite;
    bool wireframe;
    bool backface;
    int32_t forceCullMode;
    int32_t globalStencilRef;
    int32_t stereoActiveEye;
    uint32_t singlePassStereo;
    float globalDepthBias;
    float globalSlopeDepthBias;
    bool stateDirty;
};

class GfxDevice
{
  public:
    explicit GfxDevice(MemLabelId label);
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Lifetime and plug-in hooks.
    virtual void InvalidateState();
    virtual void BeforePluginRender() { InvalidateState(); }
    virtual void AfterPluginRender() { InvalidateState(); }
    virtual int GetDeviceLevel() const { return 0; }
    virtual void SetMaxQueuedFrames(int32_t frames) { m_MaxQueuedFrames = frames; }

    // Clearing, projection flip, barrier, render-job split.
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) {}
    virtual void SetInvertProjectionMatrix(uint32_t invert);
    virtual void RenderTargetBarrier() {}
    virtual int GetRenderJobCount(int nodeCount) const { return 1; }
    virtual int GetMinRenderJobItems() const { return 128; }

    // Fixed-function state. The base caches one state object per distinct descriptor.
    virtual const GfxBlendState* CreateBlendState(const GfxBlendDesc& desc);
    virtual const GfxDepthState* CreateDepthState(const GfxDepthDesc& desc);
    virtual const GfxStencilState* CreateStencilState(const GfxStencilDesc& desc);
    virtual const GfxRasterState* CreateRasterState(const GfxRasterDesc& desc);
    virtual void SetBlendState(const GfxBlendState* state) {}
    virtual void SetRasterState(const GfxRasterState* state) {}
    virtual void SetDepthState(const GfxDepthState* state) {}
    virtual void SetStencilState(const GfxStencilState* state, int32_t reference) {}
    virtual void SetGlobalStencilRef(int32_t bits) { m_GlobalStencilRef = bits; }
    virtual void SetSRGBWrite(uint32_t enable) { m_SRGBWrite = enable != 0; }
    virtual bool GetSRGBWrite() const { return m_SRGBWrite; }
    virtual void SetInvertCulling(uint32_t invert) { m_InvertCulling = invert != 0; m_StateDirty = true; }
    virtual void SetForceCullMode(int32_t mode) { m_ForceCullMode = mode; m_StateDirty = true; }
    virtual void SetWireframe(uint32_t enable) { m_Wireframe = enable != 0; }
    virtual bool GetWireframe() const { return m_Wireframe; }

    // Transforms. Type bit 2 (kGfxTransformMirrored) flips the front-face winding.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual const Matrix4x4f& GetWorldViewMatrix() const;
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    virtual const Matrix4x4f& GetViewMatrix() const { return m_ViewMatrix; }
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    const Matrix4x4f& GetViewProjectionMatrix() const { return m_ViewProjectionMatrix; }
    // The projection in the device's convention, and the inverse view.
    const Matrix4x4f& GetDeviceProjectionMatrix() const { return m_DeviceProjectionMatrix; }
    const Matrix4x4f& GetInverseViewMatrix() const { return m_InverseViewMatrix; }
    // Turns a projection into the device's convention: clip depth -1..1 (only reversed depth negates the
    // depth row) or 0..1 (optionally flipped vertically, depth remapped, reversed when the caps say so).
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool depthMinusOneToOne, bool flip) const;
    virtual void SetBackfaceMode(bool backface) { m_Backface = backface; }
    // Single-pass stereo: the eye mask (1 left, 2 right, 3 both) and the mode (0 off, 1 side by side,
    // 2 instanced); the per-eye constant block is saved and restored by the support object of a VR device.
    virtual void SetStereoActiveEye(int32_t eye) { m_StereoActiveEye = eye; m_StateDirty = true; }
    int32_t GetStereoActiveEye() const { return m_StereoActiveEye; }
    // Saves the per-eye block; restoring copies it back and clears the saved mark.
    virtual void SaveStereoConstants();
    virtual void RestoreStereoConstants();
    // Per-eye matrices (eye 2 is the mono value, kept as eye 0): kind 0 projections are kept as given and
    // in the device's convention, kind 1 views with their inverse and view-projection; other kinds than
    // 0, 1, 4, 5, 16 and 17 are refused with a message.
    virtual void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix);
    bool GetStereoMatrixForEye(int32_t eye, int32_t kind, Matrix4x4f& out) const;
    const GfxStereoEye& GetStereoEye(int32_t eye) const { return m_Stereo.eyes[GfxStereoSupport::EyeSlot(eye)]; }
    // Per-eye viewports: applied when their eye is current in single-pass mode 1.
    virtual void SetStereoViewport(int32_t eye, const GfxRect& viewport);
    virtual void SetStereoViewports(const GfxRect& left, const GfxRect& right);
    GfxRect GetStereoViewport(int32_t eye) const { return m_Stereo.viewports[GfxStereoSupport::EyeSlot(eye)]; }
    virtual void SetStereoConstantBuffers(uint32_t leftID, uint32_t rightID, uint32_t targetID, uint64_t stage) {}
    // With stereo enabled the view and projection setters also write both eyes' matrices.
    void SetStereoEnabled(bool enabled) { m_Stereo.enabled = enabled; }
    // The stereo eye shaders see ("velmo_StereoEyeIndex".x is 1 for a non-zero eye).
    void SetStereoEyeIndex(int32_t eye);
    int32_t GetStereoEyeIndex() const { return m_StereoEyeIndex; }

    // Built-in shader values, and the whole device state saved, restored or copied from another device.
    const GfxDeviceStateRecord& GetBuiltinState() const { return m_BuiltinState; }
    GfxDeviceStateRecord& GetBuiltinState() { return m_BuiltinState; }
    const float* GetBuiltinMatrices() const { return m_BuiltinState.matrices[0]; }
    // The built-in values as the program value writers look them up.
    void GetBuiltinParamValues(BuiltinShaderParamValues& values) const;
    virtual void SaveState(GfxDeviceSavedState& state) const;
    virtual void RestoreState(const GfxDeviceSavedState& state);
    virtual void CopyStateFrom(const GfxDevice& other);

    // Viewport and scissor.
    virtual void SetViewport(const GfxRect& rect) { m_Viewport = rect; }
    virtual GfxRect GetViewport() const { return m_Viewport; }
    virtual void SetScissorRect(const GfxRect& rect) { m_Scissor = rect; m_ScissorEnabled = true; }
    virtual void DisableScissor() { m_ScissorEnabled = false; }
    virtual bool IsScissorEnabled() const { return m_ScissorEnabled; }
    virtual GfxRect GetScissorRect() const { return m_Scissor; }

    // Whether a program is bound for a shader stage (0 vertex).
    virtual bool IsShaderActive(int32_t stage) const { return false; }
    // Binds the programs of a pass with their values from the two sheets (either may be null) and the
    // device's built-in values. Threadable devices take SetShadersThreadable instead.
    virtual void SetShadersMainThread(const GfxShaderStages& stages, const ShaderPropertySheet* local,
                                      const ShaderPropertySheet* global) {}
    // Binds a program's samplers: entries of sampler index << 32 | bind point.
    virtual void SetSamplers(int32_t stage, int32_t count, const uint64_t* samplers) {}
    // Applies a property sheet to the bound programs.
    virtual void SetShaderProperties(const ShaderPropertySheet& sheet) {}
    // Applies sampler settings to a texture.
    virtual void SetTextureParams(TextureID texture, const GfxTextureSamplerSettings& settings) {}
    // Creates a program through the program factory of this device's renderer kind (null when the type is
    // not for this device); ReleaseGpuProgram destroys one.
    virtual GpuProgram* CreateGpuProgram(int32_t type, const void* data, uint32_t size, ProgramCreationOutput& output);
    virtual void ReleaseGpuProgram(GpuProgram* program);

    // Textures.
    virtual void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) {}

    // Constant buffers. AllocateConstantBufferData gives one 16-byte aligned block per size (temporary job
    // memory); UpdateConstantBuffers waits for the fence of the job that filled them, uploads each with
    // UpdateConstantBuffer and frees it.
    virtual void UpdateConstantBuffer(uint64_t bufferID, const void* data, uint64_t size) {}
    // Rebinds the constant buffers of a stage whose ids changed (old and new ids side by side).
    virtual void SetConstantBuffers(const uint64_t* oldIds, const uint64_t* newIds, uint64_t count, int32_t stage) {}
    virtual void AllocateConstantBufferData(void** outData, const uint32_t* sizes, int32_t count);
    virtual void UpdateConstantBuffers(JobFence& fence, uint64_t count, void* const* data, const uint64_t* ids,
                                       const uint64_t* sizes);

    // Buffers and draws.
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags);
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) {}
    virtual void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) { return nullptr; }
    virtual void EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) {}
    virtual void DeleteBuffer(GfxBuffer* buffer);
    // The declaration of a vertex channel layout from the device's declaration cache (one per layout; null
    // on a device without a graphics API). Any thread.
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) { return nullptr; }
    virtual void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const GfxVertexStream* streams,
                             int32_t streamCount, const GfxDrawRange* ranges, int32_t rangeCount,
                             const void* vertexDeclaration, uint32_t channels)
    {
    }
    // Draws with arguments read from a compute buffer (its id) at a byte offset; the index size comes from
    // the index buffer.
    virtual void DrawBuffersIndirect(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                                     const void* vertexDeclaration, uint32_t channels, int32_t topology,
                                     uint32_t argumentBuffer, int32_t argumentOffset)
    {
    }

    // GPU skinning. Pose buffers (null where the device cannot skin on the GPU, callers then skin on the
    // CPU) receive a renderer's bone matrices; SkinOnGPUWithPoseBuffer skins a vertex stream into a
    // destination buffer with them. UpdateSkinPoseBuffer and UpdateSkinBoneBuffer drop one reference of the
    // skinning data once they have read it.
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) {}
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, SkinningData* data);
    virtual void SkinOnGPUWithPoseBuffer(const GfxVertexStream& source, GfxBuffer* skin, GPUSkinPoseBuffer* pose,
                                         GfxBuffer* destination, uint32_t vertexCount, uint32_t bonesPerVertex,
                                         uint32_t channelFlags, bool lastOfBatch)
    {
    }
    // The compute path: the bone matrices in a compute buffer (see SkinBoneBuffer), one kernel dispatch.
    // Without the skinning compute program nothing is skinned.
    virtual void SkinOnGPU(GfxBuffer* source, GfxBuffer* skin, GfxBuffer* boneBuffer, GfxBuffer* destination,
                           uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelFlags);
    // Waits for the matrices' job, uploads bone count x 64 bytes at offset 0 (SetComputeBufferData).
    virtual void UpdateSkinBoneBuffer(GfxBuffer* boneBuffer, SkinningData* data);

    // Buffers of default vertex attributes for meshes that lack channels a shader reads: kind 0 has 16-byte
    // elements, kind 1 28-byte ones (a normal along -z and the tangent (1, 0, 0) with sign -1). Gives the
    // buffer and the stride to bind it with: 0 where the caps allow zero strides (one element serves every
    // vertex), else the element size, the buffer grown to a power of two of at least vertexCount elements.
    virtual GfxBuffer* GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t* stride);

    // Geometry jobs: jobs that fill mapped buffer ranges on job threads; the device closes the writes once
    // a job is done (EndGeometryJob for one, EndGeometryJobFrame for all of the frame).
    virtual void ScheduleGeometryJobs(GfxGeometryJobFunction function, const GfxGeometryJobRecord* records,
                                      int32_t count);
    virtual void EndGeometryJob(uint32_t jobID);
    virtual void EndGeometryJobFrame();
    // Waits for the fences of pending work that may still write into device resources.
    virtual void SyncPendingJobs();
    bool IsGeometryJobPending(uint32_t jobID) const;
    // Dynamic batching: meshes transformed into one chunk of the dynamic vertex buffer and drawn once.
    // Indices are 16-bit; quads become triangles; strips are joined by degenerate triangles.
    virtual void BeginDynamicBatching(uint32_t channels, uint32_t format, uint32_t stride, const void* vertexDeclaration,
                                      uint64_t vertexCount, uint64_t indexCount, int32_t topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const GfxVertexDataDescription& mesh, uint32_t firstVertex,
                                  uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                  uint32_t channelFlags, uint32_t color);
    virtual void EndDynamicBatching(uint32_t transformType);
    virtual void AddSetPassCall() { ++m_Stats.setPassCalls; }

    // Render surfaces (base algorithms in GfxDeviceRenderTargets.cpp).
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t depth, int32_t dimension,
                                                        uint32_t format, uint32_t flags);
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t depth, int32_t dimension,
                                                        uint32_t format, uint32_t flags);
    virtual void DestroyRenderSurface(RenderSurfaceBase*& surface);
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) {}
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) {}
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int index) const;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const { return m_ActiveTargets.depth; }
    virtual int GetActiveRenderTargetCount() const { return static_cast<int>(m_ActiveTargets.colorCount); }
    virtual int GetActiveRenderTargets(RenderSurfaceBase** colors, RenderSurfaceBase** depth) const;
    virtual int GetCurrentTargetWidth() const;
    virtual int GetCurrentTargetHeight() const;
    virtual bool IsRenderingToBackBuffer() const;
    virtual RenderSurfaceBase* GetBackBufferColorSurface() const { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() const { return m_BackBufferDepth; }
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual uint32_t GetRenderSurfaceRecordSize(bool color) const { return sizeof(RenderSurfaceBase); }
    virtual RenderSurfaceBase* AllocRenderSurface(bool color);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) { return true; }
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) { return true; }
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) {}
    virtual void AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    virtual void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) { m_ActiveTargets = setup; }
    // False when the capability record's largest render texture is narrower than the width, else whether
    // it reaches the height.
    virtual bool IsRenderTargetSizeSupported(int32_t width, int32_t height) const;
    virtual void DiscardContents(RenderSurfaceBase* surface) {}
    virtual void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) {}
    virtual void GenerateMips(RenderSurfaceBase* surface) {}
    // Carries the scalable buffer manager's scale record; no back end reads it.
    virtual void SetActiveRenderTextureHint(uint64_t value) {}

    // Readback of the active target. A target whose creation failed (flag kSurfaceCreationFailed) reads
    // nothing: ReadbackImage answers false, GrabIntoRenderTexture copies nothing.
    virtual bool ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t destinationX, int32_t destinationY);
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y,
                                       int32_t width, int32_t height) {}

    // Textures by id.
    virtual void UploadTexture2D(TextureID texture, int32_t dimension, const void* data, uint32_t size,
                                 uint32_t width, uint32_t height, uint32_t format, uint32_t mipCount,
                                 uint32_t uploadFlags, uint32_t usage)
    {
    }
    virtual void DeleteTexture(TextureID texture) {}
    virtual void UnregisterNativeTexture(TextureID texture) {}
    virtual void UploadTextureSubData2D(TextureID texture, const void* data, uint32_t size, uint32_t mip, int32_t x,
                                        int32_t y, int32_t width, int32_t height, uint32_t format)
    {
    }
    virtual void UploadTexture3D(TextureID texture, const void* data, uint32_t size, uint32_t width, uint32_t height,
                                 uint32_t depth, uint32_t format, uint32_t mipCount, uint32_t uploadFlags)
    {
    }
    virtual void CopyTexture(TextureID source, TextureID destination) {}
    virtual void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination,
                                    int32_t destinationElement, int32_t destinationMip, uint32_t reserved0,
                                    uint32_t reserved1)
    {
    }
    // Cube textures: size bytes of six faces per mip; bit 0 of the upload flags: the data stays valid until
    // the upload ran (passed by address on a client).
    virtual void UploadTextureCube(TextureID texture, const void* data, uint32_t size, uint32_t faceSize,
                                   uint32_t format, uint32_t mipCount, uint32_t usage, uint32_t uploadFlags)
    {
    }
    // Arrays: elementSize bytes per element (per cube face for cube arrays).
    virtual void UploadTexture2DArray(TextureID texture, const void* data, uint64_t elementSize, uint32_t width,
                                      uint32_t height, uint32_t elements, uint32_t format, uint32_t mipCount,
                                      uint32_t uploadFlags)
    {
    }
    virtual void UploadTextureCubeArray(TextureID texture, const void* data, uint64_t faceDataSize,
                                        uint32_t faceSize, uint32_t elements, uint32_t format, uint32_t mipCount,
                                        uint32_t uploadFlags)
    {
    }
    // Sparse textures: creation answers the tile size (1 by 1 where the device has none); a tile upload
    // without data unloads the tile.
    virtual GfxTileSize CreateSparseTexture(TextureID texture, uint32_t width, uint32_t height, uint32_t format,
                                            uint32_t mipCount)
    {
        return GfxTileSize{1, 1};
    }
    virtual void UploadSparseTextureTile(TextureID texture, uint32_t tileX, uint32_t tileY, uint32_t mip,
                                         const void* data, uint32_t size, uint32_t value)
    {
    }

    // Frames, presentation, fences and thread ownership.
    // Moves the declarations made since the last call into the cache's lock-free part (the device client
    // at frame end); nothing is destroyed.
    virtual void MergeVertexDeclarationCache() {}
    virtual bool IsReadyToRenderFrame() { return true; }
    virtual void BeginFrame();
    virtual void EndFrame();
    virtual void PresentFrame() { PresentFrameIndexed(-1); }
    virtual void PresentFrameIndexed(int32_t index);
    virtual void SetDynamicVBOFrameToken(uint32_t token);
    virtual bool IsValidState() { return true; }
    virtual bool HandleInvalidState() { return true; }
    virtual void Flush() {}
    virtual void FinishRendering() {}
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t fence) {}
    // GPU fences: the device fills the fence's native fence, waits on one from a stage, answers whether
    // one passed (yes without a graphics API) and releases one.
    virtual void CreateGPUFence(GPUFence* fence, uint32_t stage) {}
    virtual void WaitOnGPUFence(GPUFence* fence, uint32_t stage) {}
    virtual bool HasGPUFencePassed(void* nativeFence) { return true; }
    virtual void ReleaseGPUFence(void* nativeFence) {}
    // Drops one reference of a fence; the last one releases its native fence through this device.
    void ReleaseGPUFenceReference(GPUFence* fence);
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}
    // Makes a rendering surface's API context current (back ends with several contexts); the base does
    // nothing.
    virtual void SetActiveContext(void* context) {}

    // Immediate mode: vertices written straight into chunks of the dynamic vertex buffer between
    // ImmediateBegin and ImmediateEnd; a triangle strip longer than a chunk continues in the next one.
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int32_t unit, float x, float y, float z);
    virtual void ImmediateBegin(int32_t primitive, int32_t channelMask);
    virtual void ImmediateEnd();

    // Frame statistics and global depth bias.
    // Resetting clears the counters, not the rendering time.
    virtual void ResetFrameStats() { m_Stats = GfxFrameStats(); }
    // Rendering time: the seconds between BeginFrameStats and EndFrameStats, summed.
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveDrawStats() { m_SavedStats = m_Stats; }
    virtual void RestoreDrawStats() { m_Stats = m_SavedStats; }
    virtual void SynchronizeStats() {}
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void GetGlobalDepthBias(float& bias, float& slopeBias) const;

    // Debug labels.
    virtual void SetTextureName(TextureID texture, const char* name) {}

    // Formats that the render-texture formats "Default" and "DefaultHDR" mean.
    virtual int32_t GetDefaultRTFormat() const { return 0; }
    virtual int32_t GetDefaultHDRRTFormat() const { return 2; }

    // Plug-in events.
    // size: bytes of data that a rendering thread receives as a copy; 0 passes the address itself.
    virtual void IssuePluginEventAndData(GfxPluginEventCallback callback, int32_t eventID, void* data, uint64_t size);
    virtual void IssuePluginEvent(GfxPluginEventCallback callback, int32_t eventID);
    // A plug-in's custom blit: its event 6 with the blit record.
    void IssuePluginCustomBlit(GfxPluginEventCallback callback, void* blit, uint64_t size)
    {
        IssuePluginEventAndData(callback, kGfxPluginEventCustomBlit, blit, size);
    }
    // Device events go to the registered plug-ins between BeforePluginRender and AfterPluginRender.
    virtual void InvokePluginDeviceEvent(uint32_t event);

    // Compute.
    virtual uint32_t CreateComputeBufferID();
    virtual void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset) {}
    virtual void GetComputeBufferData(GfxBuffer* buffer, void* destination, uint64_t size, uint64_t offset) {}
    virtual void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) {}
    virtual void SetRandomWriteTargetTexture(uint32_t index, uint32_t target) {}
    virtual void SetRandomWriteTargetBuffer(uint32_t index, uint32_t computeBufferID) {}
    virtual void ClearRandomWriteTargets() {}
    // Copies a buffer's hidden counter into another buffer at a byte offset; false when it cannot.
    virtual bool CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint64_t offset) { return false; }
    // Compute programs of compute shader kernels (null where the device has no compute). The resolve step
    // reflects a built program: it fills the kernel's resource lists (or, when they are resolved already,
    // only their bind points), appends the constant buffers it finds to the variant's list and records the
    // loose uniforms.
    virtual GfxComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size, const char* name)
    {
        return nullptr;
    }
    virtual void DestroyComputeProgram(GfxComputeProgram*& program) { program = nullptr; }
    virtual void ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                                std::vector<ComputeShaderCB>& constantBuffers,
                                                std::vector<ComputeShaderUniform>& uniforms, bool resolved)
    {
    }
    // One device buffer per constant buffer (handles 0 without compute).
    virtual void CreateComputeConstantBuffers(int count, const int32_t* sizes, uint32_t* handles);
    virtual void DestroyComputeConstantBuffers(int count, uint32_t* handles);
    virtual bool SetComputeUniform(GfxComputeProgram* program, const ComputeShaderUniform& uniform,
                                   uint32_t byteCount, const void* data)
    {
        return false;
    }
    virtual void SetComputeProgram(GfxComputeProgram* program) {}
    // Makes every buffer with a bind point of 0 or more available at it, uploading the dirty ones.
    virtual void UpdateComputeConstantBuffers(const ComputeConstantBufferTables& tables) {}
    virtual void UpdateComputeResources(const ComputeResourceTables& tables) {}
    virtual void DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z) {}
    virtual void DispatchComputeProgramIndirect(GfxComputeProgram* program, uint32_t argumentBufferID,
                                                uint32_t offset)
    {
    }
    // Forwarded by the client; no back end reads it.
    virtual void SetComputeStateHint(uint32_t value) {}

    // Draws without vertex buffers.
    virtual void DrawNullGeometry(int32_t topology, uint32_t vertexCount, uint32_t instanceCount) {}
    virtual void DrawNullGeometryIndirect(int32_t topology, uint32_t argumentBuffer, uint32_t offset) {}
    virtual void DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, uint32_t indexCount,
                                         uint32_t instanceCount, uint32_t baseVertex)
    {
    }
    virtual void DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer, uint32_t argumentBuffer,
                                                 uint32_t offset)
    {
    }

    // Stereo targets and VR.
    virtual void SetStereoTargetEye(uint32_t eye) {}
    virtual void ResolveStereoTarget(uint32_t eye) {}
    // Nothing for the current mode; mode 1 applies eye 0's viewport, leaving it restores eye 0's.
    virtual void SetSinglePassStereo(uint32_t mode);
    uint32_t GetSinglePassStereo() const { return m_SinglePassStereo; }
    // Goes to the VR device when one exists (none on this host).
    virtual void IssueVREvent(uint32_t eventCode, uint32_t value) {}

    // Displays, asynchronous upload, owner thread.
    virtual void AsyncResourceUpload(uint32_t mode, uint32_t timeSlice, uint32_t bufferSize) {}
    virtual int GetFrameBufferIndex() const { return 0; }
    // Whether the per-frame dynamic-buffer token is applied after rendering (true) or on the frame
    // loop's no-render path (false).
    virtual bool IsFrameEndInRenderPath() const { return true; }

    // The device's dynamic vertex buffer (made by GetDynamicVBO on first use).
    virtual DynamicVBO* CreateDynamicVBO();

    // Render passes emulated over render-target binding: BeginRenderPassImpl takes the pass and binds
    // subpass 0, NextSubPassImpl binds the next one, EndRenderPassImpl resolves what asks for it.
    virtual void BeginRenderPassImpl(const GfxRenderPassDesc& desc);
    virtual void NextSubPassImpl();
    virtual void EndRenderPassImpl();

    // Engine life cycle (outside the operation table).
    virtual void CleanupBeforeEngineShutdown() {}

    // Texture ids from one process-wide counter (the first is 11; never reused).
    virtual TextureID CreateTextureID();

    // Non-virtual operations.
    // The validating entries: misuse is logged and changes nothing.
    void SetRenderTargets(const GfxRenderTargetSetup& setup);
    void BeginRenderPass(const GfxRenderPassDesc& desc);
    void NextSubPass();
    void EndRenderPass();
    // The dynamic vertex buffer, created on first use; safe to call from several threads.
    DynamicVBO& GetDynamicVBO();
    void DrawBuffersWithIndexBuffer(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                                    const GfxDrawRange* ranges, int32_t rangeCount, const void* vertexDeclaration,
                                    uint32_t channels);
    void LinkBuffer(GfxBuffer& buffer) { m_Buffers.Link(buffer); }
    static void UnlinkBuffer(GfxBuffer& buffer) { GfxBufferList::Unlink(buffer); }
    GfxBufferList& GetBufferList() { return m_Buffers; }
    // Frame statistics restart (after the first scene is active).
    void RestartFrameStats() { m_PresentCount = 0; }

    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    int GetMaxQueuedFrames() const { return m_MaxQueuedFrames; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    uint32_t GetPresentCount() const { return m_PresentCount; }
    uint32_t GetDynamicVBOFrameToken() const { return m_DynamicVBOFrameToken; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    // A number no other device of this process has had (1, 2, ...): caches of a device's objects keyed by
    // it never hand one device's objects to a later device made at the same address.
    uint32_t GetSerial() const { return m_Serial; }
    const GfxFrameStats& GetFrameStats() const { return m_Stats; }
    float GetRenderingTime() const { return m_RenderingTime; }
    // Takes time spent waiting for another thread back out of the rendering time.
    void SubtractRenderingTime(float seconds) { m_RenderingTime -= seconds; }
    bool IsTimingFrameStats() const { return m_StatsActive; }
    // Bit 0: the view changed, bit 1: the projection changed; back ends consume and clear them.
    uint32_t GetMatrixChangeBits() const { return m_MatrixChangeBits; }
    void ClearMatrixChangeBits() { m_MatrixChangeBits = 0; }
    bool IsBuiltinStateDirty() const { return m_BuiltinState.dirty != 0; }
    void ClearBuiltinStateDirty() { m_BuiltinState.dirty = 0; }
    float GetProjectionParamsX() const { return m_BuiltinState.vectors[kBuiltinVectorProjectionParams][0]; }
    bool GetInvertProjection() const { return m_InvertProjection; }
    bool GetBackfaceMode() const { return m_Backface; }
    bool IsInRenderPass() const { return m_CurrentSubPass >= 0; }
    int GetCurrentSubPass() const { return m_CurrentSubPass; }
    const GfxRenderTargetSetup& GetActiveTargets() const { return m_ActiveTargets; }
    int32_t GetImmediatePrimitive() const { return m_ImmediatePrimitive; }
    bool IsImmediatePrimitiveOpen() const { return m_ImmediateWrite != nullptr; }

  protected:
    // How stereo changes reach the viewport: SetViewport here; the client keeps only its copy (the real
    // device applies it when the forwarded stereo call runs).
    virtual void ApplyStereoViewport(const GfxRect& viewport) { SetViewport(viewport); }
    GfxStereoSupport m_Stereo;
    // Destroys the dynamic vertex buffer (device destructors call it while their own operations still run).
    void ReleaseDynamicVBO();
    // Creates both default vertex buffers with one element each (back ends call it when they start), and
    // deletes them (device destructors).
    void CreateDefaultVertexBuffers();
    void ReleaseDefaultVertexBuffers();
    // Counts a draw of `count` indices (or vertices) of a topology, `instances` times, in the statistics.
    void CountDraw(uint32_t count, int32_t topology, uint32_t instances);

    MemLabelId m_Label;
    GfxDeviceRenderer m_Renderer;
    int m_MaxBufferedFrames;
    int m_MaxQueuedFrames;
    bool m_InsideFrame;
    bool m_StateDirty;
    uint32_t m_PresentCount;
    uint32_t m_DynamicVBOFrameToken;

    bool m_InvertProjection;
    bool m_InvertCulling;
    int32_t m_ForceCullMode;
    bool m_SRGBWrite;
    bool m_Wireframe;
    bool m_Backface;
    int32_t m_GlobalStencilRef;
    int32_t m_StereoActiveEye = 3;
    uint32_t m_SinglePassStereo = 0;
    float m_GlobalDepthBias;
    float m_GlobalSlopeDepthBias;

    // Whether clip-space depth runs from -1 to 1 on this device (OpenGL conventions).
    bool m_ClipDepthMinusOneToOne;
    uint32_t m_MatrixChangeBits;
    int32_t m_StereoEyeIndex = 0;
    // Writes the device-convention projection, view, inverse view and view-projection into the built-in
    // matrices and marks the built-in values dirty.
    void PublishBuiltinMatrices();
    GfxDeviceStateRecord m_BuiltinState;
    Matrix4x4f m_DeviceProjectionMatrix;
    Matrix4x4f m_InverseViewMatrix;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_ViewProjectionMatrix;
    mutable Matrix4x4f m_WorldViewMatrix;
    mutable bool m_WorldViewDirty;

    GfxRect m_Viewport;
    GfxRect m_Scissor;
    bool m_ScissorEnabled;

    GfxFrameStats m_Stats;
    GfxFrameStats m_SavedStats;
    bool m_StatsActive;
    double m_StatsStartTime;
    float m_RenderingTime;

    // Immediate mode.
    void ResetImmediateTemplate();
    void ReserveImmediateChunk();
    void DrawImmediateChunk();
    DynamicVBOChunkHandle m_ImmediateChunk;
    GfxImmediateVertex* m_ImmediateWrite;
    uint32_t m_ImmediateCount;
    GfxImmediateVertex m_ImmediateTemplate;
    GfxImmediateVertex m_ImmediateSaved;
    int32_t m_ImmediatePrimitive;
    uint32_t m_ImmediateChannels;

    // Geometry jobs: one slot per job id (low 24 bits), the ids scheduled and not yet ended, and fences
    // SyncPendingJobs waits for.
    struct GeometryJobSlot
    {
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        uint32_t vertexSize = 0;
        uint32_t indexSize = 0;
        JobFence fence;
    };
    void EndGeometryJobSlot(GeometryJobSlot& slot);
    void AddPendingGeometryJob(uint32_t jobID);
    // Removes a pending id; false when it was not pending.
    bool TakePendingGeometryJob(uint32_t jobID);
    std::vector<GeometryJobSlot> m_GeometryJobSlots;
    std::vector<uint32_t> m_PendingGeometryJobs;
    std::vector<JobFence> m_PendingFences;

    GfxBuffer* m_DefaultVertexBuffers[2] = {nullptr, nullptr};
    uint32_t m_DefaultVertexCounts[2] = {0, 0};
    GfxBuffer* CreateDefaultVertexBuffer(int32_t kind, uint32_t elements);

    // The open dynamic batch (valid while its chunk was granted).
    struct DynamicBatch
    {
        bool valid = false;
        bool quads = false;
        uint32_t channels = 0, stride = 0;
        const void* vertexDeclaration = nullptr;
        int32_t topology = 0;
        DynamicVBOChunkHandle chunk;
        uint8_t* vertexWrite = nullptr;
        uint16_t* indexWrite = nullptr;
        uint32_t vertexCapacity = 0, indexCapacity = 0;
        uint32_t vertices = 0, indices = 0, meshes = 0;
        uint64_t startTicks = 0;
    };
    DynamicBatch m_Batch;

    // Render targets and the render pass (current subpass -1 outside a pass), with the load and store
    // actions each subpass resolves to.
    GfxRenderTargetSetup m_ActiveTargets;
    RenderSurfaceBase* m_BackBufferColor;
    RenderSurfaceBase* m_BackBufferDepth;
    GfxRenderPassDesc m_RenderPass;
    int m_CurrentSubPass;
    uint8_t m_SubPassLoad[kGfxMaxSubPasses][kGfxMaxAttachments];
    uint8_t m_SubPassStore[kGfxMaxSubPasses][kGfxMaxAttachments];
    void BindSubPass(int subPass);
    RenderSurfaceBase* CreateRenderSurface(bool color, TextureID texture, int32_t width, int32_t height, int32_t samples,
                                           int32_t depth, int32_t dimension, uint32_t format, uint32_t flags);

  private:
    static uint32_t NextSerial();
    uint32_t m_Serial = NextSerial();
    // Published with release after the object is complete; read with acquire without the lock.
    std::atomic<DynamicVBO*> m_DynamicVBO;
    struct StateCaches;
    StateCaches* m_StateCaches;
    GfxBufferList m_Buffers;
};

// Base of devices that may be driven from a rendering thread.
class GfxThreadableDevice : public GfxDevice
{
  public:
    explicit GfxThreadableDevice(MemLabelId label) : GfxDevice(label) {}
    // Called once on the creating thread with false right after the device exists, and once on the
    // rendering thread with true when that thread starts.
    virtual void OnDeviceCreated(bool onRenderThread) {}
    // Logs that a threadable device binds programs only through SetShadersThreadable.
    void SetShadersMainThread(const GfxShaderStages& stages, const ShaderPropertySheet* local,
                              const ShaderPropertySheet* global) override;
    // Binds the programs of a pass with their program value buffers, written already (null and 0 for a
    // stage without a program).
    virtual void SetShadersThreadable(const GfxShaderStages& stages, const uint8_t* const* valueBuffers,
                                      const uint32_t* valueSizes) {}
};

inline constexpr const char kGfxSetShadersMainThreadOnThreadable[] =
    "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead";
