// The stored layout of Texture2D (version 2; version 1 stored "m_MipMap" instead of "m_MipCount") and the
// checks a read makes before it keeps any pixels.
#include <cstdio>
#include <cstring>
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// More images than a cube map array of 2048 cubes is not a texture a file can describe.
constexpr int kMaxImageCount = 6 * 2048;

struct StoredTexture2D
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t completeImageSize = 0;
    int32_t format = 0;
    int32_t mipCount = 1;
    int32_t imageCount = 0;
};

// The reason the stored values break the level-size rules, or null when they hold.
const char* CheckStoredTexture2D(const StoredTexture2D& s, uint64_t byteCount)
{
    if (s.width < 0 || s.height < 0 || s.width > kTextureMaxSize || s.height > kTextureMaxSize)
        return "width or height out of range";
    if (s.imageCount < 0 || s.imageCount > kMaxImageCount)
        return "image count out of range";
    if (s.completeImageSize < 0)
        return "negative image size";
    if (s.width == 0 || s.height == 0)
        return byteCount == 0 ? nullptr : "pixels stored for an empty texture";
    if (!TextureSizes::IsValidFormat(s.format))
        return "invalid texture format";
    if (s.mipCount < 1 || s.mipCount > TextureSizes::MipLevelCount(s.width, s.height))
        return "mip count out of range";
    if (!TextureSizes::IsCrunched(s.format) &&
        s.completeImageSize != TextureSizes::LevelsSize(s.width, s.height, s.format, s.mipCount))
        return "image size does not match the mip chain";
    if (byteCount != 0 && byteCount != static_cast<uint64_t>(s.completeImageSize) * static_cast<uint64_t>(s.imageCount))
        return "image data length does not match image size and count";
    return nullptr;
}

// Stored data of the other byte order: 16-bit formats swap byte pairs, ARGBFloat 4-byte groups; a
// trailing partial unit is left alone.
void SwapImageBytes(uint8_t* bytes, size_t size, int format)
{
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
        for (size_t i = 0; i + 1 < size; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    else if (format == kTexFormatARGBFloat)
        for (size_t i = 0; i + 3 < size; i += 4)
        {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
}
} // namespace

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        StoredTexture2D s;
        dynamic_array<uint8_t> bytes(GetTextureDataLabel());
        constexpr bool reading = TransferFunction::IsReading();
        if constexpr (!reading)
        {
            if (m_TexData != nullptr)
            {
                s = {m_TexData->GetWidth(), m_TexData->GetHeight(), static_cast<int32_t>(m_TexData->GetImageSize()),
                     m_TexData->GetFormat(), m_TexData->GetMipCount(), m_TexData->GetImageCount()};
                if constexpr (TransferFunction::IsWriting())
                {
                    const uint64_t count = m_TexData->GetImageSize() * static_cast<uint64_t>(m_TexData->GetImageCount());
                    const uint64_t have = m_TexData->GetDataSize() < count ? m_TexData->GetDataSize() : count;
                    bytes.assign(m_TexData->GetData(), m_TexData->GetData() + have);
                    if (transfer.ConvertEndianess())
                        SwapImageBytes(bytes.data(), bytes.size(), s.format);
                }
            }
            else
                // A streamed texture keeps its description without a CPU copy.
                s = {m_Width, m_Height, m_CompleteImageSize, m_TextureFormat < 0 ? 0 : m_TextureFormat, m_MipCount,
                     m_ImageCount};
        }
        else
            UnshareTextureData();

        transfer.Transfer(s.width, "m_Width", kTextureSizeFieldFlags);
        transfer.Transfer(s.height, "m_Height", kTextureSizeFieldFlags);
        transfer.Transfer(s.completeImageSize, "m_CompleteImageSize", kTextureSizeFieldFlags);
        transfer.Transfer(s.format, "m_TextureFormat", kHideInEditorMask);
        bool readMipFlag = false;
        if constexpr (TransferFunction::IsSafeReadTransfer())
        {
            if (transfer.IsVersionAtMost(1))
            {
                bool mipMap = false;
                transfer.Transfer(mipMap, "m_MipMap");
                readMipFlag = true;
                s.mipCount = 1;
                if (mipMap)
                    s.mipCount = TextureSizes::MipLevelCount(GetGLSize(s.width, true, s.format),
                                                             GetGLSize(s.height, true, s.format));
            }
        }
        if (!readMipFlag)
            transfer.Transfer(s.mipCount, "m_MipCount", kTextureSizeFieldFlags);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        transfer.Transfer(s.imageCount, "m_ImageCount", kTextureSizeFieldFlags);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.TransferWithTypeString(bytes, "image data", "TypelessData", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(m_StreamData, "m_StreamData");
        transfer.Align();

        if constexpr (reading)
        {
            ReleaseTextureData();
            UnloadSteps();
            if (const char* reason = CheckStoredTexture2D(s, bytes.size()))
            {
                char message[256];
                snprintf(message, sizeof(message), kTextureStoredDataInvalid, GetName(), reason);
                ErrorStringObject(message, GetInstanceID());
                m_Width = m_Height = m_GLWidth = m_GLHeight = 0;
                m_CompleteImageSize = m_ImageCount = 0;
                m_TextureFormat = -1;
                m_MipCount = 1;
                m_StreamData = StreamingInfo();
                return;
            }
            m_Width = s.width;
            m_Height = s.height;
            m_TextureFormat = s.format;
            m_CompleteImageSize = s.completeImageSize;
            m_ImageCount = s.imageCount;
            m_GLWidth = GetGLSize(s.width, s.mipCount > 1, s.format);
            m_GLHeight = GetGLSize(s.height, s.mipCount > 1, s.format);
            m_MipCount = s.mipCount;
            // The store takes the bytes as read; a store without bytes has nothing to upload (never
            // uninitialised memory).
            m_TexData = VELMO_NEW(TextureData, GetTextureDataLabel())(
                GetTextureDataLabel(), s.width, s.height, s.format, static_cast<uint64_t>(s.completeImageSize),
                s.imageCount, s.mipCount, false, false);
            if (transfer.ConvertEndianess())
                SwapImageBytes(bytes.data(), bytes.size(), s.format);
            m_TexData->SwapBytes(bytes);
            SetTexelSize(1.0f / static_cast<float>(m_GLWidth > 0 ? m_GLWidth : 1),
                         1.0f / static_cast<float>(m_GLHeight > 0 ? m_GLHeight : 1));
            m_PowerOfTwo = IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
