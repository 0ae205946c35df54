#include "Runtime/Graphics/Texture/Texture2DArray.h"

#include <cstdio>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr int64_t kMaxArrayBytes = 2147483647LL;

bool DeviceHasArrayTextures()
{
    return (GetGraphicsCaps().shaderCaps & kShaderCaps2DArray) != 0;
}
} // namespace

bool Texture2DArray::InitTexture(int width, int height, int depth, int format, bool mipmap)
{
    char message[160];
    const GraphicsCaps& caps = GetGraphicsCaps();
    const char* error =
        TextureSizes::CheckArrayRequest({"Texture2DArray", "depth", DeviceHasArrayTextures(), format, width,
                                         height, depth, 1, caps.maxTextureSize, caps.maxTextureArraySlices},
                                        message, sizeof(message));
    if (error != nullptr)
    {
        ErrorStringObject(error, GetInstanceID());
        return false;
    }
    const int mipCount = mipmap ? TextureSizes::MipLevelCount(width, height) : 1;
    const int64_t sliceSize = TextureSizes::LevelsSize(width, height, format, mipCount);
    const int64_t total = sliceSize * depth;
    if (total > kMaxArrayBytes)
    {
        // The texture keeps its old sizes with its old pixels (never new sizes over an old, smaller buffer).
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    if (!AllocatePixels(static_cast<uint64_t>(total), 0, 0xFF))
        return false;
    DestroyGfxTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_SliceSize = static_cast<uint64_t>(sliceSize);
    m_DataSize = static_cast<uint64_t>(total);
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    return true;
}

void Texture2DArray::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !DeviceHasArrayTextures() || m_Pixels.empty() || m_SliceSize == 0 ||
        EnsureTextureID() == 0)
        return;
    // Pixels that do not hold every slice described never reach the device.
    if (m_Pixels.size() < GetExpectedDataSize())
        return;
    const GraphicsFormat format =
        GetGfxFormatForTextureFormat(static_cast<TextureFormat>(m_Format), GetActiveTextureColorSpace());
    device->UploadTexture2DArray(m_TexID, GetPixelData(), m_SliceSize, static_cast<uint32_t>(m_Width),
                                 static_cast<uint32_t>(m_Height), static_cast<uint32_t>(m_Depth), format,
                                 static_cast<uint32_t>(m_MipCount), 0);
    FinishUpload();
}

void Texture2DArray::QueueStreamedUploadOfClass()
{
    QueueStreamedUpload(kTexDim2DArray, m_SliceSize, m_Depth, m_SliceSize, m_Width, m_Height, m_Depth,
                        m_Format);
}

// Reading checks the stored sizes, format, mip count, m_DataSize and the image data length against the
// slices' level sizes before it keeps any pixels.
template <class TransferFunction> void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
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
        transfer.Transfer(mipCount, "m_MipCount", kTextureSizeFieldFlags);
        transfer.Transfer(dataSize, "m_DataSize", kTextureSizeFieldFlags);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        TransferPixelsAndStream(transfer, bytes);
        if constexpr (TransferFunction::IsReading())
        {
            m_SliceSize = 0;
            int64_t sliceSize = 0;
            const char* reason = TextureSizes::CheckStoredArray(
                {width, height, depth, 16384, 1, format, mipCount, dataSize, bytes.size(),
                 "width, height or depth out of range", "m_DataSize does not match the slices' levels"},
                sliceSize);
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
            m_SliceSize = static_cast<uint64_t>(sliceSize);
            AdoptReadPixels(bytes, dataSize);
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)
