#pragma once
// The texture the GPU renders into: a descriptor (size, samples, formats, dimension, flags) and up to
// three device surfaces (colour, single-sample resolve, depth), created lazily by Create and destroyed by
// Release. While the surfaces exist the texture is created and the descriptor setters refuse changes.
// Only the descriptor and the sampler settings are stored; the pixels never are.
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Graphics/Texture/Texture.h"

struct RenderSurfaceBase;
struct GfxRenderTargetSetup;

// Stored sizes above this are clamped on read (no device renders larger).
inline constexpr int kTextureMaxRenderSize = 16384;

enum RenderTextureFlags : uint32_t
{
    kRTFlagMipMap = 0x1,
    kRTFlagGenerateMips = 0x2,
    kRTFlagSRGB = 0x4,
    kRTFlagEyeTexture = 0x8,
    kRTFlagRandomWrite = 0x10,
    kRTFlagScriptCreated = 0x20,
    kRTFlagDepthSurfaceOption = 0x40,
    kRTFlagFlipOnTopOrigin = 0x80,
    kRTFlagNoResolvedSurface = 0x100,
    kRTFlagKeepMSDepthTexture = 0x200,
    kRTFlagDynamicScale = 0x400,
    kRTFlagSampleDepth = 0x800,
};

struct RenderTextureDescriptor
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t msaaSamples = 1;
    int32_t volumeDepth = 1;
    int32_t bindMS = 0;
    int32_t colorFormat = 0;
    int32_t depthFormat = 2;
    int32_t dimension = 2;
    int32_t shadowSamplingMode = 2;
    int32_t vrUsage = 0;
    uint32_t flags = kRTFlagGenerateMips | kRTFlagFlipOnTopOrigin;
    int32_t memorylessMode = 0;
    bool operator==(const RenderTextureDescriptor&) const = default;
};
static_assert(sizeof(RenderTextureDescriptor) == 48, "twelve 32-bit fields");

class RenderTexture : public Texture
{
    VELMO_DECLARE_OBJECT(RenderTexture, Texture)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void ApplySettings() override;
    int GetSamplerExtra() const override { return m_Desc.shadowSamplingMode; }
    int GetDataWidth() const override { return m_Desc.width; }
    int GetDataHeight() const override { return m_Desc.height; }
    int GetDataDepth() const override;
    int GetDimension() const override { return m_Desc.dimension; }
    void UnloadFromGfxDevice(bool forced) override {}
    void UploadToGfxDevice() override {}

    // Descriptor setters: refused (with a message) on a created texture.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetVolumeDepth(int depth);
    void SetBindMS(bool bind);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetDimension(int dimension);
    void SetMipMap(bool mipmap);
    void SetAutoGenerateMips(bool generate);
    void SetSRGBReadWrite(bool srgb);
    void SetEnableRandomWrite(bool randomWrite);
    void SetUseDynamicScale(bool dynamicScale);
    void SetMemorylessMode(int mode);
    void SetShadowSamplingMode(int mode);
    void SetDescriptor(const RenderTextureDescriptor& desc);
    // SetDescriptor, then marks the texture script-created.
    void SetRenderTextureDescriptor(const RenderTextureDescriptor& desc);
    const RenderTextureDescriptor& GetDescriptor() const { return m_Desc; }

    // Creates the surfaces; true when the texture is created afterwards.
    bool Create();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    void Release();
    void DiscardContents(bool color, bool depth);
    bool GenerateMips();
    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolvedColorSurface() const { return m_ResolvedColorSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    uint64_t GetAccountedMemorySize() const { return m_AccountedMemorySize; }

    // Resolves the multisampled colour surface into the resolve surface.
    void ResolveAntiAliasedSurface();
    // Copies a rectangle of the active target into this texture (created first if needed).
    void GrabPixels(int x, int y, int width, int height);
    bool IsProjectionFlipped() const;

    // The active target (RenderTargetActivation.cpp). A null texture, or one that cannot be created,
    // selects the back buffer. Activation flags: 0x1 keep the viewport, 0x2 resolve multisampled textures
    // even when they stay bound, 0x4 / 0x8 colour / depth contents not loaded, 0x10 passed to the device,
    // 0x20 do not resolve the textures being unbound.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0,
                          uint32_t flags = 0);
    static bool SetActiveTargets(int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                 RenderTexture* owner, int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
    // Activates a prepared setup (its actions as given): resolves what stops being a target, binds, sets
    // the viewport and the projection flip. owner: the texture of colour target 0 (null for the screen).
    static bool ActivateSetup(const GfxRenderTargetSetup& setup, RenderTexture* owner, uint32_t flags);
    // The render texture that owns the device's active colour surface (or, without one, depth surface).
    static RenderTexture* GetActive(int index = 0);
    static RenderTexture* CreateIfNeeded(RenderTexture* texture);
    static RenderTexture* FindBySurface(const RenderSurfaceBase* surface);
    // Releases every loaded render texture (the device layer releasing all graphics resources).
    static void ReleaseAll();
    static uint64_t ComputeMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                      int dimension, bool mipmapped);

  private:
    bool RefuseWhenCreated(const char* message);
    void UpdateTexelSizeAndMipCount(bool mipmapped);
    void DestroySurfaces();
    void SetFlag(uint32_t flag, bool value) { m_Desc.flags = value ? (m_Desc.flags | flag) : (m_Desc.flags & ~flag); }
    bool HasFlag(uint32_t flag) const { return (m_Desc.flags & flag) != 0; }

    RenderTextureDescriptor m_Desc;
    TextureID m_SecondaryTexID = 0;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolvedColorSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    uint64_t m_AccountedMemorySize = 0;
};

// The device format of a render-texture format (sRGB variant when asked and one exists); none for
// values outside 0 to 27.
GraphicsFormat GetGraphicsFormatForRenderTextureFormat(int format, bool srgb);
