#include "Runtime/Graphics/Texture/Cubemap.h"

#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureDecrunch.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr int kCubeFaces = 6;
} // namespace

bool UploadCubemapData(GfxDevice& device, TextureID texture, const uint8_t* data, uint64_t dataSize,
                       uint64_t faceSize, int width, int mipCount, int format, int colorSpace, int usage)
{
    const uint64_t chain = static_cast<uint64_t>(TextureSizes::LevelsSize(width, width, format, mipCount));
    if (data == nullptr || chain == 0 || faceSize < chain || dataSize < faceSize * kCubeFaces)
        return false;
    dynamic_array<uint8_t> levelMajor(kMemTempAlloc);
    levelMajor.resize_uninitialized(static_cast<size_t>(chain * kCubeFaces));
    uint8_t* out = levelMajor.data();
    for (int level = 0; level < mipCount; ++level)
    {
        const uint64_t offset = static_cast<uint64_t>(TextureSizes::LevelsSize(width, width, format, level));
        const uint64_t size = static_cast<uint64_t>(TextureSizes::LevelSizeAt(width, width, format, level));
        for (int face = 0; face < kCubeFaces; ++face)
        {
            memcpy(out, data + face * faceSize + offset, size);
            out += size;
        }
    }
    const GraphicsFormat gfxFormat = GetGfxFormatForTextureFormat(static_cast<TextureFormat>(format), colorSpace);
    device.UploadTexture2D(texture, kTexDimCube, levelMajor.data(), static_cast<uint32_t>(levelMajor.size()),
                           static_cast<uint32_t>(width), static_cast<uint32_t>(width), gfxFormat,
                           static_cast<uint32_t>(mipCount), 0, static_cast<uint32_t>(usage));
    return true;
}

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(kMemTexture)
{
    m_SourceTextures.resize_initialized(kCubeFaces);
}

bool Cubemap::InitTexture(int width, int height, int format, int flags, int imageCount, int mipCount,
                          intptr_t nativeTexture, int dimension)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height))
    {
        const int support = GetGraphicsCaps().npotSupport;
        if (mipCount > 1 ? support != 2 : support < 1)
        {
            ErrorStringObject("NPOT Cubemaps are not supported", GetInstanceID());
            return false;
        }
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, kCubeFaces, mipCount, nativeTexture, dimension);
}

void Cubemap::UploadTexture()
{
    TextureData* data = GetTextureData();
    if (GetGLWidth() != GetGLHeight() || data == nullptr || data->GetImageCount() != kCubeFaces)
    {
        ErrorString("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
        if (data == nullptr)
            return;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || EnsureTextureID() == 0)
        return;
    UnshareTextureData();
    data = GetTextureData();
    const int format = data->GetFormat();
    if (TextureSizes::IsCrunched(format))
    {
        // The six crunched faces are decoded into the block format they stand for first.
        dynamic_array<uint8_t> decoded(kMemTempAlloc);
        int decodedFormat = format;
        if (!DecrunchTextureData(data->GetData(), static_cast<size_t>(data->GetDataSize()), decodedFormat, m_MipCount,
                                 data->GetWidth(), data->GetWidth(), kCubeFaces, decoded) ||
            !UploadCubemapData(*device, m_TexID, decoded.data(), decoded.size(), decoded.size() / kCubeFaces,
                               data->GetWidth(), m_MipCount, decodedFormat, GetActiveTextureColorSpace(), m_LightmapFormat))
        {
            ErrorStringObject(kTextureDecrunchFailed, GetInstanceID());
            return;
        }
    }
    else if (!UploadCubemapData(*device, m_TexID, data->GetData(), data->GetDataSize(), data->GetImageSize(),
                           data->GetWidth(), m_MipCount, format, GetActiveTextureColorSpace(), m_LightmapFormat))
    {
        WarningStringObject("Cubemap pixels do not hold six faces with their mip levels; nothing is uploaded",
                            GetInstanceID());
        return;
    }
    RegisterTextureID(m_TexID, this);
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    ApplySettings();
    m_IsUploaded = true;
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    const int format = GetTextureFormat();
    if (TextureSizes::IsCompressed(format))
    {
        ErrorStringObject(kTextureRebuildCompressedMips, GetInstanceID());
        return;
    }
    if (GetTextureData() == nullptr || GetTextureData()->GetImageCount() != kCubeFaces)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    Texture2D::RebuildMipMap();
}

// The Texture2D fields, then the source textures (aligned after the array and after the field).
template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)
