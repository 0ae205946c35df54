#include "Runtime/Graphics/Texture/CubemapArray.h"

#include <cstdio>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
bool DeviceHasCubeArrays()
{
    return (GetGraphicsCaps().shaderCaps & kShaderCapsCubeArray) != 0;
}
} // namespace

bool CubemapArray::InitTexture(int width, int height, int cubemapCount, int format, bool mipChain)
{
    char message[160];
    const GraphicsCaps& caps = GetGraphicsCaps();
    const char* error = TextureSizes::CheckArrayRequest(
        {"TextureCubeArray", "cubemap count", DeviceHasCubeArrays(), format, width, height, cubemapCount, 6,
         caps.maxTextureSize, caps.maxTextureArraySlices},
        message, sizeof(message));
    if (error != nullptr)
    {
        ErrorStringObject(error, GetInstanceID());
        return false;
    }
    const int mipCount = mipChain ? TextureSizes::MipLevelCount(width, width) : 1;
    const int64_t faceSize = TextureSizes::LevelsSize(width, width, format, mipCount);
    const int64_t total = faceSize * cubemapCount * 6;
    if (total >= (int64_t(1) << 31))
    {
        // The texture keeps its old sizes with its old pixels (never new sizes over an old, smaller buffer).
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    if (!AllocatePixels(static_cast<uint64_t>(total), 0, 0xFF))
        return false;
    DestroyGfxTexture();
    m_Width = m_Height = width;
    m_Depth = cubemapCount;
    m_Format = format;
    m_MipCount = mipCount;
    m_FaceSize = static_cast<uint64_t>(faceSize);
    m_DataSize = static_cast<uint64_t>(total);
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(width));
    return true;
}

void CubemapArray::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !DeviceHasCubeArrays() || m_Pixels.empty() || m_FaceSize == 0 ||
        EnsureTextureID() == 0)
        return;
    // Pixels that do not hold every face described never reach the device.
    if (m_Pixels.size() < GetExpectedDataSize())
        return;
    const GraphicsFormat format =
        GetGfxFormatForTextureFormat(static_cast<TextureFormat>(m_Format), GetActiveTextureColorSpace());
    device->UploadTextureCubeArray(m_TexID, GetPixelData(), m_FaceSize, static_cast<uint32_t>(m_Width),
                                   static_cast<uint32_t>(m_Depth), format, static_cast<uint32_t>(m_MipCount),
                                   0);
    FinishUpload();
}

void CubemapArray::QueueStreamedUploadOfClass()
{
    QueueStreamedUpload(kTexDimCubeArray, m_FaceSize, m_Depth * 6, m_FaceSize, m_Width, m_Width, m_Depth,
                        m_Format);
}

// Reading checks the stored sizes, format, mip count, m_DataSize and the image data length against the
// faces' level sizes before it keeps any pixels.
template <class TransferFunction> void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        int32_t width = m_Width, count = m_Depth, format = m_Format, mipCount = m_MipCount;
        uint32_t dataSize = GetStoredDataSize();
        dynamic_array<uint8_t> bytes(kMemTexture);
        transfer.Transfer(width, "m_Width", kTextureSizeFieldFlags);
        transfer.Transfer(count, "m_CubemapCount", kTextureSizeFieldFlags);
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
            m_FaceSize = 0;
            int64_t faceSize = 0;
            const char* reason = TextureSizes::CheckStoredArray(
                {width, width, count, 2048, 6, format, mipCount, dataSize, bytes.size(),
                 "width or cubemap count out of range", "m_DataSize does not match the faces' levels"},
                faceSize);
            if (reason != nullptr)
            {
                RefuseStoredData(reason);
                return;
            }
            m_Width = m_Height = width;
            m_Depth = count;
            m_Format = format;
            m_MipCount = mipCount;
            m_FaceSize = static_cast<uint64_t>(faceSize);
            AdoptReadPixels(bytes, dataSize);
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(CubemapArray)
