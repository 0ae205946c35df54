#pragma once
// What the volume texture and the two-dimensional array texture share: width, height, depth and format,
// one CPU copy of all their pixels, the device texture's life cycle (created on upload, deleted on unload
// unless a script made the texture unreloadable), and the point-filter fallback of half and float formats.
// Not an engine class of its own: each subclass names Texture as its base.
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Serialize/TransferFunctions.h"

class VolumeTextureBase : public Texture
{
  public:
    VolumeTextureBase(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~VolumeTextureBase() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ApplySettings() override;
    bool CanReload() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDataDepth() const override { return m_Depth; }
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forced) override;
    void UploadToGfxDevice() override;

    // Uploads the CPU copy (the subclass's device call).
    virtual void UploadTexture() = 0;
    // Bytes of all pixels as the sizes, format and mip count say.
    virtual uint64_t GetExpectedDataSize() const = 0;
    // Loading thread: queues the upload of streamed pixels (the subclass's sizes).
    void AfterDataRead() override;
    virtual void QueueStreamedUploadOfClass() = 0;
    // Main thread: waits for the queued upload of a streamed texture; it keeps no CPU copy.
    bool FinishStreamedUpload() override;
    void DestroyGfxTexture();
    // Rebuilds the mips when asked, then uploads.
    void Apply(bool updateMipmaps);
    // Regenerates levels 1 and up of every image from its level 0 (compressed formats are refused).
    void RebuildMipMap();
    // Apply's makeNoLongerReadable: the device texture then outlives unforced unloads.
    void MakeNoLongerReadable()
    {
        m_IsReadable = false;
        m_Unreloadable = true;
    }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // The pixels live in a resource file from now on (the data writer's streamed textures).
    void ReleasePixelsForStreaming()
    {
        FreePixels();
        m_DataSize = 0;
    }

    int GetFormat() const { return m_Format; }
    uint8_t* GetPixelData() { return m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    uint64_t GetDataSize() const { return m_DataSize; }
    bool IsDeviceTextureCreated() const { return m_DeviceCreated; }

  protected:
    // How the mip builder walks the pixels: images, bytes from one image to the next, and the depth of
    // one image (volumes are one image of their full depth).
    virtual int GetMipImageCount() const = 0;
    virtual uint64_t GetMipImageStride() const = 0;
    virtual int GetMipImageDepth() const { return 1; }
    virtual const char* GetCompressedMipsMessage() const = 0;
    // After a device upload: registry, settings, name, created flag; an unreadable texture lets its CPU
    // copy go.
    void FinishUpload();
    // Replaces the CPU copy with size bytes (plus slack) filled with the byte; false when it cannot be
    // allocated.
    bool AllocatePixels(uint64_t size, uint64_t slack, uint8_t fill);
    void FreePixels();
    // Logs why stored data was refused and leaves the texture empty.
    void RefuseStoredData(const char* reason);

    // The stored forms' shared parts: the stored data size (the stream's when the pixels are streamed),
    // the pixels to write, "image data" and "m_StreamData" with their alignment, and the read's end.
    uint32_t GetStoredDataSize() const
    {
        return static_cast<uint32_t>(m_StreamData.IsStreamed() ? GetExpectedDataSize() : m_DataSize);
    }
    template <class TransferFunction> void TransferPixelsAndStream(TransferFunction& transfer, dynamic_array<uint8_t>& bytes)
    {
        if constexpr (TransferFunction::IsWriting())
            bytes.assign(m_Pixels.begin(), m_Pixels.begin() + (m_Pixels.size() < m_DataSize ? m_Pixels.size() : m_DataSize));
        transfer.TransferWithTypeString(bytes, "image data", "TypelessData", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(m_StreamData, "m_StreamData");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            FreePixels();
            m_DataSize = 0;
            DestroyGfxTexture();
        }
    }
    // Keeps checked pixels read from a file (none for a streamed texture) and sets the texel size.
    void AdoptReadPixels(dynamic_array<uint8_t>& bytes, uint64_t dataSize)
    {
        if (!bytes.empty())
        {
            m_Pixels.swap(bytes);
            m_DataSize = dataSize;
        }
        SetTexelSize(1.0f / static_cast<float>(m_Width > 0 ? m_Width : 1),
                     1.0f / static_cast<float>(m_Height > 0 ? m_Height : 1));
    }

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = 5;
    dynamic_array<uint8_t> m_Pixels{kMemTexture};
    uint64_t m_DataSize = 0;
    bool m_DeviceCreated = false;
    bool m_IsReadable = true;
    bool m_Unreloadable = false;
};
