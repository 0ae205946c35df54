#pragma once
// The engine's two-dimensional texture: its pixels in a shared, copy-on-write TextureData, its stored
// layout (checked against the level-size rules before anything is allocated), storage creation for
// scripts (InitTexture) and the upload of the CPU copy to the device, after which a texture that is not
// readable lets its CPU copy go.
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"

class TextureData;
struct ColorRGBA32;
struct ColorRGBAf;

enum TextureCreationFlags : int32_t
{
    kTexCreateMipmap = 1 << 0,
    kTexCreateDontInitializePixels = 1 << 2,
    kTexCreateKeepDeviceTexture = 1 << 3,
    kTexCreateNativeTexture = 1 << 4,
};

class Texture2D : public Texture
{
    VELMO_DECLARE_OBJECT(Texture2D, Texture)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Loading thread: queues the upload of streamed pixels.
    void AfterDataRead() override;
    void Reset() override;

    void ApplySettings() override;
    TextureID GetTextureID() const override { return m_UnscaledTextureInUse ? m_UnscaledTexID : m_TexID; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    void GetTexelSize(float& x, float& y) const override;
    bool IsNonPowerOfTwoAllowed() const override;
    bool CanReload() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return m_TextureDimension; }
    bool FinishStreamedUpload() override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forced) override;
    void UploadToGfxDevice() override;

    // Uploads the CPU copy; a texture that is not readable lets it go afterwards.
    virtual void UploadTexture();
    int GetStoredTextureFormat() const { return m_TextureFormat; }
    // Creates (or re-creates) the storage; false for bad parameters, the texture then unchanged.
    virtual bool InitTexture(int width, int height, int format, int flags, int imageCount, int mipCount,
                             intptr_t nativeTexture, int dimension);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    // The store's format, else the stored one, else ARGB32.
    int GetTextureFormat() const;
    int GetMipmapCount() const;
    int GetImageCount() const { return m_ImageCount; }
    bool IsUploaded() const { return m_IsUploaded; }
    TextureData* GetTextureData() { return m_TexData; }
    const TextureData* GetTextureData() const { return m_TexData; }
    // Makes the store private before a write.
    void UnshareTextureData();
    // Gives up the CPU copy (the pixels stay on the device).
    void ReleaseTextureData();
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // Shares another texture's store (copy on write), for copies of textures.
    void ShareTextureData(TextureData* data);

    // Pixel access of the CPU copy (Texture2DPixels.cpp). Problems are logged; getters answer white or
    // false.
    bool CheckPixelAccess();
    ColorRGBAf GetPixel(int image, int x, int y);
    ColorRGBAf GetPixelBilinear(int image, float u, float v);
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* output, int image);
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip,
                   int image);
    // The whole level as RGBA32; compressed levels are decoded (a level the decoders refuse answers false).
    bool GetPixels32(int mip, ColorRGBA32* output, int capacity);
    void SetPixels32(int mip, const ColorRGBA32* colors, int count);
    void SetPixels32Block(int x, int y, int width, int height, int mip, const ColorRGBA32* colors);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    bool Resize(int width, int height, int format, bool hasMips);
    bool LoadRawTextureData(const uint8_t* bytes, size_t length);

  protected:
    // The device size of one side: rounded up to the format's block edge, then to a power of two where
    // the device needs one.
    static int GetGLSize(int size, bool hasMips, int format);
    // Deletes the device textures of both ids.
    void UnloadSteps();
    MemLabelId GetTextureDataLabel() const;

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = -1;
    int32_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    int32_t m_InitFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_IsUploaded = false;
    bool m_UnscaledTextureInUse = false;
    bool m_IsReadable = true;
    bool m_ReadabilityRemoved = false;
    TextureID m_UnscaledTexID = 0;
};
