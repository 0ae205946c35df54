#pragma once
// The OpenGL ES graphics device (also drives desktop OpenGL 3.2-4.5 contexts). The platform layer gives it
// a GL context through GlesContextServices; the back buffer is a framebuffer object of the screen's size
// (a surfaceless context has no default framebuffer), which screenshots read.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesBufferPool.h"
#include "Runtime/GfxDevice/opengles/GlesCompute.h"
#include "Runtime/GfxDevice/opengles/GlesConstantBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesCounterStaging.h"
#include "Runtime/GfxDevice/opengles/GlesSkinning.h"
#include "Runtime/GfxDevice/opengles/GfxDoubleCache.h"
#include "Runtime/GfxDevice/opengles/GlesFormats.h"
#include "Runtime/GfxDevice/opengles/GlesSparseTextures.h"
#include "Runtime/GfxDevice/opengles/GlesStateObjects.h"
#include "Runtime/GfxDevice/opengles/GlesTextureBlitter.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"

class GlslProgramGLES;
class BufferGLES;

// The platform's GL context functions (EGL on this host).
struct GlesContextServices
{
    // Creates a context for the level and makes it current; null with the reason in *error on failure.
    void* (*createContext)(GLContextLevel level, std::string* error) = nullptr;
    // Creates a context sharing the objects of `shareWith` and makes it current; null (reason in *error)
    // on failure or where the platform has no shared contexts (null function).
    void* (*createSharedContext)(void* shareWith, GLContextLevel level, std::string* error) = nullptr;
    // Makes the context current on the calling thread (null: none). False on failure.
    bool (*makeCurrent)(void* context) = nullptr;
    void (*destroyContext)(void* context) = nullptr;
    GlesProcLoader getProcAddress = nullptr;
    // Called at every present with the frame's counters (the shell's present callback); may be null.
    void (*present)(const GfxFrameStats& stats) = nullptr;
    // Size of the back buffer in pixels.
    int backBufferWidth = 0;
    int backBufferHeight = 0;
};

// One vertex channel of a declaration: the stream it is read from, its byte offset in a vertex, the number
// of components and their format. Formats are the engine's vertex component formats (the translation
// tables give their GL type); these are the common ones.
enum GlesVertexInputFormat : uint8_t
{
    kGlesVertexFloat = 0,
    kGlesVertexHalf = 1,
    kGlesVertexUNorm8 = 3,
};
struct GlesVertexChannel
{
    uint8_t stream = 0;
    uint8_t dimension = 0; // 0: channel absent
    uint8_t format = kGlesVertexFloat;
    uint8_t reserved = 0;
    uint32_t offset = 0;
};
class GlesVertexDeclaration : public VertexDeclaration
{
  public:
    GlesVertexChannel channels[8];
};

// The device's declarations, one per channel layout, made from the layout's bytes.
class GlesVertexDeclarationCache : public VertexDeclarationCache
{
  public:
    ~GlesVertexDeclarationCache() override { Clear(); }

  protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// A render surface of the OpenGL ES device: the single-sample texture (colour) or renderbuffer (depth) it
// renders into or resolves to, and with several samples the multisample renderbuffer drawn into.
// Colour surfaces are textures of their dimension: 2D (with flag kGlesSurfaceMipMaps a full mip chain),
// cube, 2D array or volume (`volumeDepth` layers); a set-up renders into one mip level, cube face or layer.
struct GlesRenderSurface : RenderSurfaceBase
{
    GLuint texture;     // colour: the sampled texture; depth: a renderbuffer
    GLuint multisample; // renderbuffer with `samples` samples, 0 for single-sample surfaces
    GLuint framebuffer; // back-buffer records only: the back buffer's framebuffer
    GLenum target;      // colour: the texture's target
    int32_t levels;     // colour: the texture's mip levels
};
// Render surface flag: the colour texture has a full mip chain.
inline constexpr uint32_t kGlesSurfaceMipMaps = 0x2;
// Framebuffers are found by their attachments (colour surfaces, then the depth surface) and the mip level,
// cube face and layer rendered to.
using GlesFramebufferKey = std::pair<std::vector<const RenderSurfaceBase*>, std::array<int32_t, 3>>;

class GfxDeviceGLES : public GfxThreadableDevice
{
  public:
    explicit GfxDeviceGLES(MemLabelId label);
    ~GfxDeviceGLES() override;

    // Creates the context and the back buffer; false (and logged) when the context or the back buffer
    // cannot be made, so the device must not be used.
    bool Init(GLContextLevel level, const GlesContextServices& services);
    GlesApi& GetApi() { return m_Api; }
    const GlesTranslationTables& GetTranslationTables() const { return m_Tables; }
    GLContextLevel GetLevel() const { return m_Level; }
    int GetBackBufferWidth() const { return m_BackBufferWidth; }
    int GetBackBufferHeight() const { return m_BackBufferHeight; }

    // The program later draws use (null: none; draws are then skipped). A program that failed to build
    // never draws: the draw is skipped and the skip logged once per program.
    void SetProgram(GlslProgramGLES* program);
    // Reads the back buffer as RGBA8 with rows top-down. False when there is nothing to read.
    bool CaptureScreenshot(std::vector<uint8_t>& pixels, int& width, int& height);
    uint32_t GetSkippedDrawCount() const { return m_SkippedDraws; }
    // Runs the compute program over groups x × y × z with buffers[i] bound as shader storage buffer i;
    // the writes' barriers stay pending until a draw, dispatch or read needs them. False (logged) without
    // a program or with a buffer count above the context's storage bindings.
    bool DispatchCompute(GlesComputeProgram& program, GfxBuffer* const* buffers, int bufferCount, uint32_t x,
                         uint32_t y, uint32_t z);
    const GlesBarrierTracker& GetBarriers() const { return m_Barriers; }
    // Runs the compute program with the group counts read from a compute buffer at the byte offset (three
    // 32-bit counts, 4-byte aligned, inside the buffer). False, nothing run, for an unknown buffer id, an
    // offset that leaves no room for the counts, or without a program.
    bool DispatchComputeIndirect(GlesComputeProgram& program, uint32_t argumentBufferID, uint64_t offset);
    // A loose uniform of a compute program: `rows` x `columns` x `arraySize` 32-bit values of the type
    // (0 float, 1 int, other unsigned; a float with 2 to 4 columns is a matrix). More data than that is cut
    // (with a warning); less is refused (with an error, nothing set).
    bool SetComputeUniform(GlesComputeProgram& program, GLint location, int type, int rows, int columns,
                           int arraySize, uint32_t byteSize, const void* data);
    // Transform-feedback skinning: `source` holds positions (then normals, then tangents, as `channels`
    // says) at `sourceStride`, `skin` the bone weights and indices; the destination receives the skinned
    // channels interleaved. Runs the queued jobs when `last` is set; false when nothing was queued.
    bool SkinOnGPU(GfxBuffer* source, uint32_t sourceStride, GfxBuffer* skin, const GlesSkinPoseBuffer& pose,
                   GfxBuffer* destination, uint32_t vertexCount, int bonesPerVertex, uint32_t channels,
                   bool last);
    GlesSkinning& GetSkinning() { return m_Skinning; }
    // Draws without vertex buffers: the bound program computes its vertices from their ids.
    void DrawNullGeometry(int32_t topology, uint32_t vertexCount, uint32_t instanceCount) override;
    // Compute shader kernels (GfxDeviceGLESComputeShader.cpp): a kernel's code is its GLSL compute text;
    // reflection turns uniform blocks into constant buffers (block i at binding i), storage blocks and
    // images into out-bindings, samplers into textures (unit in declaration order) and the remaining
    // uniforms into uniform records {name, location, base type, rows, columns, array size}.
    GfxComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size, const char* name) override;
    void DestroyComputeProgram(GfxComputeProgram*& program) override;
    void ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                        std::vector<ComputeShaderCB>& constantBuffers,
                                        std::vector<ComputeShaderUniform>& uniforms, bool resolved) override;
    void CreateComputeConstantBuffers(int count, const int32_t* sizes, uint32_t* handles) override;
    void DestroyComputeConstantBuffers(int count, uint32_t* handles) override;
    bool SetComputeUniform(GfxComputeProgram* program, const ComputeShaderUniform& uniform, uint32_t byteCount,
                           const void* data) override;
    void UpdateComputeConstantBuffers(const ComputeConstantBufferTables& tables) override;
    void UpdateComputeResources(const ComputeResourceTables& tables) override;
    void DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(GfxComputeProgram* program, uint32_t argumentBufferID,
                                        uint32_t offset) override;
    // Compute buffer contents; ranges outside the buffer are refused (logged, nothing copied).
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, uint64_t size, uint64_t offset) override;

    // Compute buffers by id (their descriptor's id, or one the device gave them); null for unknown ids.
    BufferGLES* FindComputeBuffer(uint32_t id) const;
    // Binds a compute buffer as shader storage buffer `binding` and, with a counter binding and byte offset
    // not negative, its hidden counter at that atomic-counter binding (through the counter staging buffer).
    // A writable buffer's writes are made visible to later reads. False for unknown ids.
    bool BindComputeBuffer(uint32_t id, int32_t binding, int32_t counterBinding, int32_t counterOffset,
                           bool markUsed, bool writable);
    // Binds level 0 of the texture (all layers) for reading and writing at the image unit; false for
    // unknown textures and formats that cannot be images (sRGB ones among them).
    bool BindImageTexture(TextureID texture, int32_t unit);
    // The counter of an append or counter buffer; nothing for other buffers.
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    // Copies the source's counter into the destination buffer at the byte offset; false when it cannot.
    bool CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint64_t offset) override;
    GlesCounterStaging* GetCounterStaging() { return m_CounterStaging.get(); }
    // Random-write targets of pixel shaders: up to 8, a texture (bound as image unit i) or a compute buffer
    // (shader storage buffer i, its counter at atomic-counter binding i, byte offset 4 i) at each index,
    // bound by every draw until cleared. An index above 7 is refused with a warning.
    void SetRandomWriteTargetTexture(uint32_t index, uint32_t texture) override;
    void SetRandomWriteTargetBuffer(uint32_t index, uint32_t computeBufferID) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const { return m_RandomWriteHighest >= 0; }
    int GetHighestRandomWriteTarget() const { return m_RandomWriteHighest; }
    // Constant buffers: contents by (id, size), uploaded before a draw when changed; a buffer reaches the
    // program at the binding point given here (the program's uniform block index, -1: unbound).
    void UpdateConstantBuffer(uint64_t bufferID, const void* data, uint64_t size) override;
    void SetConstantBufferBinding(uint32_t bufferID, uint32_t size, int binding);
    GlesConstantBufferSet& GetConstantBuffers() { return m_ConstantBuffers; }
    // The pool every vertex, index, compute and uniform buffer of the device takes its GL storage from
    // (null before Init).
    GlesBufferPool* GetBufferPool() { return m_BufferPool.get(); }
    // The instancing array size later draws select program variants for (0: the program's first variant).
    void SetInstancingArraySize(int size) { m_InstancingArraySize = size; }
    // The texture's record, null when the id has none.
    const GlesTextureRecord* GetTextureRecord(TextureID texture) const;
    // Sampling state of an existing texture; false when the id has no texture.
    bool SetTextureSampling(TextureID texture, const GlesSamplingState& state);
    // Samples the texture unit through the sampler object of the state (made on first use, kept for the
    // device's life), overriding the texture's own parameters; null, or a state no sampler object
    // describes, leaves the texture's own. False where the context has no sampler objects.
    bool SetTextureSampler(int unit, const GlesSamplingState* state);

    int GetDeviceLevel() const override { return static_cast<int>(m_Level); }
    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) override;
    void SetViewport(const GfxRect& rect) override;
    void SetScissorRect(const GfxRect& rect) override;
    void DisableScissor() override;
    // State objects: one per distinct descriptor for the device's life, compared by pointer; a change
    // sends only what differs from the current object. A blend state whose target 0 writes nothing runs
    // as the device's colour-writes-off state.
    const GfxBlendState* CreateBlendState(const GfxBlendDesc& desc) override;
    const GfxDepthState* CreateDepthState(const GfxDepthDesc& desc) override;
    const GfxStencilState* CreateStencilState(const GfxStencilDesc& desc) override;
    const GfxRasterState* CreateRasterState(const GfxRasterDesc& desc) override;
    void SetBlendState(const GfxBlendState* state) override;
    void SetDepthState(const GfxDepthState* state) override;
    // Null re-applies the last requested raster state (after the global bias or forced cull mode changed).
    // The global depth bias is added to the state's (the sum truncated), a forced cull mode replaces its own.
    void SetRasterState(const GfxRasterState* state) override;
    void SetStencilState(const GfxStencilState* state, int32_t reference) override;
    void SetForceCullMode(int32_t mode) override;
    // Front faces are clockwise when the backface mode and the invert-culling flag agree.
    void SetBackfaceMode(bool backface) override;
    void SetInvertCulling(uint32_t invert) override;
    void SetWireframe(uint32_t enable) override {}
    bool GetWireframe() const override { return false; }
    const GlesBlendState* GetCurrentBlendState() const { return m_CurrentBlend; }
    const GlesRasterState* GetCurrentRasterState() const { return m_CurrentRaster; }
    bool IsShaderActive(int32_t stage) const override { return m_Program != nullptr; }
    // Programs of passes: the vertex stage's program (a linked GLSL program, GpuProgramGLES) draws; its value
    // buffer's loose values go to the program's uniform cache, its textures to their units. The other stages
    // name the same text and are not bound separately.
    void SetShadersThreadable(const GfxShaderStages& stages, const uint8_t* const* valueBuffers,
                              const uint32_t* valueSizes) override;
    // A per-draw property sheet over the bound pass (GfxDeviceGLESProperties.cpp): the uniforms and textures
    // the sheet holds replace the pass's in its program until the next pass; what the sheet lacks keeps the
    // pass's value, also after an earlier sheet of the same pass replaced it.
    void SetShaderProperties(const ShaderPropertySheet& sheet) override;
    // A released program that is bound is unbound first.
    void ReleaseGpuProgram(GpuProgram* program) override;
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) override;
    // 2D (dimension 2) and cube (4) textures: the mip chain's levels back to back (cube: the six faces of
    // each level), every level's bytes checked against `size` before anything is read.
    void UploadTexture2D(TextureID texture, int32_t dimension, const void* data, uint32_t size,
                         uint32_t width, uint32_t height, uint32_t format, uint32_t mipCount,
                         uint32_t uploadFlags, uint32_t usage) override;
    // 3D textures of uncompressed formats (OpenGL ES 3 and desktop levels): the mip chain's levels back to
    // back, each level's depth slices in order, the chain's size checked against `size` before any read.
    void UploadTexture3D(TextureID texture, const void* data, uint32_t size, uint32_t width, uint32_t height,
                         uint32_t depth, uint32_t format, uint32_t mipCount, uint32_t uploadFlags) override;
    // 2D array textures the same way: `layers` slices per level (the layer count does not shrink with mips).
    void UploadTextureArray(TextureID texture, const void* data, uint32_t size, uint32_t width,
                            uint32_t height, uint32_t layers, uint32_t format, uint32_t mipCount);
    void DeleteTexture(TextureID texture) override;
    // Sparse 2D textures where GL has them: the size must be a multiple of the format's page size (else
    // logged, tile 1 x 1 and no sparse texture); the levels below the page size (the mip tail) are resident
    // at once. A tile upload checks the tile against the level and the data against the tile's bytes.
    GfxTileSize CreateSparseTexture(TextureID texture, uint32_t width, uint32_t height, uint32_t format,
                                    uint32_t mipCount) override;
    // `value` is not used by this device.
    void UploadSparseTextureTile(TextureID texture, uint32_t tileX, uint32_t tileY, uint32_t mip,
                                 const void* data, uint32_t size, uint32_t value) override;
    const GlesSparseTexture* GetSparseTexture(TextureID texture) const
    {
        return m_SparseTextures.Find(texture);
    }
    // Copies every level of the source into a destination of the same target, size, format and levels
    // (logged and skipped otherwise): GL's image copy where the context has it, else through a read
    // framebuffer (2D textures of renderable formats).
    void CopyTexture(TextureID source, TextureID destination) override;
    // A GL texture made outside the device, sampled through the id; its target is the default target of
    // the dimension (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array). False for an unknown dimension or name 0.
    bool RegisterNativeTexture(TextureID texture, GLuint name, int dimension);
    // Forgets the id's record; a native texture's GL object stays.
    void UnregisterNativeTexture(TextureID texture) override;
    // The texture's debug label.
    void SetTextureName(TextureID texture, const char* name) override;

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    // A GlesVertexDeclaration of the layout (any thread).
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        return m_Declarations.GetVertexDeclaration(layout);
    }
    // vertexDeclaration is a GlesVertexDeclaration.
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const GfxVertexStream* streams,
                     int32_t streamCount, const GfxDrawRange* ranges, int32_t rangeCount,
                     const void* vertexDeclaration, uint32_t channels) override;

    // Reads RGBA8 pixels of the bound target (rows bottom-up, as GL counts them) into the image at the
    // destination position; false when the rectangle does not fit the image.
    bool ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t destinationX, int32_t destinationY) override;

    // Render surfaces (colour surfaces of a texture id are sampled through that id), their framebuffers
    // (one per distinct set of attachments, made on first use) and multisample resolves.
    uint32_t GetRenderSurfaceRecordSize(bool color) const override { return sizeof(GlesRenderSurface); }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    // Leaving a set-up discards the contents of its attachments whose store action is "don't care".
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;
    // The surface's contents are not needed any more: GL may drop them (where it can invalidate
    // framebuffer attachments; nothing otherwise).
    void DiscardContents(RenderSurfaceBase* surface) override;
    // Copies the texture over the whole viewport of the bound target (texture coordinates 0 to 1 across
    // it), without blending, depth or stencil tests or culling. Opacity 0 writes alpha 1, opacity 1 the
    // texture's alpha; with `srgb` linear colour is written as sRGB. False (nothing drawn) for an unknown
    // texture or a blit program GL did not build.
    bool BlitTexture(TextureID texture, int opacity, bool srgb);
    // Copies the source rectangle of a texture of sourceWidth x sourceHeight into the destination
    // rectangle; viewport and scissor are as before afterwards.
    bool BlitTextureRect(TextureID texture, int opacity, bool srgb, int sourceWidth, int sourceHeight,
                         const GfxRect& source, const GfxRect& destination);
    // Render surfaces over GL objects the platform layer owns (its screen buffer, offscreen target,
    // multisampled and depth renderbuffers): made, or re-made in place when `existing` is given, marked as
    // back-buffer surfaces; the device never deletes their GL objects. A colour surface is over a texture or
    // a renderbuffer; a dummy surface has no storage at all.
    RenderSurfaceBase* RecreatePlatformColorSurface(RenderSurfaceBase* existing, GLuint texture,
                                                    GLuint renderbuffer, GLenum internalFormat, int width,
                                                    int height, int samples);
    RenderSurfaceBase* RecreatePlatformDepthSurface(RenderSurfaceBase* existing, GLuint renderbuffer,
                                                    GLenum internalFormat, int width, int height,
                                                    int samples);
    RenderSurfaceBase* RecreateDummySurface(RenderSurfaceBase* existing, bool color, int width, int height);
    // The platform's framebuffer that holds this colour and depth pair: binding the pair binds it.
    void RegisterPlatformFramebuffer(GLuint framebuffer, RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // Frees a platform surface's record (a bound one leaves the device's own back buffer bound).
    void DestroyPlatformSurface(RenderSurfaceBase*& surface);
    // Copies the source surface's colour into the destination's framebuffer, scaled to its size (linear
    // filtering when scaled). False where GL cannot blit or either side has no framebuffer.
    bool BlitSurface(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // Rebuilds the mip chain of a colour surface with mips from its level 0.
    void GenerateMips(RenderSurfaceBase* surface) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    // Copies a rectangle of the bound target into the colour surface's texture (at its origin, clipped to
    // the surface); the depth surface is not copied.
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;
    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }
    // How many times attachments' contents were discarded (glInvalidateFramebuffer) so far.
    uint32_t GetInvalidateCallCount() const { return m_InvalidateCalls; }

    void BeginFrame() override;
    // Ends the frame: the back buffer's depth and stencil are discarded when it is the bound target (no
    // later frame reads them), and the buffer pool learns which frames the GPU finished.
    void EndFrame() override;
    void PresentFrameIndexed(int32_t index) override;
    void Flush() override { m_Api.Submit(0); }
    void FinishRendering() override { m_Api.Submit(1); }
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    // Contexts. A further context shares the main one's textures, buffers, renderbuffers and programs;
    // framebuffers and vertex arrays belong to one context, so each context keeps its own (its own back
    // buffer framebuffer over the shared back-buffer renderbuffers among them), and the device never binds
    // one made in another context. Made by the device, destroyed with it; the main context stays current.
    // Null (reason in *error) where the platform cannot share contexts.
    void* CreateSharedContext(std::string* error);
    // Makes the context current and the device's GL state follow it (cached state forgotten and reset,
    // framebuffers of surfaces destroyed meanwhile deleted). kGlesMainContext (or null) is the main
    // context. An unknown context that cannot be made current is logged and changes nothing.
    void SetActiveContext(void* context) override;
    void* GetActiveContext() const { return m_CurrentContext; }
    static inline void* const kGlesMainContext = reinterpret_cast<void*>(1);

  private:
    // What a context that is not current keeps of its own GL objects.
    struct ContextObjects
    {
        std::map<GlesFramebufferKey, GLuint> framebuffers;
        // Framebuffers of destroyed surfaces, deleted when the context is current again.
        std::vector<GLuint> orphanedFramebuffers;
        GLuint vertexArray = 0;
        GLuint backBufferFramebuffer = 0;
    };
    void SwitchContextObjects(void* context);
    bool Blit(TextureID texture, int opacity, bool srgb, const float uvOffsetAndScale[4]);
    // Binds the random-write targets for a draw; answers whether there were any.
    bool ApplyRandomWriteTargets();
    // The built-in per-draw matrices the program reads, sent when they changed for its current variant.
    void UploadBuiltinMatrices(GlslProgramGLES& program);
    // Keeps the bound pass's program and value buffer, which per-draw sheets are applied over.
    void KeepPassValues(GpuProgram* program, const uint8_t* values, uint32_t size);
    void DeleteContextObjects();
    // Storage of every mip level of a colour surface's bound texture.
    void AllocateSurfaceTexture(const GlesFormatDesc& desc, const GlesRenderSurface& surface, int32_t layers);
    void UploadLayeredTexture(GLenum target, TextureID texture, const void* data, uint32_t size,
                              uint32_t width, uint32_t height, uint32_t depth, uint32_t format,
                              uint32_t mipCount);
    // Makes the neutral states current and puts GL in the state they describe.
    void ResetStateObjects();
    void ApplyFrontFace();
    bool CreateBackBuffer();
    // A framebuffer of the current context over the back-buffer renderbuffers; false when incomplete.
    bool AttachBackBuffer(GLuint framebuffer);
    void BindBackBuffer();
    void BindActiveTargets();
    // The framebuffer the active set-up renders into (the device's back buffer for none).
    GLuint ActiveTargetsFramebuffer();
    GLuint FramebufferFor(const GfxRenderTargetSetup& setup);
    // Attaches the colour surface's texture at the set-up's mip level (the last one when beyond the chain;
    // 0 where rendering to other levels is not supported), cube face (below 0 +X, above 5 -Z) and layer
    // (-1: every layer where GL attaches layered textures, else 0; beyond the last: the last).
    void AttachColorTexture(GLenum attachment, const GlesRenderSurface& surface,
                            const GfxRenderTargetSetup& setup);
    // Invalidates the flagged colour attachments (bit i: colour i) and, with `depth`, depth and stencil of
    // the set-up's framebuffer, which must be bound.
    void InvalidateAttachments(const GfxRenderTargetSetup& setup, uint32_t colorMask, bool depth);
    // Binds the channels of the program's mask from the declaration and the streams; a channel on the stream
    // one past the last reads the default vertex buffer (when the draw has vertices).
    void ApplyVertexInput(const GfxVertexStream* streams, int32_t streamCount,
                          const GlesVertexDeclaration& declaration, uint32_t channelMask, int32_t baseVertex,
                          uint32_t defaultVertexCount);

    GlesApi m_Api;
    std::unique_ptr<GlesBufferPool> m_BufferPool;
    std::unique_ptr<GlesCounterStaging> m_CounterStaging;
    std::map<uint32_t, BufferGLES*> m_ComputeBuffers;
    // Compute constant buffers by handle (GL buffer names).
    std::map<uint32_t, GLuint> m_ComputeConstantBuffers;
    uint32_t m_ComputeConstantBufferCounter = 0;
    static constexpr int kRandomWriteTargets = 8;
    TextureID m_RandomWriteTextures[kRandomWriteTargets] = {};
    uint32_t m_RandomWriteBuffers[kRandomWriteTargets] = {};
    int m_RandomWriteHighest = -1;
    GlesStateObjectSets m_States;
    GlesConstantBufferSet m_ConstantBuffers;
    GlesBarrierTracker m_Barriers;
    GlesSkinning m_Skinning{m_Api};
    GlesTextureBlitter m_Blitter{m_Api};
    // The blitter's states: no depth or stencil test, no blending, no culling (made on first blit).
    const GfxBlendState* m_BlitBlend = nullptr;
    const GfxDepthState* m_BlitDepth = nullptr;
    const GfxStencilState* m_BlitStencil = nullptr;
    const GfxRasterState* m_BlitRaster = nullptr;
    GLuint m_Samplers[kGlesSamplerKeyCount] = {};
    const GlesBlendState* m_CurrentBlend = nullptr;
    const GlesBlendState* m_NoColorWrites = nullptr;
    const GlesDepthState* m_CurrentDepth = nullptr;
    const GlesDepthState* m_DefaultDepth = nullptr;
    const GlesStencilState* m_CurrentStencil = nullptr;
    int32_t m_CurrentStencilRef = -1;
    const GlesRasterState* m_CurrentRaster = nullptr;
    const GlesRasterState* m_RequestedRaster = nullptr;
    GlesTranslationTables m_Tables;
    GlesVertexDeclarationCache m_Declarations;
    TextureIdMap m_TextureIds;
    std::set<GlesTextureRecord*> m_TextureRecords;
    GlesSparseTextures m_SparseTextures;
    // Framebuffers by their attachments (colour surfaces, then the depth surface).
    std::map<GlesFramebufferKey, GLuint> m_Framebuffers;
    GlesContextServices m_Services;
    GLContextLevel m_Level = kGLLevelUnknown;
    void* m_Context = nullptr;
    void* m_CurrentContext = nullptr;
    std::map<void*, ContextObjects> m_OtherContexts;
    std::vector<void*> m_SharedContexts;
    GLuint m_BackBufferFramebuffer = 0;
    GLuint m_BackBufferColorBuffer = 0;
    GLuint m_BackBufferDepthBuffer = 0;
    GLuint m_DefaultVertexArray = 0;
    bool m_BackBufferPackedDepth = false;
    int m_BackBufferWidth = 0;
    int m_BackBufferHeight = 0;
    GlslProgramGLES* m_Program = nullptr;
    // The last pass's GLSL program (null: none) and its value buffer; whether a sheet replaced any value.
    GpuProgram* m_PassProgram = nullptr;
    std::vector<uint8_t> m_PassValues;
    bool m_PassValuesReplaced = false;
    std::vector<GfxTextureBinding> m_BoundTextures;
    bool m_LoggedDrawWithoutProgram = false;
    uint32_t m_SkippedDraws = 0;
    uint32_t m_InvalidateCalls = 0;
    int m_InstancingArraySize = 0;
    // Vertex attributes set to read one element for all vertices (default-stream channels).
    uint32_t m_DivisorAttributes = 0;
    // What ApplyVertexInput set up last, and the API's vertex-input epoch then: a draw with the same input
    // (the usual case for consecutive objects of one mesh) leaves the attribute arrays as they are.
    struct AppliedVertexInput
    {
        static constexpr int kMaxStreams = 4;
        uint64_t epoch = ~uint64_t(0);
        GlesVertexChannel channels[8] = {};
        uint32_t channelMask = 0;
        int32_t baseVertex = 0;
        uint32_t defaultVertexCount = 0;
        int32_t streamCount = -1;
        GLuint names[kMaxStreams] = {};
        uint32_t strides[kMaxStreams] = {};
    };
    AppliedVertexInput m_AppliedVertexInput;
};

// Builds the device for a renderer kind at a level; null (logged) when it cannot start.
GfxDevice* CreateGfxDeviceGLES(GLContextLevel level, const GlesContextServices& services);
// The level a renderer kind asks for: 8 ES 2.0, 11 ES 3.x (then the shell's API: 2 ES 2.0, 3 ES 3.0, 4
// ES 3.1, 5 ES 3.1 with the extension pack, else the extension-pack level), 17 OpenGL 4.5, else unknown.
GLContextLevel GetGLContextLevelForRenderer(GfxDeviceRenderer renderer, int selectedAPI);
