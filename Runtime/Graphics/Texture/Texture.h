#pragma once
// The abstract base of every texture class: the device texture id and its life cycle, the sampler
// settings and their application, the stored base fields ("m_ForcedFallbackFormat",
// "m_DownscaleFallback") and the stream-data record of textures whose pixels live in a resource file,
// and the global texture state (anisotropy policy, master texture limit, the id-to-texture registry).
//
// The device id comes from the current device at construction; a texture made while no device exists
// gets its id on first upload. Main thread only, except where a function says otherwise.
#include <cstdint>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Serialize/StreamedResource.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class TextureData;
struct AsyncUploadRequest;

enum AnisotropicFilteringMode : int32_t
{
    kAnisoDisable = 0,
    kAnisoEnable = 1,
    kAnisoForceEnable = 2,
};

// The stored-form meta flag of the texture classes' size fields.
inline constexpr uint32_t kTextureSizeFieldFlags = 16;

// The awake mode bit that leaves uploads to a later step.
inline constexpr int kAwakeFromLoadSkipUpload = 0x20;

class Texture : public NamedObject
{
    VELMO_DECLARE_OBJECT(Texture, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    bool ExcludedFromReferenceScan() const override { return true; }
    void CleanupBeforeDelete() override;
    void CheckConsistency() override;
    void Reset() override;
    void SetName(const char* name) override;

    // Sends the sampler settings to the device.
    virtual void ApplySettings();
    virtual TextureID GetTextureID() const { return m_TexID; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual void GetTexelSize(float& x, float& y) const
    {
        x = m_TexelSizeX;
        y = m_TexelSizeY;
    }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int CountMipmaps() const { return m_MipCount; }
    virtual int GetSamplerExtra() const { return 2; }
    virtual bool IsNonPowerOfTwoAllowed() const { return false; }
    virtual bool CanReload() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetDataDepth() const { return 1; }
    virtual int GetDimension() const = 0;
    // Completes the upload of a texture whose pixels live in a resource file; false when the texture
    // is not streamed (the caller then uploads its CPU copy). Base: not streamed.
    virtual bool FinishStreamedUpload() { return false; }
    virtual bool IsReadable() const { return true; }
    virtual void UnloadFromGfxDevice(bool forced) = 0;
    virtual void UploadToGfxDevice() = 0;

    // Sampler settings; every setter compares first and applies only on change.
    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettingsForWrite() { return m_TextureSettings; }
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetWrapMode(int mode);
    void SetWrapModeU(int mode);
    void SetWrapModeV(int mode);
    void SetWrapModeW(int mode);
    int GetUsageMode() const { return m_LightmapFormat; }
    void SetUsageMode(int mode) { m_LightmapFormat = mode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    void SetStoredColorSpace(int colorSpace);
    void SetStoredColorSpaceNoDirtyNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    // m_ColorSpace while the player renders in linear space, else 0.
    int GetActiveTextureColorSpace() const;

    int GetForcedFallbackFormat() const { return m_ForcedFallbackFormat; }
    bool GetDownscaleFallback() const { return m_DownscaleFallback; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    StreamingInfo& GetStreamDataForWrite() { return m_StreamData; }

    // True when the object is persistent and its file is known.
    bool IsStoredOnDisk() const;
    // For textures without a CPU copy: reloads the object from its file, keeping the sampler settings.
    // False (nothing done) when data is present or the texture is readable.
    bool ReloadFromDiskKeepingSettings(const TextureData* data, bool readable);

    // Globals.
    static void SetAnisotropicFiltering(int mode, bool force = false);
    static int GetAnisotropicFiltering();
    static void SetGlobalAnisotropicFilteringLimits(int minimum, int maximum);
    static void SetMasterTextureLimit(int limit, bool reload = true);
    static int GetMasterTextureLimit();
    static void ReloadAll(bool unload, bool upload, bool forced);
    static Texture* FindTextureByID(TextureID id);
    // Inserts (id, texture) unless the id is registered already.
    static void RegisterTextureID(TextureID id, Texture* texture);
    static void UnregisterTextureID(TextureID id);
    // Installs the upload pump in the preload manager's integration step; CleanupClass removes it.
    static void InitializeClass();
    static void CleanupClass();

  protected:
    // Creates the device id if the texture has none yet (made while no device existed).
    TextureID EnsureTextureID();
    // Loading thread, after a read: queues the upload of the pixels in m_StreamData with the asynchronous
    // upload manager. Nothing is queued (and false answered, with a message) when the stored byte count
    // is not imageSize x imageCount.
    bool QueueStreamedUpload(int dimension, uint64_t imageSize, int imageCount, uint64_t sliceSize, int width,
                             int height, int depth, int format);
    // Main thread: pumps the manager until the queued upload is done. False when nothing was queued (the
    // missing data is reported).
    bool CompleteStreamedUpload();
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    TextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    TextureData* m_TexData = nullptr;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_ForcedFallbackFormat = 4;
    bool m_DownscaleFallback = false;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
    // The queued streamed upload and the generation after which it is done.
    AsyncUploadRequest* m_UploadRequest = nullptr;
    int32_t m_UploadGeneration = 0;
};

// True when the device may sample non-power-of-two sizes with (or without) mips.
bool IsNonPowerOfTwoAllowedFor(bool hasMips);
bool IsPowerOfTwoSize(int value);
int NextPowerOfTwoSize(int value);
