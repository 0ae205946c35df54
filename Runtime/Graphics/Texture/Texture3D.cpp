#include "Runtime/Graphics/Texture/Texture3D.h"

#include <algorithm>
#include <cstdio>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr int64_t kMaxVolumeBytes = 2147483648LL;
} // namespace

uint64_t Texture3D::GetExpectedDataSize() const
{
    return static_cast<uint64_t>(TextureSizes::VolumeLevelsSize(m_MipCount, m_Width, m_Height, m_Depth, m_Format));
}

bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipmap)
{
    char message[160];
    // A size of 0 counts as a power of two here.
    if (((width & (width - 1)) | (height & (height - 1)) | (depth & (depth - 1))) != 0 &&
        !IsNonPowerOfTwoAllowedFor(mipmap))
    {
        snprintf(message, sizeof(message), "NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth);
        ErrorStringObject(message, GetInstanceID());
        return false;
    }
    if (!TextureSizes::IsValidFormat(format))
    {
        snprintf(message, sizeof(message), "Invalid texture format (%d) for Texture3D", format);
        ErrorStringObject(message, GetInstanceID());
        return false;
    }
    if (TextureSizes::IsCompressed(format))
    {
        snprintf(message, sizeof(message), "Texture3D does not support compressed formats (format %d)", format);
        ErrorStringObject(message, GetInstanceID());
        return false;
    }
    if (static_cast<uint32_t>(width) > kTexture3DMaxSize || static_cast<uint32_t>(height) > kTexture3DMaxSize ||
        static_cast<uint32_t>(depth) > kTexture3DMaxSize)
    {
        snprintf(message, sizeof(message),
                 "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height,
                 depth, kTexture3DMaxSize);
        ErrorStringObject(message, GetInstanceID());
        return false;
    }
    const int mipCount = mipmap ? TextureSizes::MipLevelCount(width, height, depth) : 1;
    const int64_t size = TextureSizes::VolumeLevelsSize(mipCount, width, height, depth, format);
    if (size >= kMaxVolumeBytes)
    {
        // The texture keeps its old sizes with its old pixels (never new sizes over an old, smaller buffer).
        snprintf(message, sizeof(message), "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed",
                 width, height, depth);
        ErrorStringObject(message, GetInstanceID());
        return false;
    }
    if (!AllocatePixels(static_cast<uint64_t>(size), static_cast<uint64_t>(TextureSizes::BytesPerPixel(format)), 0xCD))
        return false;
    DestroyGfxTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_DataSize = static_cast<uint64_t>(size);
    SetTexelSize(1.0f / static_cast<float>(width > 0 ? width : 1), 1.0f / static_cast<float>(height > 0 ? height : 1));
    return true;
}

void Texture3D::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().has3DTextures || EnsureTextureID() == 0)
        return;
    // A device texture is made only from pixels that hold every level described (never from missing or
    // short data, which the device would show as uninitialised memory).
    const uint64_t expected = GetExpectedDataSize();
    if (expected == 0 || m_DataSize < expected || m_Pixels.size() < expected)
        return;
    device->UploadTexture3D(m_TexID, GetPixelData(), static_cast<uint32_t>(expected),
                            static_cast<uint32_t>(m_Width), static_cast<uint32_t>(m_Height),
                            static_cast<uint32_t>(m_Depth),
                            GetGfxFormatForTextureFormat(static_cast<TextureFormat>(m_Format), 0),
                            static_cast<uint32_t>(CountMipmaps()), 0);
    FinishUpload();
}

void Texture3D::QueueStreamedUploadOfClass()
{
    QueueStreamedUpload(kTexDim3D, GetExpectedDataSize(), 1, 0, m_Width, m_Height, m_Depth, m_Format);
}

// Reading checks the stored sizes, format, mip count and byte counts against the volume level sizes
// before it keeps any pixels.
template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        int32_t width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = m_MipCount;
        uint32_t dataSize = GetStoredDataSize();
        dynamic_array<uint8_t> bytes(kMemTexture);
        transfer.Transfer(width, "m_Width", kTextureSizeFieldFlags);
        transfer.Transfer(height, "m_Height", kTextureSizeFieldFlags);
        transfer.Transfer(depth, "m_Depth", kTextureSizeFieldFlags);
        transfer.Transfer(format, "m_Format");
        bool readMipFlag = false;
        if constexpr (TransferFunction::IsSafeReadTransfer())
        {
            if (transfer.IsVersionAtMost(1))
            {
                bool mipMap = false;
                transfer.Transfer(mipMap, "m_MipMap");
                mipCount = transfer.DidReadLastField() && mipMap ? TextureSizes::MipLevelCount(width, height, depth) : 1;
                readMipFlag = true;
            }
        }
        if (!readMipFlag)
            transfer.Transfer(mipCount, "m_MipCount", kTextureSizeFieldFlags);
        transfer.Align();
        transfer.Transfer(dataSize, "m_DataSize", kTextureSizeFieldFlags);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        TransferPixelsAndStream(transfer, bytes);
        if constexpr (TransferFunction::IsReading())
        {
            const char* reason = nullptr;
            int64_t expected = 0;
            if (static_cast<uint32_t>(width) > kTexture3DMaxSize || static_cast<uint32_t>(height) > kTexture3DMaxSize ||
                static_cast<uint32_t>(depth) > kTexture3DMaxSize)
                reason = "width, height or depth out of range";
            else if (!TextureSizes::IsValidFormat(format) || TextureSizes::IsCompressed(format))
                reason = "invalid volume texture format";
            else if (mipCount < 1 || mipCount > std::max(1, TextureSizes::MipLevelCount(width, height, depth)))
                reason = "mip count out of range";
            else
            {
                expected = TextureSizes::VolumeLevelsSize(mipCount, width, height, depth, format);
                if (dataSize != static_cast<uint64_t>(expected))
                    reason = "m_DataSize does not match the volume's levels";
                else if (!bytes.empty() && bytes.size() != static_cast<uint64_t>(expected))
                    reason = "image data length does not match the volume's levels";
            }
            if (reason != nullptr)
            {
                RefuseStoredData(reason);
                return;
            }
            m_Width = width;
            m_Height = height;
            m_Depth = depth;
            m_Format = format;
            m_MipCount = mipCount;
            AdoptReadPixels(bytes, static_cast<uint64_t>(expected));
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
